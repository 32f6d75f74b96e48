#pragma once

// Collects the application's log lines during a test.

#include "base/app_logs.h"

#include <QStringList>

namespace softdesk::test {

class LogCapture {
public:
    LogCapture() {
        AppLogs::instance().setTap([this](LogLevel, const QString& line) { _lines << line; });
    }
    ~LogCapture() { AppLogs::instance().setTap({}); }

    // The message part of each line (after the time stamp).
    QStringList messages() const {
        QStringList out;
        for (const QString& line : _lines) {
            const int t = line.indexOf(" TIME: ");
            const int sp = t < 0 ? -1 : line.indexOf(' ', t + 7);
            out << (sp < 0 ? line : line.mid(sp + 1));
        }
        return out;
    }
    // Messages that contain `needle`, in order.
    QStringList matching(const QString& needle) const { return messages().filter(needle); }
    void clear() { _lines.clear(); }

private:
    QStringList _lines;
};

}  // namespace softdesk::test
