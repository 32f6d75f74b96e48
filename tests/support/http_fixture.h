/*
 * Plays the server side of an HTTP exchange in the test's own event loop, so a request is seen
 * only while that loop runs. Each connection feeds its bytes to onData(), which gathers them per
 * socket until a request is whole, records it, then takes the oldest queued reply. Replies are
 * matched by order of arrival, whatever the path, so push them before the requests they are meant
 * for.
 */
#pragma once

// A scripted HTTP/1.1 server on 127.0.0.1 (free port): records each request
// and answers it with the next scripted reply (200 "{}" when none is left).

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QTcpServer>
#include <QTcpSocket>

namespace softdesk::test {

struct HttpReply {
    int status = 200;
    QByteArray contentType = "application/json";
    QByteArray body = "{}";
    bool silent = false;  // never answer
};

struct HttpRequest {
    QByteArray method;
    QByteArray path;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    // The first match wins, ignoring case. An absent header and an empty one both give an empty
    // array; headerCount() tells them apart.
    QByteArray header(const QByteArray& name) const {
        for (const auto& [n, v] : headers) {
            if (n.compare(name, Qt::CaseInsensitive) == 0) return v;
        }
        return {};
    }
    int headerCount(const QByteArray& name) const {
        int count = 0;
        for (const auto& h : headers)
            count += h.first.compare(name, Qt::CaseInsensitive) == 0;
        return count;
    }
};

class HttpFixture : public QObject {
public:
    HttpFixture() {
        QObject::connect(&_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = _server.nextPendingConnection()) {
                socket->setParent(this);
                QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onData(socket); });
            }
        });
        // Port 0 lets the system choose a free port, which url() reads back.
        _server.listen(QHostAddress::LocalHost, 0);
    }

    QString url(const QString& path = "/rpc") const {
        return QString("http://127.0.0.1:%1%2").arg(_server.serverPort()).arg(path);
    }
    void push(HttpReply reply) { _replies.append(std::move(reply)); }
    void pushJson(const QByteArray& body, int status = 200) {
        push({status, "application/json", body, false});
    }
    const QList<HttpRequest>& requests() const { return _requests; }

private:
    void onData(QTcpSocket* socket) {
        QByteArray& buffer = _buffers[socket];
        buffer += socket->readAll();
        const int end = buffer.indexOf("\r\n\r\n");
        if (end < 0) return;
        HttpRequest request;
        const QList<QByteArray> lines = buffer.left(end).split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.path = first.value(1);
        int length = 0;
        for (int i = 1; i < lines.size(); ++i) {
            const int colon = lines[i].indexOf(':');
            if (colon < 0) continue;
            const QByteArray name = lines[i].left(colon).trimmed();
            const QByteArray value = lines[i].mid(colon + 1).trimmed();
            request.headers.append({name, value});
            if (name.compare("content-length", Qt::CaseInsensitive) == 0) length = value.toInt();
        }
        // Waits for the rest of the body. With `end` at 80 and a Content-Length of 2, the request
        // needs 86 bytes: 80, the 4 of the blank line, and 2. Without that header the head alone
        // completes it.
        if (buffer.size() < end + 4 + length) return;
        request.body = buffer.mid(end + 4, length);
        buffer.remove(0, end + 4 + length);
        _requests.append(request);
        const HttpReply reply = _replies.isEmpty() ? HttpReply{} : _replies.takeFirst();
        // The request is already recorded and its reply used up; the socket stays open, so the
        // client keeps waiting.
        if (reply.silent) return;
        QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + " X\r\n";
        out += "Content-Type: " + reply.contentType + "\r\n";
        out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\nConnection: close\r\n\r\n";
        out += reply.body;
        socket->write(out);
        // Closes only after the pending bytes are written.
        socket->disconnectFromHost();
    }

    QTcpServer _server;
    QList<HttpReply> _replies;
    QList<HttpRequest> _requests;
    QMap<QTcpSocket*, QByteArray> _buffers;
};

}  // namespace softdesk::test
