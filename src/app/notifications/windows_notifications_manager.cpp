/*
 * Shows desktop notifications through DesktopNotifications over D-Bus. initialization() picks the
 * bus, creates the notifier, ties clicks to the main window and connects to the server; until then
 * show() throws. send() goes through show() and drops the id.
 */
#include "app/notifications/windows_notifications_manager.h"

#include "app/window/app_window_manager.h"
#include "base/app_logs.h"
#include "platform/desktop_notifications.h"

#include <stdexcept>

namespace softdesk {

WindowsNotificationsManager::WindowsNotificationsManager() = default;
WindowsNotificationsManager::~WindowsNotificationsManager() = default;

WindowsNotificationsManager& appWindowsNotify() {
    static WindowsNotificationsManager service;
    return service;
}

NotificationsManager& appNotify() { return appWindowsNotify(); }

bool WindowsNotificationsManager::isPlatformCompliant() {
    log.d("WindowsNotificationsManager:isPlatformCompliant");
    return true;
}

// Drops the notifier made for the old bus, so initialization() has to run again to build one on
// the new bus.
void WindowsNotificationsManager::setBus(QDBusConnection bus) {
    _notifications.reset();
    _bus = std::make_unique<QDBusConnection>(std::move(bus));
}

QCoro::Task<bool> WindowsNotificationsManager::initialization() {
    log.d("WindowsNotificationsManager:initialization");
    try {
        if (!_bus) _bus = std::make_unique<QDBusConnection>(QDBusConnection::sessionBus());
        // A retry after a failed connection reuses the notifier, so the click handler is connected
        // only once.
        if (!_notifications) {
            _notifications = std::make_unique<DesktopNotifications>(*_bus, kAppName, kDesktopEntry);
            QObject::connect(_notifications.get(), &DesktopNotifications::actionInvoked, this,
                             [](uint, const QString&) { appWindowManager().show(); });
        }
        auto connectTask = _notifications->connectToServer();
        // Throwing sends a missing server down the same path as any other failure: logged, then
        // false.
        if (!co_await std::move(connectTask)) throw std::runtime_error("no notification server");
        co_return true;
    } catch (...) {
        log.e("WindowsNotificationsManager:initialization", ErrorInfo::fromCurrentException());
        co_return false;
    }
}

QCoro::Task<int> WindowsNotificationsManager::send(QString title, QString body, bool playSound) {
    log.d("WindowsNotificationsManager:send");
    auto shown = show(std::move(title), std::move(body), playSound);
    // An exception from show() passes on to the caller of send().
    co_await std::move(shown);
    co_return -1;
}

QCoro::Task<std::optional<uint>> WindowsNotificationsManager::show(QString title, QString body,
                                                                   bool playSound) {
    log.d("WindowsNotificationsManager:show");
    // The second test covers the time after setBus(), when the notifier is gone although the
    // service was initialised before.
    if (!initialized() || !_notifications) throw std::runtime_error("notifications are not set up");
    auto notifyTask = _notifications->notify(std::move(title), std::move(body), playSound);
    co_return co_await std::move(notifyTask);
}

void WindowsNotificationsManager::withdraw(uint id) {
    log.d("WindowsNotificationsManager:withdraw");
    // Without a notifier the request is silently ignored.
    if (_notifications) _notifications->close(id);
}

}  // namespace softdesk
