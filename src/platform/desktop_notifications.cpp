/*
 * Sends notifications over D-Bus and passes on the server's signals about them. connectToServer()
 * fetches the capabilities that decide whether notify() escapes the body, so it should finish
 * first. notify() stores the id the server returns, and close() and both signal handlers ignore
 * ids that are not in that set. An id leaves the set when the server reports the notification
 * closed.
 */
#include "platform/desktop_notifications.h"

#include "base/app_logs.h"

#include <QCoroDBusPendingCall>
#include <QDBusInterface>
#include <QDBusPendingReply>

namespace softdesk {

DesktopNotifications::DesktopNotifications(QDBusConnection bus, QString appName, QString desktopEntry,
                                           QObject* parent)
    : QObject(parent),
      _bus(std::move(bus)),
      _appName(std::move(appName)),
      _desktopEntry(std::move(desktopEntry)) {
    // The slots are found by their text signature, so their parameter types must stay in step with
    // these strings.
    _bus.connect(kService, kPath, kInterface, "ActionInvoked", this, SLOT(onActionInvoked(uint, QString)));
    _bus.connect(kService, kPath, kInterface, "NotificationClosed", this,
                 SLOT(onNotificationClosed(uint, uint)));
}

QCoro::Task<bool> DesktopNotifications::connectToServer() {
    log.d("DesktopNotifications:connectToServer");
    if (!_bus.isConnected()) {
        log.w("DesktopNotifications:connectToServer no session bus");
        co_return false;
    }
    // The object may be destroyed while the call is pending. After the wait, this pointer must be
    // checked before any member is touched.
    QPointer<DesktopNotifications> self(this);
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, "GetCapabilities");
    auto asyncCallTask = _bus.asyncCall(call);
    QDBusPendingReply<QStringList> reply = co_await std::move(asyncCallTask);
    if (!self) co_return false;
    if (reply.isError()) {
        log.w("DesktopNotifications:connectToServer", ErrorInfo(reply.error().message()));
        co_return false;
    }
    _capabilities = reply.value();
    _connected = true;
    co_return true;
}

// Works in one pass, so the & of an inserted entity is not escaped again: a<b becomes a&lt;b.
QString DesktopNotifications::escapeMarkup(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

// Arguments are taken by value, so the coroutine owns them while it is suspended.
QCoro::Task<std::optional<uint>> DesktopNotifications::notify(QString summary, QString body, bool playSound) {
    log.d("DesktopNotifications:notify");
    QVariantMap hints;
    hints.insert("desktop-entry", _desktopEntry);
    if (!playSound) hints.insert("suppress-sound", true);
    // The summary is plain text by the protocol; only the body can carry markup.
    const QString shownBody = serverRendersMarkup() ? escapeMarkup(body) : body;
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, "Notify");
    // The argument types and order must fit the Notify call. The 0 asks for a new notification
    // instead of replacing one, the action list is a key followed by its label, and -1 leaves the
    // display time to the server.
    call << _appName << uint(0) << _desktopEntry << summary << shownBody << QStringList{"default", _appName}
         << hints << int(-1);
    QPointer<DesktopNotifications> self(this);
    auto asyncCallTask = _bus.asyncCall(call);
    QDBusPendingReply<uint> reply = co_await std::move(asyncCallTask);
    if (!self) co_return std::nullopt;
    if (reply.isError()) {
        log.w("DesktopNotifications:notify", ErrorInfo(reply.error().message()));
        co_return std::nullopt;
    }
    // From here on, signals with this id are treated as ours.
    _ownIds.insert(reply.value());
    co_return reply.value();
}

void DesktopNotifications::close(uint id) {
    log.d("DesktopNotifications:close");
    if (!_ownIds.contains(id)) return;
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, "CloseNotification");
    call << id;
    // The reply is not awaited, and the id stays in the set until onNotificationClosed() removes
    // it.
    _bus.asyncCall(call);
}

void DesktopNotifications::onActionInvoked(uint id, const QString& actionKey) {
    if (!_ownIds.contains(id)) return;
    log.d("DesktopNotifications:onActionInvoked " + actionKey);
    emit actionInvoked(id, actionKey);
}

void DesktopNotifications::onNotificationClosed(uint id, uint reason) {
    // remove() is false for an unknown id, so a foreign or repeated closing emits nothing.
    if (!_ownIds.remove(id)) return;
    emit notificationClosed(id, reason);
}

}  // namespace softdesk
