/*
 * Routes sleep notices from one monitor to the most recently made helper. The source, the
 * connection and the current helper are shared at file level, so making a helper cuts off the
 * previous one. A notice starts onNotification without waiting for it.
 */
#include "app/window/desktop_sleep_helper.h"

#include "app/window/app_window_manager.h"
#include "base/app_logs.h"
#include "platform/sleep_monitor.h"

#include <QCoreApplication>
#include <QDBusConnection>

namespace softdesk {

namespace {
QPointer<SleepMonitor> gSource;
QMetaObject::Connection gConnection;
DesktopSleepHelper* gCurrent = nullptr;

// Runs a notice's handling without waiting for it; a failure is logged.
QCoro::Task<> guarded(QCoro::Task<> task) {
    try {
        co_await std::move(task);
    } catch (...) {
        log.e("DesktopSleepHelper:onNotification", ErrorInfo::fromCurrentException());
    }
}
}  // namespace

void DesktopSleepHelper::setSource(SleepMonitor* monitor) {
    // This also cuts off the current helper, so a new source reaches no one until the next helper
    // is made.
    QObject::disconnect(gConnection);
    gSource = monitor;
}

SleepMonitor* DesktopSleepHelper::source() {
    if (!gSource) gSource = new SleepMonitor(QDBusConnection::systemBus(), QCoreApplication::instance());
    return gSource;
}

DesktopSleepHelper::DesktopSleepHelper(Callback wokeUp, Callback terminateApp)
    : _wokeUp(std::move(wokeUp)), _terminateApp(std::move(terminateApp)), _token(std::make_shared<int>(0)) {
    log.d("DesktopSleepHelper:constructor");
    QObject::disconnect(gConnection);
    gCurrent = this;
    // The lambda holds only a weak reference, so a notice that arrives after the helper is
    // destroyed is dropped before `this` is used.
    std::weak_ptr<int> alive = _token;
    gConnection =
        QObject::connect(source(), &SleepMonitor::notification, source(), [this, alive](const QString& text) {
            if (alive.expired()) return;
            guarded(onNotification(text));
        });
}

DesktopSleepHelper::~DesktopSleepHelper() {
    // An older helper must leave the shared connection alone. With A made before B, destroying A
    // changes nothing, while destroying B disconnects.
    if (gCurrent == this) {
        QObject::disconnect(gConnection);
        gCurrent = nullptr;
    }
}

bool DesktopSleepHelper::isCurrent() const { return gCurrent == this; }

QCoro::Task<> DesktopSleepHelper::onNotification(QString text) {
    log.d("DesktopSleepHelper:onNotification " + text);
    if (text == "woke_up") {
        if (_wokeUp) {
            auto wokeUpTask = _wokeUp();
            co_await std::move(wokeUpTask);
        }
    } else if (text == "terminate_app") {
        if (_terminateApp) {
            auto terminateTask = _terminateApp();
            co_await std::move(terminateTask);
        } else
            appWindowManager().terminate();
    }
}

}  // namespace softdesk
