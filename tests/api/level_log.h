#pragma once

// The log lines of a test as "[D] message" (level label, message, error text).

#include "base/app_logs.h"

#include <QStringList>

namespace softdesk::test {

class LevelLog {
public:
    LevelLog() {
        AppLogs::instance().setTap([this](LogLevel level, const QString& line) {
            const int t = line.indexOf(" TIME: ");
            const int sp = t < 0 ? -1 : line.indexOf(' ', t + 7);
            _lines << AppLogs::levelLabel(level) + " " + (sp < 0 ? line : line.mid(sp + 1));
        });
    }
    ~LevelLog() { AppLogs::instance().setTap({}); }
    const QStringList& lines() const { return _lines; }
    QStringList matching(const QString& needle) const { return _lines.filter(needle); }
    void clear() { _lines.clear(); }

private:
    QStringList _lines;
};

}  // namespace softdesk::test
