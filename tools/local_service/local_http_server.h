#pragma once

#include <QAbstractHttpServer>
#include <QPointer>
#include <QTcpSocket>

#include <functional>

#include "http_exchange.h"

namespace local_service {

// Where the answer of one request goes. Answers are written later from the
// event loop (never inside the parser's callback), so a handler may answer
// at once, after a delay, or never.
class ReplyHandle {
public:
    ReplyHandle() = default;
    explicit ReplyHandle(QTcpSocket* socket) : _socket(socket) {}

    void send(const HttpAnswer& answer, int delayMs = 0) const;
    bool isOpen() const { return _socket && _socket->state() == QAbstractSocket::ConnectedState; }

private:
    QPointer<QTcpSocket> _socket;
};

// The HTTP front of one loopback port. Every complete request goes to one
// handler; WebSocket upgrades are handed out by the base class.
class LocalHttpServer : public QAbstractHttpServer {
    Q_OBJECT
public:
    using Handler = std::function<void(HttpRequest, ReplyHandle)>;

    explicit LocalHttpServer(Handler handler, QObject* parent = nullptr);

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    Handler _handler;
};

}  // namespace local_service
