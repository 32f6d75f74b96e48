/*
 * Declares an asynchronous front to the tools provider, where results are optional so that a
 * missing answer differs from a negative one. It holds no state beyond the reference to that
 * provider.
 */
#pragma once

// The controllers' door to the phone's system tools; on the desktop every
// answer is none (see ToolsDataProvider).

#include "data_providers/system_data_providers/tools_data_provider.h"

#include <QCoroTask>

#include <optional>

namespace softdesk {

class ToolsRepository {
public:
    // Without an argument the shared provider instance is used. One passed in must outlive the
    // repository, which keeps a reference and does not own it.
    explicit ToolsRepository(ToolsDataProvider& dataProvider = ToolsDataProvider::instance());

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

private:
    ToolsDataProvider& _dataProvider;
};

}  // namespace softdesk
