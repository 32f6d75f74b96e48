/*
 * Forwards the window operations to a top-level widget and turns that widget's close and resize
 * events into hook calls. The widget is held through a pointer that becomes null when it is
 * destroyed; later calls then do nothing or return a neutral value. The constructor also ties
 * caret blinking to whether the application is active.
 */
#include "root/widget_app_window.h"

#include <QGuiApplication>
#include <QResizeEvent>
#include <QStyleHints>

namespace softdesk {

// `widget` must not be null: it is used here without the check the other methods make.
WidgetAppWindow::WidgetAppWindow(QWidget* widget) : AppWindow(widget), _widget(widget) {
    _widget->installEventFilter(this);
    // A blinking caret repaints its field twice a second: it blinks only
    // while one of our windows is active, and stands still otherwise.
    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        QStyleHints* hints = QGuiApplication::styleHints();
        // Static, so the value is read once, before follow() first overwrites it. A second window
        // created while the caret is stopped would otherwise take 0 for the desktop's setting.
        static const int flashTime = hints->cursorFlashTime();  // the desktop's, before ours
        auto follow = [hints](Qt::ApplicationState state) {
            hints->setCursorFlashTime(state == Qt::ApplicationActive ? flashTime : 0);
        };
        connect(gui, &QGuiApplication::applicationStateChanged, this, follow);
        // The signal reports only changes, so the current state is applied once by hand.
        follow(QGuiApplication::applicationState());
    }
}

void WidgetAppWindow::setTitle(const QString& title) {
    if (_widget) _widget->setWindowTitle(title);
}

void WidgetAppWindow::setSizeLimits(QSize minimum, QSize maximum) {
    if (!_widget) return;
    _widget->setMinimumSize(minimum);
    _widget->setMaximumSize(maximum);
}

void WidgetAppWindow::resize(QSize size) {
    if (_widget) _widget->resize(size);
}

QSize WidgetAppWindow::size() const { return _widget ? _widget->size() : QSize(); }

void WidgetAppWindow::setAlwaysOnTop(bool flag) {
    if (!_widget) return;
    // Read before the flag changes, so that a window that was hidden stays hidden.
    const bool visible = _widget->isVisible();
    _widget->setWindowFlag(Qt::WindowStaysOnTopHint, flag);
    // Changing a window flag hides the window.
    if (visible) _widget->show();
}

bool WidgetAppWindow::isVisible() const { return _widget && _widget->isVisible(); }

AppWindow::Mode WidgetAppWindow::mode() const {
    if (!_widget) return Mode::normal;
    // Tested first because a maximized or full-screen window keeps that state while minimized;
    // such a window counts as minimized.
    if (_widget->isMinimized()) return Mode::minimized;
    if (_widget->isFullScreen()) return Mode::fullScreen;
    if (_widget->isMaximized()) return Mode::maximized;
    return Mode::normal;
}

void WidgetAppWindow::showNormal() {
    if (_widget) _widget->showNormal();
}

void WidgetAppWindow::show() {
    if (_widget) _widget->show();
}

void WidgetAppWindow::raise() {
    if (!_widget) return;
    _widget->raise();
    // raise() only changes the stacking order; activation asks for the keyboard focus as well.
    _widget->activateWindow();
}

void WidgetAppWindow::close() {
    if (_widget) _widget->close();
}

bool WidgetAppWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _widget) {
        // A closing hook that returns false vetoes the close: the event is ignored and goes no
        // further. With no hook set the widget closes normally.
        if (event->type() == QEvent::Close && _hooks.closing && !_hooks.closing()) {
            event->ignore();
            return true;
        }
        // The hook gets the new size before the widget handles the event itself, which is still
        // passed on.
        if (event->type() == QEvent::Resize && _hooks.resized)
            _hooks.resized(static_cast<QResizeEvent*>(event)->size());
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace softdesk
