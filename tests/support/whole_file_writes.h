#pragma once

#include <sys/inotify.h>
#include <unistd.h>
#include <QByteArray>
#include <QFile>
#include <QString>

namespace softdesk::test {

// Counts the whole-file writes of the preference file in a folder: each
// makes a temporary file of its own beside it, named after it, then renames
// it over the file.
class WholeFileWrites {
public:
    explicit WholeFileWrites(const QString& folder) : _fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        if (_fd >= 0) inotify_add_watch(_fd, QFile::encodeName(folder).constData(), IN_CREATE);
    }
    ~WholeFileWrites() {
        if (_fd >= 0) ::close(_fd);
    }
    WholeFileWrites(const WholeFileWrites&) = delete;
    WholeFileWrites& operator=(const WholeFileWrites&) = delete;

    // The writes since it was made.
    int seen() {
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(_fd, buffer, sizeof buffer);
            if (n <= 0) break;
            for (char* p = buffer; p < buffer + n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(p);
                if (event->len > 0 && QByteArray(event->name).startsWith("preferences.json.")) ++_count;
                p += sizeof(inotify_event) + event->len;
            }
        }
        return _count;
    }

private:
    int _fd;
    int _count = 0;
};

}  // namespace softdesk::test
