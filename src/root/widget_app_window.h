#pragma once

#include "app/window/app_window.h"

#include <QPointer>
#include <QWidget>

#include <utility>

namespace softdesk {

// The main window over a top-level widget (the root view). Made a child of
// the widget, so it goes with it; the close and resize events reach the
// hooks through an event filter on the widget.
class WidgetAppWindow : public AppWindow {
    Q_OBJECT
public:
    explicit WidgetAppWindow(QWidget* widget);

    QWidget* widget() const { return _widget; }

    void setHooks(Hooks hooks) override { _hooks = std::move(hooks); }
    void setTitle(const QString& title) override;
    void setSizeLimits(QSize minimum, QSize maximum) override;
    void resize(QSize size) override;
    QSize size() const override;
    void setAlwaysOnTop(bool flag) override;
    bool isVisible() const override;
    Mode mode() const override;
    void showNormal() override;
    void show() override;
    void raise() override;
    void close() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> _widget;
    Hooks _hooks;
};

}  // namespace softdesk
