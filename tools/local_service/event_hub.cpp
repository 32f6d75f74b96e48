/*
 * Keeps the list of open event sockets and sends texts to those that match a channel and an id.
 * Both are taken from the URL path when a socket is attached and stay fixed after that. An entry
 * leaves the list when its socket reports the disconnect, so closing or dropping a socket does not
 * edit the list directly.
 */
#include "event_hub.h"

#include <cstdio>

namespace local_service {

EventHub::EventHub(QString notifyPath, QString chatPath, IdCheck idCheck, QObject* parent)
    : QObject(parent),
      _notifyPath(std::move(notifyPath)),
      _chatPath(std::move(chatPath)),
      _idCheck(std::move(idCheck)) {}

// The match is exact, including case; other names give no value, which the caller must handle.
std::optional<EventChannel> EventHub::channelFromName(const std::string& name) {
    if (name == "notify") return EventChannel::notify;
    if (name == "chat") return EventChannel::chat;
    return std::nullopt;
}

const char* EventHub::channelName(EventChannel channel) {
    return channel == EventChannel::notify ? "notify" : "chat";
}

// Ownership passes from the unique_ptr to the hub as Qt parent. The id is what follows the
// channel's path: with a notify path of "/ws/notify/", "/ws/notify/42" gives "42".
void EventHub::attach(std::unique_ptr<QWebSocket> owned) {
    QWebSocket* socket = owned.release();
    socket->setParent(this);
    const QString path = socket->requestUrl().path();
    std::optional<EventChannel> channel;
    QString id;
    if (path.startsWith(_notifyPath)) {
        channel = EventChannel::notify;
        id = path.mid(_notifyPath.size());
    } else if (path.startsWith(_chatPath)) {
        channel = EventChannel::chat;
        id = path.mid(_chatPath.size());
    }
    // The order matters: _idCheck reads *channel, which is valid only once the first test has
    // passed. A refused socket never enters the list, so it just deletes itself after closing.
    if (!channel || id.isEmpty() || !_idCheck(*channel, id.toStdString())) {
        std::fprintf(stderr, "local_service: event socket refused: unknown channel or id\n");
        socket->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("unknown channel"));
        connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
        return;
    }
    _sockets.append({socket, *channel, id});
    connect(socket, &QWebSocket::disconnected, this, [this, socket] {
        forget(socket);
        // Deletion is deferred because this runs inside a signal of the socket itself.
        socket->deleteLater();
    });
    std::fprintf(stderr, "local_service: event socket open: %s %s\n", channelName(*channel), qPrintable(id));
}

void EventHub::forget(QWebSocket* socket) {
    // Also clears entries whose socket pointer has become null.
    _sockets.removeIf([socket](const Entry& entry) { return !entry.socket || entry.socket == socket; });
}

int EventHub::push(EventChannel channel, const QString& id, const QString& text) {
    int delivered = 0;
    for (const auto& entry : std::as_const(_sockets)) {
        if (!entry.socket || entry.channel != channel || entry.id != id) continue;
        if (entry.socket->state() != QAbstractSocket::ConnectedState) continue;
        entry.socket->sendTextMessage(text);
        // Tries to write the text out now instead of waiting for the event loop. The count covers
        // texts handed to a socket, not receipts from the client.
        entry.socket->flush();
        ++delivered;
    }
    return delivered;
}

int EventHub::dropAll(bool abort) {
    // Works on a copy, because closing can raise the disconnected signal at once, and its handler
    // removes entries from _sockets during the loop.
    const QList<Entry> sockets = _sockets;
    int dropped = 0;
    for (const auto& entry : sockets) {
        if (!entry.socket) continue;
        ++dropped;
        if (abort) {
            entry.socket->abort();
        } else {
            entry.socket->close(QWebSocketProtocol::CloseCodeGoingAway,
                                QStringLiteral("dropped by the service"));
        }
    }
    return dropped;
}

Json EventHub::snapshot() const {
    Json out = Json::array();
    for (const auto& entry : _sockets) {
        // A socket that is still closing is in the list but is not reported.
        if (!entry.socket || entry.socket->state() != QAbstractSocket::ConnectedState) continue;
        out.push_back(Json{{"channel", channelName(entry.channel)}, {"id", entry.id.toStdString()}});
    }
    return out;
}

}  // namespace local_service
