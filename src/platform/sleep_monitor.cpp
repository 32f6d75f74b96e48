/*
 * Turns two D-Bus broadcasts and Qt's commitDataRequest into one text signal, with all
 * subscriptions made in the constructor.
 */
#include "platform/sleep_monitor.h"

#include "base/app_logs.h"

#include <QGuiApplication>

namespace softdesk {

SleepMonitor::SleepMonitor(QDBusConnection systemBus, QObject* parent)
    : QObject(parent), _bus(std::move(systemBus)) {
    // logind may start later than us, so no service name is required here.
    _listening =
        _bus.isConnected() &&
        _bus.connect(QString(), kPath, kInterface, "PrepareForSleep", this, SLOT(onPrepareForSleep(bool))) &&
        _bus.connect(QString(), kPath, kInterface, "PrepareForShutdown", this,
                     SLOT(onPrepareForShutdown(bool)));
    // The chain above stops at its first failing step, so _listening is true only with both
    // subscriptions in place.
    if (!_listening) log.w("SleepMonitor: no system bus, sleep notices are off");
    // Under a plain QCoreApplication, or with no application object yet, the cast gives null and
    // the session manager's request is not watched.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::commitDataRequest, this,
                [this] { emit notification("terminate_app"); });
    }
}

void SleepMonitor::onPrepareForSleep(bool start) { emit notification(start ? "sleep" : "woke_up"); }

// A shutdown may also bring commitDataRequest, so receivers must bear a repeated "terminate_app".
void SleepMonitor::onPrepareForShutdown(bool start) {
    if (start) emit notification("terminate_app");
}

}  // namespace softdesk
