#pragma once

// Collects the application's log lines during a test.

#include "base/app_logs.h"

#include <QList>
#include <QStringList>

namespace softdesk::test {

class LogCapture {
public:
    LogCapture() {
        AppLogs::instance().setTap([this](LogLevel level, const QString& line) {
            const int t = line.indexOf(" TIME: ");
            const int sp = t < 0 ? -1 : line.indexOf(' ', t + 7);
            _entries.append({level, sp < 0 ? line : line.mid(sp + 1)});
        });
    }
    ~LogCapture() { AppLogs::instance().setTap({}); }

    // The message part of each line (after the time stamp).
    QStringList messages() const {
        QStringList out;
        for (const Entry& entry : _entries)
            out << entry.message;
        return out;
    }
    // Each line as "[D] message": the level label, the message and any error text.
    QStringList lines() const {
        QStringList out;
        for (const Entry& entry : _entries)
            out << AppLogs::levelLabel(entry.level) + " " + entry.message;
        return out;
    }
    // Messages that contain `needle`, in order.
    QStringList matching(const QString& needle) const { return messages().filter(needle); }
    // Labelled lines that contain `needle` ("[E] Class:method"), in order.
    QStringList linesMatching(const QString& needle) const { return lines().filter(needle); }
    void clear() { _entries.clear(); }

private:
    struct Entry {
        LogLevel level;
        QString message;
    };
    QList<Entry> _entries;
};

}  // namespace softdesk::test
