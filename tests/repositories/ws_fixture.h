/*
 * Runs two local WebSocket servers inside the test process, on ports the system picks, so that
 * client code can be tried against good and bad peers. WsFixture uses Qt's own WebSocket server
 * and keeps the accepted sockets, through which a test counts, writes to and closes connections.
 * RawWsServer works on plain TCP and writes the handshake bytes itself, which lets it stop or fail
 * at a chosen step. Both react to signals, so a test has to let the event loop run before it reads
 * their counts.
 */
#pragma once

// A WebSocket server on 127.0.0.1 for channel tests: records the URL of each
// accepted socket, can drop them, and can stop listening (refusing) and
// listen again on the same port.

#include <QCryptographicHash>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QWebSocket>
#include <QWebSocketServer>

namespace softdesk::test {

class WsFixture : public QObject {
public:
    WsFixture() : _server("fixture", QWebSocketServer::NonSecureMode) {
        QObject::connect(&_server, &QWebSocketServer::newConnection, this, [this] {
            // One signal may stand for several waiting connections, so the queue is emptied.
            while (QWebSocket* socket = _server.nextPendingConnection()) {
                // The fixture becomes the owner, so accepted sockets live no longer than it does.
                socket->setParent(this);
                _paths << socket->requestUrl().path();
                _sockets << socket;
            }
        });
        listen();
    }

    // With _port at 0 the system picks a free port, which is then stored; a later call asks for
    // that same port again. False means that listening failed, and _port keeps its value.
    bool listen() { return _server.listen(QHostAddress::LocalHost, _port) && (_port = _server.serverPort()); }
    // Sockets accepted earlier stay open; dropAll() closes those.
    void refuse() { _server.close(); }
    quint16 port() const { return _port; }
    QString base(const QString& path = "/ws/notify") const {
        return QString("ws://127.0.0.1:%1%2").arg(_port).arg(path);
    }
    const QStringList& paths() const { return _paths; }
    // Counts accepted sockets since the start, closed ones included, as _paths only grows; open()
    // gives the number connected now.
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
    // A QPointer turns null when its socket is deleted, hence the null checks in the loops.
    QList<QPointer<QWebSocket>> _sockets;
};

// A bare WebSocket server on 127.0.0.1 that answers the handshake and then
// either never answers anything (pings included) or closes at once; or that
// fails the handshake itself: a 503 answer, no answer, or the connection
// closed unanswered.
class RawWsServer : public QObject {
public:
    enum class Mode { silent, closeAfterHandshake, answer503, noAnswer, closeUnanswered };

    explicit RawWsServer(Mode mode) : _mode(mode) {
        QObject::connect(&_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = _server.nextPendingConnection()) {
                s->setParent(this);
                ++_connections;
                QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] { onData(s); });
            }
        });
        _server.listen(QHostAddress::LocalHost, 0);
    }
    QString base() const { return QString("ws://127.0.0.1:%1/ws/notify").arg(_server.serverPort()); }
    int connections() const { return _connections; }
    int handshakes() const { return _handshakes; }

private:
    void onData(QTcpSocket* s) {
        QByteArray& buffer = _buffers[s];
        // True once the request was dealt with: after a handshake the buffer holds the short
        // marker set below, and in the failing modes it still holds the request, which passes the
        // same test. Later data thus gets no second answer.
        if (buffer.endsWith("\r\n\r\n") && buffer.contains("HTTP/1.1")) {
            s->readAll();  // frames after the handshake go unanswered
            return;
        }
        buffer += s->readAll();
        // The request may arrive in pieces; nothing is answered before the blank line that ends
        // its headers.
        if (!buffer.contains("\r\n\r\n")) return;
        switch (_mode) {
        case Mode::answer503:
            s->write("HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\n\r\n");
            return;
        case Mode::noAnswer: return;
        case Mode::closeUnanswered: s->disconnectFromHost(); return;
        default: break;
        }
        QByteArray key;
        // Header names are matched without regard to case, but the key is cut from the original
        // line since its case counts. 18 is the length of "sec-websocket-key:"; trimmed() removes
        // the space and the "\r".
        for (const QByteArray& line : buffer.split('\n')) {
            if (line.toLower().startsWith("sec-websocket-key:")) key = line.mid(18).trimmed();
        }
        // The proof that RFC 6455 asks for: SHA-1 over the key and this fixed GUID, in Base64. A
        // client refuses the connection if it does not match.
        const QByteArray accept =
            QCryptographicHash::hash(key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11", QCryptographicHash::Sha1)
                .toBase64();
        s->write(
            "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
            "Sec-WebSocket-Accept: " +
            accept + "\r\n\r\n");
        buffer = "HTTP/1.1\r\n\r\n";
        ++_handshakes;
        if (_mode == Mode::closeAfterHandshake) {
            // 88 is a final close frame, 02 its payload length and 03e8 the code 1000.
            s->write(QByteArray::fromHex("880203e8"));  // close frame, 1000
            // Pending bytes are still sent before the connection closes, so the close frame gets
            // out.
            s->disconnectFromHost();
        }
    }

    Mode _mode;
    QTcpServer _server;
    QHash<QTcpSocket*, QByteArray> _buffers;
    int _connections = 0;
    int _handshakes = 0;
};

}  // namespace softdesk::test
