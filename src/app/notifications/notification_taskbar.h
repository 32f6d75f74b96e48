#pragma once

#include <QString>
#include <functional>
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

// The desktop member: the launcher-entry counter on the session bus, and a
// small overlay drawn over the window's icon for task bars that show window
// icons. Docks draw the launcher count themselves; the overlay reads "1" to
// "9", "9+" for ten and more, and a plain mark ("") for 0 or less.
class WindowsNotificationTaskbar : public NotificationTaskbar {
public:
    // Draws the overlay with a label (an empty one is the plain mark), or
    // takes it away.
    struct Overlay {
        std::function<void(const QString& label)> show;
        std::function<void()> clear;
    };

    // Without a badge it talks on the session bus; without an overlay only
    // the launcher entry is set.
    explicit WindowsNotificationTaskbar(std::unique_ptr<LauncherBadge> badge = {}, Overlay overlay = {});
    ~WindowsNotificationTaskbar() override;

    void setNotificationNumber(int count) override;
    void setNotification() override;
    void clearNotification() override;

    static constexpr const char* kAppUri = "application://com.vexmoor.softdesk.desktop";

    // The overlay's label for a count: "1" to "9", "9+", or "" for the mark.
    static QString overlayLabel(int count);

private:
    std::unique_ptr<LauncherBadge> _badge;
    Overlay _overlay;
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
