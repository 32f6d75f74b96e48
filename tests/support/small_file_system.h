#pragma once

// A real, small file system for the tests of what a full disk does: a tmpfs
// of a few kilobytes mounted on a temporary folder, in a mount namespace of
// the test's own main thread (so no one else sees it, and it goes with the
// process). Needs root, as CI has; without it isMounted() is false and the
// test skips.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace softdesk::test {

class SmallFileSystem {
public:
    explicit SmallFileSystem(qint64 bytes) {
        if (!_dir.isValid() || !ownMountNamespace()) return;
        const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0700";
        _mounted = ::mount("softdesk-test", QFile::encodeName(_dir.path()).constData(), "tmpfs", 0,
                           options.constData()) == 0;
    }
    ~SmallFileSystem() {
        if (_mounted) ::umount2(QFile::encodeName(_dir.path()).constData(), MNT_DETACH);
    }
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    bool isMounted() const { return _mounted; }
    QString path() const { return _dir.path(); }
    QString filePath(const QString& name) const { return QDir(_dir.path()).filePath(name); }

    // Takes every free byte (a file of zeros written until the disk is
    // full); true when the disk is full now.
    bool fill() {
        QFile filler(filePath(QStringLiteral(".filler")));
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) return false;
        const QByteArray block(1024, '\0');
        while (filler.write(block) == block.size()) {
        }
        // The last partial block: byte by byte up to the end.
        while (filler.write(block.left(1)) == 1) {
        }
        return true;
    }
    // Gives the space back.
    void release() { QFile::remove(filePath(QStringLiteral(".filler"))); }

private:
    // Once for the process's main thread: later mounts stay ours.
    static bool ownMountNamespace() {
        static const bool own = [] {
            if (::geteuid() != 0 || ::unshare(CLONE_NEWNS) != 0) return false;
            // Inside a chroot whose root is no mount point (a bare root made
            // for the README's commands) the propagation cannot change: the
            // namespace is still ours, and each file system is taken down
            // by its owner as it goes.
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr);
            return true;
        }();
        return own;
    }

    QTemporaryDir _dir;
    bool _mounted = false;
};

}  // namespace softdesk::test
