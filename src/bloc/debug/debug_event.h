#pragma once

#include <QString>

namespace softdesk {

struct LoadPushTokenDebugEvent {};
struct LoadDevicesDebugEvent {};
// Copies the log file to `path`, replacing a file there.
struct ExportFileLogDebugEvent {
    QString path;
};
// The phones' variant: the log goes to the public downloads folder.
struct AndroidExportFileLogDebugEvent {};
struct EraseFileLogDebugEvent {};
struct LoadNotificationPermissions {};

}  // namespace softdesk
