#pragma once

#include <memory>

namespace softdesk {

class LauncherBadge;

// The badge over the application's taskbar button.
class NotificationTaskbar {
public:
    virtual ~NotificationTaskbar() = default;
    virtual void setNotificationNumber(int count) = 0;
    virtual void setNotification() = 0;
    virtual void clearNotification() = 0;
};

// The desktop member: the launcher-entry counter on the session bus. 1 to 9
// and more show the count; 0 or less show a plain mark.
class WindowsNotificationTaskbar : public NotificationTaskbar {
public:
    // Without a badge it talks on the session bus.
    explicit WindowsNotificationTaskbar(std::unique_ptr<LauncherBadge> badge = {});
    ~WindowsNotificationTaskbar() override;

    void setNotificationNumber(int count) override;
    void setNotification() override;
    void clearNotification() override;

    static constexpr const char* kAppUri = "application://vexmoor-softdesk.desktop";

private:
    std::unique_ptr<LauncherBadge> _badge;
};

class NotificationTaskbarRepository {
public:
    explicit NotificationTaskbarRepository(std::unique_ptr<NotificationTaskbar> taskbar);

    void setNotificationNumber(int count);
    void clearNotification();

private:
    std::unique_ptr<NotificationTaskbar> _taskbar;
};

}  // namespace softdesk
