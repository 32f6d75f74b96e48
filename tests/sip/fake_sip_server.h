/*
 * Upgrades incoming TCP connections to WebSocket and stores each text frame in raw and, when it
 * parses, in received. The wait and count methods search received from its start, so clearing that
 * list also restarts their numbering. Replies are built from a request's own headers by
 * response(), and sent to the newest client by send() or respond(). Call listen() before reading
 * port() or url(). All of it runs on the caller's Qt event loop, so nothing arrives while a test
 * blocks without spinning it.
 */
#pragma once

// A scripted SIP peer on a WebSocket server (port 0, loopback): records what
// the agent sends and answers as each test tells it.

#include "sip/sip_message.h"
#include "sip/sip_uri.h"

#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QWebSocket>
#include <QWebSocketServer>

namespace softdesk::sip::test {

class FakeSipServer : public QObject {
    Q_OBJECT
public:
    // _server never listens on a port itself: it upgrades the sockets that listen() passes to it,
    // and reports them here once the handshake is done.
    FakeSipServer() : _server(QStringLiteral("fake-sip"), QWebSocketServer::NonSecureMode) {
        _server.setSupportedSubprotocols({QStringLiteral("sip")});
        connect(&_server, &QWebSocketServer::newConnection, this, [this] {
            while (QWebSocket* s = _server.nextPendingConnection()) {
                // The newest connection becomes the target of send(). An earlier socket that is
                // still open keeps feeding received.
                _client = s;
                ++connections;
                subprotocol = s->subprotocol();
                connect(s, &QWebSocket::textMessageReceived, this, [this](const QString& text) {
                    // Stored before parsing, so a frame the parser refuses can still be inspected.
                    // raw can therefore be longer than received.
                    raw.append(text.toUtf8());
                    if (auto m = SipMessage::parse(text.toUtf8())) received.append(*m);
                });
                // The socket frees itself after a disconnect, which is why _client is a QPointer:
                // it turns null instead of dangling.
                connect(s, &QWebSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }
    // Our own TCP listener, so its sockets can go without Nagle's delay: the
    // agent's timings are then not the peer's 40 ms delayed-ACK stalls.
    bool listen(quint16 port = 0) {
        connect(&_tcp, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = _tcp.nextPendingConnection()) {
                socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
                // The WebSocket server takes ownership of the socket here, so it must not be
                // deleted on this side.
                _server.handleConnection(socket);
            }
        });
        return _tcp.listen(QHostAddress::LocalHost, port);
    }
    // Stops new connections only. A client that is already connected stays up until dropClient().
    void close() { _tcp.close(); }
    quint16 port() const { return _tcp.serverPort(); }
    QString url() const { return QStringLiteral("ws://127.0.0.1:%1").arg(port()); }
    bool connected() const { return _client && _client->state() == QAbstractSocket::ConnectedState; }
    // abort() skips the closing handshake, so the agent sees a lost connection and not an orderly
    // close.
    void dropClient() {
        if (_client) _client->abort();
    }

    // Without a client the data is dropped silently, so wait for connected() first.
    void send(const QByteArray& data) {
        if (_client) _client->sendTextMessage(QString::fromUtf8(data));
    }
    void send(const SipMessage& m) { send(m.toBytes()); }

    SipMessage response(const SipMessage& request, int code, const QByteArray& toTag = "srv1") const {
        SipMessage r = SipMessage::response(code, {});
        for (const SipHeader& h : request.headers())
            if (h.name == "Via") r.addHeader("Via", h.value);
        r.addHeader("From", request.header("From"));
        QByteArray to = request.header("To");
        // A tag is added when To has none and the code is above 100. A 180 turns "<sip:102@h>"
        // into "<sip:102@h>;tag=srv1", and a later 200 gets the same tag and so belongs to the
        // same dialog. A request inside a dialog keeps the tag it came with.
        if (headerParam(to, "tag").isEmpty() && code > 100 && !toTag.isEmpty()) to += ";tag=" + toTag;
        r.addHeader("To", to);
        r.addHeader("Call-ID", request.callId());
        r.addHeader("CSeq", request.header("CSeq"));
        return r;
    }
    void respond(const SipMessage& request, int code, QList<SipHeader> extra = {},
                 const QByteArray& body = {}) {
        SipMessage r = response(request, code);
        for (const SipHeader& h : extra)
            r.addHeader(h.name, h.value);
        if (!body.isEmpty()) r.setBody(body, "application/sdp");
        send(r);
    }

    // Waits for the n-th (1-based) request of a method, counted from the start.
    std::optional<SipMessage> waitRequest(const QByteArray& method, int n = 1, int timeoutMs = 3000) {
        // A request that has already arrived is returned at once. After the timeout the result is
        // empty, so check it before use.
        std::optional<SipMessage> found;
        (void)QTest::qWaitFor(
            [&] {
                // Starts from zero on each poll because the whole list is scanned again. Kept
                // across polls, one REGISTER would be counted twice and pass for n = 2.
                int seen = 0;
                for (const SipMessage& m : received)
                    if (m.isRequest() && m.method() == method && ++seen == n) {
                        found = m;
                        return true;
                    }
                return false;
            },
            timeoutMs);
        return found;
    }
    // The CSeq method is part of the match because a 200 may answer an INVITE or a BYE.
    std::optional<SipMessage> waitResponse(int code, const QByteArray& cseqMethod, int n = 1,
                                           int timeoutMs = 3000) {
        std::optional<SipMessage> found;
        (void)QTest::qWaitFor(
            [&] {
                int seen = 0;
                for (const SipMessage& m : received)
                    if (m.isResponse() && m.statusCode() == code && m.cseqMethod() == cseqMethod &&
                        ++seen == n) {
                        found = m;
                        return true;
                    }
                return false;
            },
            timeoutMs);
        return found;
    }
    // The final response to the request with this CSeq (retransmissions of
    // earlier 2xx do not count).
    std::optional<SipMessage> waitResponseTo(int code, const QByteArray& cseqMethod, quint32 cseq,
                                             int timeoutMs = 3000) {
        std::optional<SipMessage> found;
        (void)QTest::qWaitFor(
            [&] {
                for (const SipMessage& m : received)
                    if (m.isResponse() && m.statusCode() == code && m.cseqMethod() == cseqMethod &&
                        m.cseq() == cseq) {
                        found = m;
                        return true;
                    }
                return false;
            },
            timeoutMs);
        return found;
    }
    int countRequests(const QByteArray& method) const {
        int n = 0;
        for (const SipMessage& m : received)
            n += m.isRequest() && m.method() == method;
        return n;
    }
    // Does not look at the method: 200s to an INVITE and to a BYE are added together.
    int countResponses(int code) const {
        int n = 0;
        for (const SipMessage& m : received)
            n += m.isResponse() && m.statusCode() == code;
        return n;
    }

    // Requests and responses in order of arrival. Clear it between steps to count from zero.
    QList<SipMessage> received;
    QList<QByteArray> raw;
    QString subprotocol;
    int connections = 0;

private:
    QWebSocketServer _server;
    QTcpServer _tcp;
    QPointer<QWebSocket> _client;
};

}  // namespace softdesk::sip::test
