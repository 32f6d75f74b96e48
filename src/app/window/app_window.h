#pragma once

#include <QObject>
#include <QSize>
#include <QString>

#include <functional>

namespace softdesk {

// The main window as AppWindowManager drives it. The composition implements
// it over its top-level widget, so this layer needs no widget toolkit. A
// QObject, so the manager notices when the window goes away.
class AppWindow : public QObject {
    Q_OBJECT
public:
    enum class Mode { normal, minimized, maximized, fullScreen };

    // What the window tells its manager.
    struct Hooks {
        // Asked before the window closes (the close button or close());
        // false keeps it open.
        std::function<bool()> closing;
        std::function<void(QSize)> resized;
    };

    using QObject::QObject;

    // Replaces the hooks; empty hooks let every close through.
    virtual void setHooks(Hooks hooks) = 0;
    virtual void setTitle(const QString& title) = 0;
    virtual void setSizeLimits(QSize minimum, QSize maximum) = 0;
    virtual void resize(QSize size) = 0;
    virtual QSize size() const = 0;
    // Keeps the window visible when it was: changing the flag may hide it.
    virtual void setAlwaysOnTop(bool flag) = 0;
    virtual bool isVisible() const = 0;
    virtual Mode mode() const = 0;
    // Back to the normal size from any other mode, and shown.
    virtual void showNormal() = 0;
    virtual void show() = 0;
    // To the front, with the input focus.
    virtual void raise() = 0;
    virtual void close() = 0;
};

}  // namespace softdesk
