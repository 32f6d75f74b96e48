/*
 * Answers questions about phone features on a platform without them. Apart from the accessor, each
 * method is a coroutine that logs its tag and finishes without suspending, so awaiting it adds no
 * wait. No state is kept, so the calls may come in any order.
 */
#include "data_providers/system_data_providers/tools_data_provider.h"

#include "base/app_logs.h"

namespace softdesk {

ToolsDataProvider& ToolsDataProvider::instance() {
    // A function-local static is built once even if two threads make the first call together.
    static ToolsDataProvider provider;
    return provider;
}

QCoro::Task<std::optional<int>> ToolsDataProvider::checkNotificationChannelVisibility() {
    log.d("ToolsDataProvider:checkNotificationChannelVisibility");
    // Absent, not 0: a caller must treat it as "no answer" and not as a visibility level.
    co_return std::nullopt;
}

QCoro::Task<std::optional<bool>> ToolsDataProvider::checkLockScreenShowNotify() {
    log.d("ToolsDataProvider:checkLockScreenShowNotify");
    co_return std::nullopt;
}

QCoro::Task<std::optional<bool>> ToolsDataProvider::checkIsNotificationsAllowed() {
    log.d("ToolsDataProvider:checkIsNotificationsAllowed");
    co_return std::nullopt;
}

QCoro::Task<std::optional<bool>> ToolsDataProvider::checkIsFullScreenIntentsAllowed() {
    log.d("ToolsDataProvider:checkIsFullScreenIntentsAllowed");
    co_return std::nullopt;
}

QCoro::Task<std::optional<bool>> ToolsDataProvider::checkLockScreenAllowPrivateNotify() {
    log.d("ToolsDataProvider:checkLockScreenAllowPrivateNotify");
    co_return std::nullopt;
}

QCoro::Task<std::optional<bool>> ToolsDataProvider::setSensorOn() {
    log.d("ToolsDataProvider:setSensorOn");
    // Absent is also not false, so a caller can tell "nothing to switch" from a refusal.
    co_return std::nullopt;
}

QCoro::Task<std::optional<bool>> ToolsDataProvider::setSensorOff() {
    log.d("ToolsDataProvider:setSensorOff");
    co_return std::nullopt;
}

QCoro::Task<std::optional<bool>> ToolsDataProvider::requestNotificationsSettings() {
    log.d("ToolsDataProvider:requestNotificationsSettings");
    co_return std::nullopt;
}

QCoro::Task<std::optional<bool>> ToolsDataProvider::requestUseFullScreen() {
    log.d("ToolsDataProvider:requestUseFullScreen");
    co_return std::nullopt;
}

QCoro::Task<> ToolsDataProvider::switchToUseManualAudioSession() {
    log.d("ToolsDataProvider:switchToUseManualAudioSession");
    // This keyword makes the body a coroutine; without it the function would end without returning
    // its task.
    co_return;
}

}  // namespace softdesk
