/*
 * Passes questions and commands about notifications, the lock screen, the sensor and the audio
 * session to the tools provider, and logs each call. The methods are independent of each other:
 * they share only the provider reference and need no order among themselves. A result goes back
 * unchanged, and an exception from the provider's task reaches whoever awaits the returned one.
 */
#include "repositories/tools_repository.h"

#include "base/app_logs.h"

namespace softdesk {

// Each forwards to the provider; the task is a named local because g++ 12
// mishandles temporaries inside co_await.
ToolsRepository::ToolsRepository(ToolsDataProvider& dataProvider) : _dataProvider(dataProvider) {}

QCoro::Task<std::optional<int>> ToolsRepository::checkNotificationChannelVisibility() {
    log.d("ToolsRepository:checkNotificationChannelVisibility");
    auto task = _dataProvider.checkNotificationChannelVisibility();
    // The task is moved because it can't be copied. After this point only the local result is
    // used, so resuming does not read the repository again.
    const auto result = co_await std::move(task);
    co_return result;
}

QCoro::Task<std::optional<bool>> ToolsRepository::checkLockScreenShowNotify() {
    log.d("ToolsRepository:checkLockScreenShowNotify");
    // The provider is called before the first suspension: a QCoro task starts running when it is
    // called, not when it is awaited.
    auto task = _dataProvider.checkLockScreenShowNotify();
    const auto result = co_await std::move(task);
    co_return result;
}

QCoro::Task<std::optional<bool>> ToolsRepository::checkIsNotificationsAllowed() {
    log.d("ToolsRepository:checkIsNotificationsAllowed");
    auto task = _dataProvider.checkIsNotificationsAllowed();
    // An empty optional passes through as it is, so callers must keep "no answer" apart from
    // false.
    const auto result = co_await std::move(task);
    co_return result;
}

QCoro::Task<std::optional<bool>> ToolsRepository::checkIsFullScreenIntentsAllowed() {
    log.d("ToolsRepository:checkIsFullScreenIntentsAllowed");
    auto task = _dataProvider.checkIsFullScreenIntentsAllowed();
    const auto result = co_await std::move(task);
    co_return result;
}

QCoro::Task<std::optional<bool>> ToolsRepository::checkLockScreenAllowPrivateNotify() {
    log.d("ToolsRepository:checkLockScreenAllowPrivateNotify");
    auto task = _dataProvider.checkLockScreenAllowPrivateNotify();
    const auto result = co_await std::move(task);
    co_return result;
}

QCoro::Task<std::optional<bool>> ToolsRepository::setSensorOn() {
    log.d("ToolsRepository:setSensorOn");
    // Switching on and switching off are separate provider calls, and no state is kept here about
    // which came last.
    auto task = _dataProvider.setSensorOn();
    const auto result = co_await std::move(task);
    co_return result;
}

QCoro::Task<std::optional<bool>> ToolsRepository::setSensorOff() {
    log.d("ToolsRepository:setSensorOff");
    auto task = _dataProvider.setSensorOff();
    const auto result = co_await std::move(task);
    co_return result;
}

QCoro::Task<std::optional<bool>> ToolsRepository::requestNotificationsSettings() {
    log.d("ToolsRepository:requestNotificationsSettings");
    // The returned task finishes only when the provider's does, so an awaiting caller is held
    // until then.
    auto task = _dataProvider.requestNotificationsSettings();
    const auto result = co_await std::move(task);
    co_return result;
}

QCoro::Task<std::optional<bool>> ToolsRepository::requestUseFullScreen() {
    log.d("ToolsRepository:requestUseFullScreen");
    auto task = _dataProvider.requestUseFullScreen();
    const auto result = co_await std::move(task);
    co_return result;
}

QCoro::Task<> ToolsRepository::switchToUseManualAudioSession() {
    log.d("ToolsRepository:switchToUseManualAudioSession");
    auto task = _dataProvider.switchToUseManualAudioSession();
    // There is no value to pass on, but the await still matters: it delays completion until the
    // provider is done and carries its exception to the caller.
    co_await std::move(task);
}

}  // namespace softdesk
