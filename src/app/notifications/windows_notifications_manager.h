#pragma once

#include "app/notifications/notifications_manager.h"

#include <QDBusConnection>
#include <QObject>

#include <memory>

namespace softdesk {

class DesktopNotifications;

// The desktop member of the notifications family. On this build it speaks
// org.freedesktop.Notifications on the session bus.
class WindowsNotificationsManager : public QObject, public NotificationsManager {
    Q_OBJECT
public:
    static constexpr const char* kAppName = "Vexmoor Softdesk";
    static constexpr const char* kDesktopEntry = "com.vexmoor.softdesk";

    WindowsNotificationsManager();
    ~WindowsNotificationsManager() override;

    bool isPlatformCompliant() override;
    QCoro::Task<int> send(QString title, QString body, bool playSound = true) override;
    QCoro::Task<std::optional<uint>> show(QString title, QString body, bool playSound = true) override;
    void withdraw(uint id) override;

    // The bus to talk on; the session bus by default. Tests use a private one.
    void setBus(QDBusConnection bus);
    DesktopNotifications* notifications() const { return _notifications.get(); }

protected:
    QCoro::Task<bool> initialization() override;
    QString serviceName() const override { return "WindowsNotificationsManager"; }

private:
    std::unique_ptr<QDBusConnection> _bus;
    std::unique_ptr<DesktopNotifications> _notifications;
};

// `appNotify`: the notifications service of this platform.
NotificationsManager& appNotify();
WindowsNotificationsManager& appWindowsNotify();

}  // namespace softdesk
