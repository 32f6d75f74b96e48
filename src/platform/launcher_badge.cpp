/*
 * Turns each badge state into a full set of the same three properties and broadcasts it as one
 * D-Bus signal, so a new state leaves nothing of the previous one to clear separately.
 */
#include "platform/launcher_badge.h"

#include "base/app_logs.h"

#include <QDBusMessage>

namespace softdesk {

LauncherBadge::LauncherBadge(QDBusConnection bus, QString appUri)
    : _bus(std::move(bus)), _appUri(std::move(appUri)) {}

bool LauncherBadge::setCount(qint64 count) {
    return send({{"count", count}, {"count-visible", true}, {"urgent", false}});
}

// The count is hidden and "urgent" alone carries the mark, so the zero is not meant to show.
bool LauncherBadge::setDot() {
    return send({{"count", qint64(0)}, {"count-visible", false}, {"urgent", true}});
}

bool LauncherBadge::clear() {
    return send({{"count", qint64(0)}, {"count-visible", false}, {"urgent", false}});
}

bool LauncherBadge::send(const QVariantMap& properties) {
    if (!_bus.isConnected()) {
        log.w("LauncherBadge:send no session bus");
        return false;
    }
    QDBusMessage signal = QDBusMessage::createSignal(kPath, kInterface, "Update");
    signal << _appUri << properties;
    // True means only that the message was queued: a signal has no reply to tell whether a dock
    // took it.
    const bool ok = _bus.send(signal);
    if (!ok) log.w("LauncherBadge:send", ErrorInfo(_bus.lastError().message()));
    return ok;
}

}  // namespace softdesk
