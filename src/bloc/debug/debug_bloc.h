#pragma once

// The controller of the debug screen: reads the stored records once, loads
// the devices, the push token and the platform checks, and saves or erases
// the log file.

#include "bloc/base/base_bloc.h"
#include "bloc/debug/debug_event.h"
#include "bloc/debug/debug_state.h"

#include <functional>

namespace softdesk {

class AppInfoRepository;
class AudioDeviceRepository;
class ErrorReports;
class PushManager;
class SettingsRepository;
class ToolsRepository;
class UserRepository;

// What the screen reads; an absent repository gives nothing (an empty
// record or none). The log path and the push manager are the application's
// own unless given.
struct DebugRepositories {
    AppInfoRepository* appInfo = nullptr;
    AudioDeviceRepository* audioDevices = nullptr;
    SettingsRepository* settings = nullptr;
    ToolsRepository* tools = nullptr;
    UserRepository* user = nullptr;
    PushManager* push = nullptr;
    std::function<QString()> logFilePath;
};

class DebugBloc : public BaseBloc<DebugState> {
public:
    explicit DebugBloc(DebugRepositories repositories);

    // The log file's path; empty when there is none.
    QString logFilePath() const;
    ToolsRepository* tools() const { return _repositories.tools; }

    // The text shown for a missing log file.
    static QString notSet() { return QStringLiteral("Not set"); }

private:
    QCoro::Task<> _loadPushTokenDebugEvent(LoadPushTokenDebugEvent e, Emitter<DebugState> emitter);
    QCoro::Task<> _loadDevicesDebugEvent(LoadDevicesDebugEvent e, Emitter<DebugState> emitter);
    QCoro::Task<> _exportFileLogDebugEvent(ExportFileLogDebugEvent e, Emitter<DebugState> emitter);
    QCoro::Task<> _androidExportFileLogDebugEvent(AndroidExportFileLogDebugEvent e,
                                                  Emitter<DebugState> emitter);
    QCoro::Task<> _eraseFileLogDebugEvent(EraseFileLogDebugEvent e, Emitter<DebugState> emitter);
    QCoro::Task<> _loadNotificationPermissions(LoadNotificationPermissions e, Emitter<DebugState> emitter);

    DebugRepositories _repositories;
};

// Raises the test exception of the debug screen inside a guard and hands it
// to the error reports, so the application keeps running.
void raiseTestException(ErrorReports& reports);

inline constexpr const char* kTestExceptionMessage = "Test exception from debug";

}  // namespace softdesk
