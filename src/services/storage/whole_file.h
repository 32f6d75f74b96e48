#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>

namespace softdesk {

// Writes `content` as the whole new content of the file at `path`, or
// leaves the old file as it was: the text goes to a temporary file beside
// it, is flushed to the disk and read back, and only then takes the file's
// place. QSaveFile is not enough here: Qt 6.4's commit() reports success
// when the final flush fails (a full disk) and puts an empty file in place.
// The new file gets `permissions`; false (with `error` set) when it failed.
bool writeWholeFile(const QString& path, const QByteArray& content,
                    QFileDevice::Permissions permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner,
                    QString* error = nullptr);

}  // namespace softdesk
