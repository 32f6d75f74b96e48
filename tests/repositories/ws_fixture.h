#pragma once

// A WebSocket server on 127.0.0.1 for channel tests: records the URL of each
// accepted socket, can drop them, and can stop listening (refusing) and
// listen again on the same port.

#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QWebSocket>
#include <QWebSocketServer>

namespace softdesk::test {

class WsFixture : public QObject {
public:
    WsFixture() : _server("fixture", QWebSocketServer::NonSecureMode) {
        QObject::connect(&_server, &QWebSocketServer::newConnection, this, [this] {
            while (QWebSocket* socket = _server.nextPendingConnection()) {
                socket->setParent(this);
                _paths << socket->requestUrl().path();
                _sockets << socket;
            }
        });
        listen();
    }

    bool listen() { return _server.listen(QHostAddress::LocalHost, _port) && (_port = _server.serverPort()); }
    void refuse() { _server.close(); }
    quint16 port() const { return _port; }
    QString base(const QString& path = "/ws/notify") const {
        return QString("ws://127.0.0.1:%1%2").arg(_port).arg(path);
    }
    const QStringList& paths() const { return _paths; }
    int accepted() const { return _paths.size(); }
    int open() const {
        int n = 0;
        for (const auto& s : _sockets)
            n += s && s->state() == QAbstractSocket::ConnectedState;
        return n;
    }
    void send(const QString& text) {
        for (const auto& s : _sockets) {
            if (s && s->state() == QAbstractSocket::ConnectedState) s->sendTextMessage(text);
        }
    }
    void dropAll() {
        for (const auto& s : _sockets) {
            if (s) s->close();
        }
    }

private:
    QWebSocketServer _server;
    quint16 _port = 0;
    QStringList _paths;
    QList<QPointer<QWebSocket>> _sockets;
};

}  // namespace softdesk::test
