#include "app/window/app_window_manager.h"

#include "base/app_logs.h"

#include <QApplication>
#include <QCloseEvent>
#include <QResizeEvent>

namespace softdesk {

AppWindowManager& AppWindowManager::instance() {
    static AppWindowManager service;
    return service;
}

AppWindowManager& appWindowManager() { return AppWindowManager::instance(); }

QCoro::Task<bool> AppWindowManager::initialization() {
    log.d("AppWindowManager:initialization");
    // The platform window system is ready once the application object exists.
    co_return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

void AppWindowManager::attachWindow(QWidget* window) {
    log.d("AppWindowManager:attachWindow");
    if (_window == window) return;
    if (_window) _window->removeEventFilter(this);
    _window = window;
    if (!_window) return;
    _window->installEventFilter(this);
    _window->setWindowTitle(kTitle);
    _window->setMinimumSize(kMinimumSize);
    _window->setMaximumSize(kMaximumSize);
    if (initialized() && _options) applyOptions();
    else _window->show();
}

QCoro::Task<> AppWindowManager::setupWindowSize(WindowOptions options) {
    log.d("AppWindowManager:setupWindowSize");
    if (!initialized()) co_return;
    _options = options;
    if (_window) applyOptions();
}

void AppWindowManager::applyOptions() {
    QWidget* w = _window;
    const WindowOptions o = *_options;
    if (w->isFullScreen() || w->isMaximized() || w->isMinimized()) w->showNormal();
    // The stored size comes from this window's own resizes; keep it in bounds anyway.
    w->resize(QSize(o.appWidth, o.appHeight).expandedTo(kMinimumSize).boundedTo(kMaximumSize));
    w->setMinimumSize(kMinimumSize);
    w->setMaximumSize(kMaximumSize);
    w->setWindowFlag(Qt::WindowStaysOnTopHint, o.alwaysOnTop);
    w->setWindowTitle(kTitle);
    w->show();
    w->raise();
    w->activateWindow();
}

void AppWindowManager::show() {
    log.d("AppWindowManager:show");
    if (!initialized() || !_window) return;
    if (_window->isMinimized()) _window->showNormal();
    _window->show();
    _window->raise();
    _window->activateWindow();
}

void AppWindowManager::close() {
    log.d("AppWindowManager:close");
    if (!initialized() || !_window) return;
    _window->close();
}

std::optional<QSize> AppWindowManager::getSize() const {
    log.d("AppWindowManager:getSize");
    if (!initialized() || !_window) return std::nullopt;
    return _window->size();
}

void AppWindowManager::setPreventClose(bool flag) {
    log.d(QString("AppWindowManager:setPreventClose ") + (flag ? "true" : "false"));
    if (!initialized()) return;
    _preventClose = flag;
}

void AppWindowManager::setAlwaysOnTop(bool flag) {
    log.d(QString("AppWindowManager:setAlwaysOnTop ") + (flag ? "true" : "false"));
    if (!initialized() || !_window) return;
    if (_options) _options->alwaysOnTop = flag;
    const bool visible = _window->isVisible();
    _window->setWindowFlag(Qt::WindowStaysOnTopHint, flag);
    // Changing a window flag hides the window.
    if (visible) _window->show();
}

void AppWindowManager::terminate() {
    log.d("AppWindowManager:terminate");
    _terminating = true;
    if (_window) _window->close();
    QCoreApplication::quit();
}

bool AppWindowManager::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _window) {
        if (event->type() == QEvent::Close && _preventClose && !_terminating) {
            event->ignore();
            emit closeRequested();
            return true;
        }
        if (event->type() == QEvent::Resize) emit resized(static_cast<QResizeEvent*>(event)->size());
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace softdesk
