#pragma once

#include <QByteArray>
#include <QFile>

namespace softdesk::test {

// A figure in kB of this process's /proc/self/status, by its field name
// ("RssAnon", "VmRSS"); -1 when it cannot be read.
inline long statusKiB(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    const QByteArray head = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(head)) return line.simplified().split(' ').value(1).toLong();
    return -1;
}

// Anonymous resident memory (heap, stacks): unlike PSS it does not move when
// other processes sharing our libraries come and go.
inline long anonymousKiB() { return statusKiB("RssAnon"); }

}  // namespace softdesk::test
