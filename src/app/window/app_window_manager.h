#pragma once

#include "app/window/app_window.h"
#include "base/app.h"

#include <QObject>
#include <QPointer>
#include <QSize>

#include <optional>

namespace softdesk {

// The size and flags the window opens with (from the application settings).
struct WindowOptions {
    int appWidth = 400;
    int appHeight = 710;
    bool alwaysOnTop = false;
    bool operator==(const WindowOptions&) const = default;
};

// The one main window: its size limits and start size, always-on-top, the
// close button's interception, resize events. Operations before
// initialization() do nothing.
class AppWindowManager : public QObject, public App {
    Q_OBJECT
public:
    static constexpr QSize kMinimumSize{320, 568};
    static constexpr QSize kMaximumSize{600, 800};
    static constexpr const char* kTitle = "Vexmoor Softdesk";

    // The window this service manages. Options set before it is attached are
    // applied when it is; attaching shows it.
    void attachWindow(AppWindow* window);
    AppWindow* window() const { return _window; }

    // Takes anything with appWidth, appHeight and alwaysOnTop (the
    // application settings).
    template <typename Settings>
    QCoro::Task<> setupWindowSize(const Settings& settings) {
        return setupWindowSize(WindowOptions{qRound(double(settings.appWidth)),
                                             qRound(double(settings.appHeight)),
                                             static_cast<bool>(settings.alwaysOnTop)});
    }
    QCoro::Task<> setupWindowSize(WindowOptions options);

    void show();
    void close();
    std::optional<QSize> getSize() const;
    void setPreventClose(bool flag);
    void setAlwaysOnTop(bool flag);
    bool preventClose() const { return _preventClose; }

    // Ends the application: closes the window whatever the interception says.
    void terminate();

    static AppWindowManager& instance();

signals:
    // The close button while the interception is on.
    void closeRequested();
    void resized(QSize size);

protected:
    QCoro::Task<bool> initialization() override;
    QString serviceName() const override { return "AppWindowManager"; }

private:
    void applyOptions();
    // The window's close hook: false while the interception holds it open.
    bool onClosing();

    QPointer<AppWindow> _window;
    std::optional<WindowOptions> _options;
    bool _preventClose = false;
    bool _terminating = false;
};

AppWindowManager& appWindowManager();

}  // namespace softdesk
