#pragma once

// The phone's system tools (notification channels, lock screen, proximity
// sensor, full-screen intents, audio session). A desktop has none of them:
// every question is answered with none and every request does nothing.

#include <QCoroTask>

#include <optional>

namespace softdesk {

class ToolsDataProvider {
public:
    // The one instance of the process, made at its first use.
    static ToolsDataProvider& instance();

    QCoro::Task<std::optional<int>> checkNotificationChannelVisibility();
    QCoro::Task<std::optional<bool>> checkLockScreenShowNotify();
    QCoro::Task<std::optional<bool>> checkIsNotificationsAllowed();
    QCoro::Task<std::optional<bool>> checkIsFullScreenIntentsAllowed();
    QCoro::Task<std::optional<bool>> checkLockScreenAllowPrivateNotify();
    QCoro::Task<std::optional<bool>> setSensorOn();
    QCoro::Task<std::optional<bool>> setSensorOff();
    QCoro::Task<std::optional<bool>> requestNotificationsSettings();
    QCoro::Task<std::optional<bool>> requestUseFullScreen();
    QCoro::Task<> switchToUseManualAudioSession();
};

}  // namespace softdesk
