#pragma once

// What the shell's controller needs besides its repositories: the parts of
// other features it drives (messenger figures, call-history caches, the
// power dialer, the app-wide settings controller), the window, toasts,
// the connectivity check, the clock and its intervals. Each is small so
// the controller depends on no screen and tests give their own.

#include "bloc/core/core_event.h"
#include "models/settings/settings.h"

#include <QCoroTask>
#include <QDateTime>
#include <QSize>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

namespace softdesk {

class AudioDeviceRepository;
class AuthenticationRepository;
class CallStatisticRepository;
class CheckProjectStatusAndIsTbxEnabledRepository;
class ClientsOnSiteRepository;
class ContactBookRepository;
class EventsRepository;
class NotificationTaskbarRepository;
class NotificationsManager;
class ScoutInfoRepository;
class SettingsRepository;
class ToolsRepository;
class UserRepository;
class VersionRepository;
class VoIPBloc;

// The queued dialogs nobody took and the manager's open dialogs.
struct CoreDialogFigures {
    int dialogsWithoutManagerCount = 0;
    std::vector<CoreMessengerDialog> dialogs;

    // Queued dialogs plus open dialogs that wait for the manager's answer.
    int badgeCount() const;
};

class CoreMessenger {
public:
    virtual ~CoreMessenger() = default;
    virtual QCoro::Task<int> getDialogsWithoutManager() = 0;
    virtual QCoro::Task<std::vector<CoreMessengerDialog>> getOpenedDialogsByManager() = 0;
};

class CoreCallHistory {
public:
    virtual ~CoreCallHistory() = default;
    virtual QCoro::Task<> getCachedMyCallsList() = 0;
    virtual QCoro::Task<> getCachedMissedCallsList() = 0;
    virtual QCoro::Task<> dispose() = 0;
};

class CorePowerDialer {
public:
    virtual ~CorePowerDialer() = default;
    virtual void load() = 0;
};

// The app-wide application-settings controller: stores the window size.
class CoreAppSettings {
public:
    virtual ~CoreAppSettings() = default;
    virtual void updateAppSize(double width, double height) = 0;
};

class CoreWindow {
public:
    virtual ~CoreWindow() = default;
    virtual void setPreventClose(bool flag) = 0;
    virtual std::optional<QSize> getSize() const = 0;
    virtual QCoro::Task<> setupWindowSize(Settings settings) = 0;
    virtual void close() = 0;
    // Ends the application window through the sleep-notification service.
    virtual void terminate() = 0;
};

// A wait that never ends early (a coarse Qt timer may fire 5 % before
// its time, and the version check must come at least its delay later).
QCoro::Task<> coreSleep(std::chrono::milliseconds wait);

struct CoreTimings {
    std::chrono::milliseconds projectStatusInterval{86'400'000};
    std::chrono::milliseconds projectStatusRetry{3'600'000};
    std::chrono::milliseconds versionInterval{14'400'000};
    std::chrono::milliseconds versionDelay{1000};
    std::chrono::milliseconds resizeUploadDelay{300'000};
    // A failed upload is tried again after this, the pause doubling up to
    // the longest.
    std::chrono::milliseconds uploadRetryFirst{10'000};
    std::chrono::milliseconds uploadRetryLongest{300'000};
    std::chrono::milliseconds audioChangeDelay{2000};
    std::chrono::milliseconds dnd1h{3'600'000};
    std::chrono::milliseconds dnd1d{86'400'000};
};

struct CoreRepositories {
    AudioDeviceRepository* audioDevices = nullptr;
    AuthenticationRepository* authentication = nullptr;
    CallStatisticRepository* callStatistic = nullptr;
    CheckProjectStatusAndIsTbxEnabledRepository* projectStatus = nullptr;
    ClientsOnSiteRepository* clientsOnSite = nullptr;
    ContactBookRepository* contactBook = nullptr;
    EventsRepository* events = nullptr;
    ScoutInfoRepository* scoutInfo = nullptr;
    NotificationTaskbarRepository* taskbar = nullptr;
    SettingsRepository* settings = nullptr;
    ToolsRepository* tools = nullptr;
    UserRepository* user = nullptr;
    VersionRepository* version = nullptr;
};

// Any pointer may be absent: that part is then skipped. Without a window,
// toast service, connectivity check, clock or lifecycle test the
// application's own services are used.
struct CoreCollaborators {
    VoIPBloc* voip = nullptr;
    CoreMessenger* messenger = nullptr;
    CoreCallHistory* callHistory = nullptr;
    CorePowerDialer* powerDialer = nullptr;
    CoreAppSettings* appSettings = nullptr;
    CoreWindow* window = nullptr;
    NotificationsManager* notifications = nullptr;
    std::function<QCoro::Task<bool>()> isOnline;
    std::function<QDateTime()> clock;
    std::function<bool()> isResumed;
};

}  // namespace softdesk
