#pragma once

// A TCP relay on loopback between the agent and its server that can go
// silent: the connections it relays stay open, but nothing passes either way
// any more, as when a NAT forgets a connection or the network changes under
// it. Connections made after that are relayed as usual (TLS passes through
// untouched: the relay only moves bytes).

#include <QElapsedTimer>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <memory>
#include <vector>

namespace softdesk::test {

class BlackHoleProxy {
public:
    explicit BlackHoleProxy(quint16 targetPort) : _targetPort(targetPort) {
        QObject::connect(&_server, &QTcpServer::newConnection, &_owner, [this] {
            while (QTcpSocket* client = _server.nextPendingConnection())
                relay(client);
        });
    }

    bool listen() { return _server.listen(QHostAddress::LocalHost, 0); }
    quint16 port() const { return _server.serverPort(); }
    int connections() const { return int(_pairs.size()); }

    // Every connection open now goes silent once the server has sent its
    // next bytes on any of them (the answer to a ping, say): what was heard
    // last before the silence is then known.
    void silenceAfterNextFromServer() { _armed = true; }
    bool silenced() const { return _silence.isValid(); }
    // Milliseconds since the connections went silent.
    qint64 silentFor() const { return _silence.isValid() ? _silence.elapsed() : -1; }
    // The client's network goes away at once: every relayed connection is
    // torn down on both sides and no new one is taken.
    void cut() {
        _server.close();
        for (const auto& p : _pairs) {
            p->silent = true;
            if (p->client) p->client->abort();
            if (p->server) p->server->abort();
        }
    }

private:
    struct Pair {
        QPointer<QTcpSocket> client;
        QPointer<QTcpSocket> server;
        QByteArray pending;  // from the client before the server's side is up
        bool silent = false;
    };

    void relay(QTcpSocket* client) {
        auto pair = std::make_shared<Pair>();
        pair->client = client;
        client->setParent(&_owner);
        auto* server = new QTcpSocket(&_owner);
        pair->server = server;
        _pairs.push_back(pair);
        QObject::connect(client, &QTcpSocket::readyRead, &_owner, [pair] {
            const QByteArray data = pair->client->readAll();
            if (pair->silent) return;
            if (pair->server->state() == QAbstractSocket::ConnectedState)
                pair->server->write(data);
            else
                pair->pending += data;
        });
        QObject::connect(server, &QTcpSocket::connected, &_owner, [pair] {
            if (!pair->silent && !pair->pending.isEmpty()) pair->server->write(pair->pending);
            pair->pending.clear();
        });
        QObject::connect(server, &QTcpSocket::readyRead, &_owner, [this, pair] {
            const QByteArray data = pair->server->readAll();
            if (pair->silent) return;
            if (pair->client) pair->client->write(data);
            if (_armed) {
                _armed = false;
                for (const auto& p : _pairs)
                    p->silent = true;
                _silence.start();
            }
        });
        // A side that closes (before any silence) closes the other.
        QObject::connect(client, &QTcpSocket::disconnected, &_owner, [pair] {
            if (!pair->silent && pair->server) pair->server->disconnectFromHost();
        });
        QObject::connect(server, &QTcpSocket::disconnected, &_owner, [pair] {
            if (!pair->silent && pair->client) pair->client->disconnectFromHost();
        });
        server->connectToHost(QHostAddress::LocalHost, _targetPort);
    }

    quint16 _targetPort;
    QObject _owner;
    QTcpServer _server;
    std::vector<std::shared_ptr<Pair>> _pairs;
    bool _armed = false;
    QElapsedTimer _silence;
};

}  // namespace softdesk::test
