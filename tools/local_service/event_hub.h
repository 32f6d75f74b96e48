#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWebSocket>

#include <functional>
#include <memory>

#include "http_exchange.h"

namespace local_service {

enum class EventChannel { notify, chat };

// The server-event sockets: one channel per project id (notify) and per
// messenger id (chat). A socket's channel and id come from its URL path,
// the channel's base path followed directly by the id.
class EventHub : public QObject {
    Q_OBJECT
public:
    // Says whether an id exists on a channel; sockets for unknown ids are closed.
    using IdCheck = std::function<bool(EventChannel, const std::string&)>;

    EventHub(QString notifyPath, QString chatPath, IdCheck idCheck, QObject* parent = nullptr);

    void attach(std::unique_ptr<QWebSocket> socket);
    // Sends one text message to every open socket of the channel and id.
    int push(EventChannel channel, const QString& id, const QString& text);
    // Closes every socket from the server side; abort drops them without a close frame.
    int dropAll(bool abort);
    Json snapshot() const;

    static std::optional<EventChannel> channelFromName(const std::string& name);
    static const char* channelName(EventChannel channel);

private:
    struct Entry {
        QPointer<QWebSocket> socket;
        EventChannel channel;
        QString id;
    };
    void forget(QWebSocket* socket);

    QString _notifyPath;
    QString _chatPath;
    IdCheck _idCheck;
    QList<Entry> _sockets;
};

}  // namespace local_service
