#pragma once

// A failed property aborts with the reason, so libFuzzer keeps the input as
// a crash and the log says what was wrong.

#include <QByteArray>
#include <QString>

#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(condition, what)                                                               \
    do {                                                                                          \
        if (!(condition)) {                                                                       \
            std::fprintf(stderr, "fuzz property failed at %s:%d: %s\n  %s\n", __FILE__, __LINE__, \
                         #condition, QString(what).toUtf8().constData());                         \
            std::abort();                                                                         \
        }                                                                                         \
    } while (0)

namespace softdesk::fuzz {

// The bytes of a value in a log line: printable ASCII as it is, the rest escaped.
inline QString show(const QByteArray& bytes) {
    QString out;
    for (unsigned char c : bytes) {
        if (c >= 0x20 && c < 0x7f && c != '\\')
            out += QChar(c);
        else
            out += QStringLiteral("\\x%1").arg(c, 2, 16, QLatin1Char('0'));
    }
    return out;
}

inline QString show(const QString& text) { return show(text.toUtf8()); }

// True when the bytes are UTF-8 that survives a trip through QString.
inline bool isUtf8(const QByteArray& bytes) { return QString::fromUtf8(bytes).toUtf8() == bytes; }

}  // namespace softdesk::fuzz
