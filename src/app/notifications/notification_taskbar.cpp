#include "app/notifications/notification_taskbar.h"

#include "base/app_logs.h"
#include "platform/launcher_badge.h"

namespace softdesk {

WindowsNotificationTaskbar::WindowsNotificationTaskbar(std::unique_ptr<LauncherBadge> badge)
    : _badge(badge ? std::move(badge)
                   : std::make_unique<LauncherBadge>(QDBusConnection::sessionBus(), kAppUri)) {}

WindowsNotificationTaskbar::~WindowsNotificationTaskbar() = default;

void WindowsNotificationTaskbar::setNotificationNumber(int count) {
    log.d("WindowsNotificationTaskbar:setNotificationNumber");
    if (count <= 0) {
        setNotification();
        return;
    }
    _badge->setCount(count);
}

void WindowsNotificationTaskbar::setNotification() {
    log.d("WindowsNotificationTaskbar:setNotification");
    _badge->setDot();
}

void WindowsNotificationTaskbar::clearNotification() {
    log.d("WindowsNotificationTaskbar:clearNotification");
    _badge->clear();
}

NotificationTaskbarRepository::NotificationTaskbarRepository(std::unique_ptr<NotificationTaskbar> taskbar)
    : _taskbar(std::move(taskbar)) {}

void NotificationTaskbarRepository::setNotificationNumber(int count) {
    log.d("NotificationTaskbarRepository:setNotificationNumber");
    _taskbar->setNotificationNumber(count);
}

void NotificationTaskbarRepository::clearNotification() {
    log.d("NotificationTaskbarRepository:clearNotification");
    _taskbar->clearNotification();
}

}  // namespace softdesk
