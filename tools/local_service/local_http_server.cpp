/*
 * Connects Qt's HTTP server to a single handler function and writes the answers. handleRequest
 * copies a request and passes it on with a ReplyHandle, which the handler may keep; send queues
 * the write on the event loop and closes the connection afterwards.
 */
#include "local_http_server.h"

#include <QHttpServerRequest>
#include <QMetaEnum>
#include <QTimer>

namespace local_service {

namespace {

// LocalService compares these names byte for byte with "POST" and with its routes' methods, so
// their spelling matters.
QByteArray methodName(QHttpServerRequest::Method method) {
    switch (method) {
    case QHttpServerRequest::Method::Get: return "GET";
    case QHttpServerRequest::Method::Put: return "PUT";
    case QHttpServerRequest::Method::Delete: return "DELETE";
    case QHttpServerRequest::Method::Post: return "POST";
    case QHttpServerRequest::Method::Head: return "HEAD";
    case QHttpServerRequest::Method::Options: return "OPTIONS";
    case QHttpServerRequest::Method::Patch: return "PATCH";
    case QHttpServerRequest::Method::Connect: return "CONNECT";
    case QHttpServerRequest::Method::Trace: return "TRACE";
    default: return "UNKNOWN";
    }
}

}  // namespace

void ReplyHandle::send(const HttpAnswer& answer, int delayMs) const {
    if (!_socket) return;
    // The timer gets its own pointer and the finished bytes, so neither the handle nor the answer
    // has to live until it fires.
    QPointer<QTcpSocket> socket = _socket;
    const QByteArray bytes = serializeAnswer(answer);
    // The socket is the timer's context: a connection closed meanwhile
    // simply drops the answer.
    QTimer::singleShot(std::max(0, delayMs), socket.data(), [socket, bytes] {
        // Checked again because the client may have hung up during the delay.
        if (!socket || socket->state() != QAbstractSocket::ConnectedState) return;
        socket->write(bytes);
        // Qt sends the bytes still waiting before it closes, so the answer is not cut off.
        socket->disconnectFromHost();
    });
}

LocalHttpServer::LocalHttpServer(Handler handler, QObject* parent)
    : QAbstractHttpServer(parent), _handler(std::move(handler)) {}

bool LocalHttpServer::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) {
    // WebSocket upgrades belong to the base class, which hands the socket
    // over (or closes it): writing an HTTP answer here would corrupt it.
    if (request.value("upgrade").compare("websocket", Qt::CaseInsensitive) == 0) return true;
    HttpRequest copy;
    copy.method = methodName(request.method());
    copy.url = request.url();
    copy.headers = request.headers();
    copy.body = request.body();
    copy.peer = request.remoteAddress();
    _handler(std::move(copy), ReplyHandle(socket));
    // True tells the base class that the request is taken; false would lead to missingHandler.
    return true;
}

void LocalHttpServer::missingHandler(const QHttpServerRequest&, QTcpSocket* socket) {
    ReplyHandle(socket).send(HttpAnswer::restError(404, "Not found"));
}

}  // namespace local_service
