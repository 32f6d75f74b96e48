/*
 * Replaces a file in one step: the content goes to a temporary file in the same folder, is synced
 * and read back, and is then renamed over the target. A failure up to and including the rename
 * returns false with the old file in place. Syncing the folder afterwards is best effort and does
 * not change the result.
 */
#include "services/storage/whole_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace softdesk {

namespace {

// Lets each failing step report and return in one statement; `error` may be null.
bool wholeFileFailed(QString* error, const QString& what) {
    if (error) *error = what;
    return false;
}

QString wholeFileErrno(const QString& what) {
    return what + ": " + QString::fromLocal8Bit(std::strerror(errno));
}

// The rename itself is on the disk only once its folder is.
void syncFolder(const QString& folder) {
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

bool writeWholeFile(const QString& path, const QByteArray& content, QFileDevice::Permissions permissions,
                    QString* error) {
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) return wholeFileFailed(error, "cannot make the folder " + folder);
    // Beside the file, so the rename stays on one file system; owner-only
    // from the start.
    QTemporaryFile temp(path + QStringLiteral(".XXXXXX"));
    if (!temp.open())
        return wholeFileFailed(error, "cannot write beside " + path + ": " + temp.errorString());
    if (!temp.setPermissions(permissions))
        return wholeFileFailed(error, "cannot set the permissions of " + temp.fileName());
    // flush() hands Qt's buffer to the system; without it the fsync() below would miss bytes still
    // held in the process. A short write counts as a failure.
    if (temp.write(content) != content.size() || !temp.flush())
        return wholeFileFailed(error, "cannot write " + temp.fileName() + ": " + temp.errorString());
    if (::fsync(temp.handle()) != 0)
        return wholeFileFailed(error, wholeFileErrno("cannot sync " + temp.fileName()));
    // What the file holds, not what was handed to it.
    if (!temp.seek(0) || temp.readAll() != content)
        return wholeFileFailed(error, temp.fileName() + " does not read back as written");
    const QString written = temp.fileName();
    temp.close();
    // The POSIX call replaces an existing target atomically, whereas QFile::rename() refuses when
    // the target exists.
    if (::rename(QFile::encodeName(written).constData(), QFile::encodeName(path).constData()) != 0)
        return wholeFileFailed(error, wholeFileErrno("cannot replace " + path));
    // Switched off only after the rename, so every earlier return lets the destructor delete the
    // temporary file.
    temp.setAutoRemove(false);
    syncFolder(folder);
    return true;
}

}  // namespace softdesk
