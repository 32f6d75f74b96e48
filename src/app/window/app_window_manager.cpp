/*
 * Keeps the main window in line with the stored options and decides whether a close request may go
 * through. attachWindow ties the window to this object with two hooks, one answered by onClosing
 * and one re-emitted as the resized signal. setupWindowSize stores the options, and applyOptions
 * pushes them to the window from whichever of those two calls comes second.
 */
#include "app/window/app_window_manager.h"

#include "base/app_logs.h"

#include <QCoreApplication>

namespace softdesk {

AppWindowManager& AppWindowManager::instance() {
    static AppWindowManager service;
    return service;
}

AppWindowManager& appWindowManager() { return AppWindowManager::instance(); }

QCoro::Task<bool> AppWindowManager::initialization() {
    log.d("AppWindowManager:initialization");
    // The platform window system is ready once the widget application object
    // exists (asked by class name: this layer links no widget toolkit).
    const QCoreApplication* application = QCoreApplication::instance();
    co_return application && application->inherits("QApplication");
}

void AppWindowManager::attachWindow(AppWindow* window) {
    log.d("AppWindowManager:attachWindow");
    if (_window == window) return;
    // The old window's hooks capture this object, so they are emptied before the pointer moves on;
    // otherwise that window would go on reporting here.
    if (_window) _window->setHooks({});
    _window = window;
    if (!_window) return;
    _window->setHooks({[this] { return onClosing(); }, [this](QSize size) { emit resized(size); }});
    _window->setTitle(kTitle);
    _window->setSizeLimits(kMinimumSize, kMaximumSize);
    if (initialized() && _options)
        applyOptions();
    else
        _window->show();
}

QCoro::Task<> AppWindowManager::setupWindowSize(WindowOptions options) {
    log.d("AppWindowManager:setupWindowSize");
    if (!initialized()) co_return;
    _options = options;
    if (_window) applyOptions();
}

// Needs both a window and options, which the callers check. Each dimension is raised to the
// minimum and then cut to the maximum: 1000x500 becomes 1000x568, then 600x568.
void AppWindowManager::applyOptions() {
    AppWindow* w = _window;
    const WindowOptions o = *_options;
    if (w->mode() != AppWindow::Mode::normal) w->showNormal();
    // The stored size comes from this window's own resizes; keep it in bounds anyway.
    w->resize(QSize(o.appWidth, o.appHeight).expandedTo(kMinimumSize).boundedTo(kMaximumSize));
    w->setSizeLimits(kMinimumSize, kMaximumSize);
    w->setAlwaysOnTop(o.alwaysOnTop);
    w->setTitle(kTitle);
    w->show();
    w->raise();
}

void AppWindowManager::show() {
    log.d("AppWindowManager:show");
    if (!initialized() || !_window) return;
    if (_window->mode() == AppWindow::Mode::minimized) _window->showNormal();
    _window->show();
    _window->raise();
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
    // The stored copy follows the change, so a window attached later gets this flag and not the
    // one from setup.
    if (_options) _options->alwaysOnTop = flag;
    _window->setAlwaysOnTop(flag);
}

void AppWindowManager::terminate() {
    log.d("AppWindowManager:terminate");
    // Set before the window is closed, because onClosing reads it and would otherwise refuse while
    // _preventClose is on. Nothing resets it.
    _terminating = true;
    if (_window) _window->close();
    QCoreApplication::quit();
}

bool AppWindowManager::onClosing() {
    if (_preventClose && !_terminating) {
        emit closeRequested();
        return false;
    }
    return true;
}

}  // namespace softdesk
