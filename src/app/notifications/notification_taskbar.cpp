/*
 * Shows a count or a plain mark in two places together: the launcher entry through LauncherBadge,
 * and an overlay drawn by optional callbacks. NotificationTaskbarRepository forwards its calls to
 * the taskbar object it owns.
 */
#include "app/notifications/notification_taskbar.h"

#include "base/app_logs.h"
#include "platform/launcher_badge.h"

namespace softdesk {

WindowsNotificationTaskbar::WindowsNotificationTaskbar(std::unique_ptr<LauncherBadge> badge, Overlay overlay)
    : _badge(badge ? std::move(badge)
                   : std::make_unique<LauncherBadge>(QDBusConnection::sessionBus(), kAppUri)),
      _overlay(std::move(overlay)) {}

// Defined here because the header only declares LauncherBadge, and unique_ptr needs the full type
// to delete it.
WindowsNotificationTaskbar::~WindowsNotificationTaskbar() = default;

void WindowsNotificationTaskbar::setNotificationNumber(int count) {
    log.d("WindowsNotificationTaskbar:setNotificationNumber");
    // Zero does not remove the badge but turns it into the plain mark; only clearNotification()
    // takes it away.
    if (count <= 0) {
        setNotification();
        return;
    }
    // The launcher gets the full number and the overlay the short label: 12 is sent as 12 and
    // drawn as "9+".
    _badge->setCount(count);
    if (_overlay.show) _overlay.show(overlayLabel(count));
}

QString WindowsNotificationTaskbar::overlayLabel(int count) {
    if (count <= 0) return {};
    return count <= 9 ? QString::number(count) : QStringLiteral("9+");
}

void WindowsNotificationTaskbar::setNotification() {
    log.d("WindowsNotificationTaskbar:setNotification");
    _badge->setDot();
    if (_overlay.show) _overlay.show(QString());
}

void WindowsNotificationTaskbar::clearNotification() {
    log.d("WindowsNotificationTaskbar:clearNotification");
    _badge->clear();
    if (_overlay.clear) _overlay.clear();
}

// Takes ownership; the taskbar must not be null, as the methods use it without a test.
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
