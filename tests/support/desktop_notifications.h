#pragma once

// The shell's desktop notifications and launcher number, kept for a test
// to read instead of reaching the desktop.

#include "app/notifications/notification_taskbar.h"
#include "app/notifications/notifications_manager.h"

#include <QStringList>

#include <optional>

namespace test {

// Every notification sent, as "title: body"; none is shown.
class RecordedNotifications : public softdesk::NotificationsManager {
public:
    QStringList sent;
    QCoro::Task<int> send(QString title, QString body, bool) override {
        sent << title + ": " + body;
        co_return -1;
    }
    QString serviceName() const override { return "RecordedNotifications"; }

protected:
    QCoro::Task<bool> initialization() override { co_return true; }
};

// The launcher's number into `target`: the count, -1 for a bare mark,
// nothing when cleared.
class RecordedTaskbar : public softdesk::NotificationTaskbar {
public:
    explicit RecordedTaskbar(std::optional<int>* target) : _shown(target) {}
    void setNotificationNumber(int count) override { *_shown = count; }
    void setNotification() override { *_shown = -1; }
    void clearNotification() override { _shown->reset(); }

private:
    std::optional<int>* _shown;
};

}  // namespace test
