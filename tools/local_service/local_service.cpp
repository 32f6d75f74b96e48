/*
 * Runs three loopback listeners: the main HTTP server, a control server and a probe port that
 * accepts and closes connections. A main request is numbered, logged and matched against the armed
 * failures, then answered by the failure, by the JSON-RPC endpoint at exactly its path, or by the
 * first fitting REST route. WebSocket upgrades bypass that path: a signal from the main server
 * leads to acceptSockets, which logs them and gives them to the EventHub. Endpoints and routes are
 * registered in the constructor, before listen opens the ports.
 */
#include "local_service.h"

#include <QTimer>

#include <cstdio>

#include "endpoints.h"

namespace local_service {

LocalService::LocalService(DemoData data, bool quiet, QObject* parent)
    : QObject(parent), _data(std::move(data)), _quiet(quiet) {
    _main = new LocalHttpServer(
        [this](HttpRequest request, ReplyHandle reply) { onRequest(std::move(request), reply); }, this);
    _control = new LocalHttpServer(
        [this](HttpRequest request, ReplyHandle reply) { onControlRequest(std::move(request), reply); },
        this);
    _probe = new QTcpServer(this);
    _events = new EventHub(
        endpoints::wsNotify, endpoints::wsChat,
        [this](EventChannel channel, const std::string& id) {
            // Chat ids are looked up as text, while a notify id must be a whole decimal number
            // naming a known project: "12x" fails the conversion and is unknown.
            if (channel == EventChannel::chat) return _data.knowsTarnId(id);
            bool ok = false;
            const qint64 projectId = QString::fromStdString(id).toLongLong(&ok);
            return ok && _data.project(projectId) != nullptr;
        },
        this);
    _refuseTimer = new QTimer(this);
    _refuseTimer->setSingleShot(true);
    // Ends the pause begun by refuseSocketsFor.
    connect(_refuseTimer, &QTimer::timeout, this, [this] { setSocketsAccepted(true); });
    setSocketsAccepted(true);

    // Every endpoint of the env file that speaks JSON-RPC exists from the
    // start, so a method not built yet is answered "Method not found".
    for (const QString& path : {endpoints::softdesk, endpoints::reports, endpoints::apiV3,
                                endpoints::platform, endpoints::analytics, endpoints::tarn}) {
        rpc(path);
    }
    // The order of registration counts, since answerRest uses the first route that fits both path
    // and method.
    registerSoftdeskMethods(*this);
    registerCallDataRoutes(*this);
    registerOAuthAndPages(*this);
    registerContactsRoutes(*this);
    registerMessengerMethods(*this);

    connect(_probe, &QTcpServer::newConnection, this, [this] {
        // The reachability probe only needs the connection to be accepted.
        while (QTcpSocket* socket = _probe->nextPendingConnection()) {
            // Connected before the disconnect below, which may emit the signal at once; the socket
            // deletes itself when it closes.
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            socket->disconnectFromHost();
        }
    });
}

LocalService::~LocalService() = default;

bool LocalService::listen(quint16 port, quint16 controlPort, quint16 probePort, QString* error) {
    const QHostAddress loopback(QHostAddress::LocalHost);
    // The server returns the port it really listens on, or 0 on failure. A requested port of 0
    // lets the system choose, so the stored value can differ from the argument. error must point
    // to a string, as it is written without a check.
    _port = _main->listen(loopback, port);
    if (_port == 0) {
        *error = QStringLiteral("cannot listen on 127.0.0.1:%1").arg(port);
        return false;
    }
    _controlPort = _control->listen(loopback, controlPort);
    if (_controlPort == 0) {
        *error = QStringLiteral("cannot listen on 127.0.0.1:%1 (control port)").arg(controlPort);
        return false;
    }
    if (!_probe->listen(loopback, probePort)) {
        *error = QStringLiteral("cannot listen on 127.0.0.1:%1 (probe port): %2")
                     .arg(probePort)
                     .arg(_probe->errorString());
        return false;
    }
    _probePort = _probe->serverPort();
    return true;
}

void LocalService::addRoute(const QByteArray& method, const QString& path, RestHandler handler) {
    _routes.push_back({method, path, std::move(handler)});
}

void LocalService::logLine(const QString& text) const {
    if (_quiet) return;
    std::fprintf(stderr, "local_service: %s\n", qPrintable(text));
    std::fflush(stderr);
}

void LocalService::onRequest(HttpRequest request, ReplyHandle reply) {
    // HTTP requests and WebSocket handshakes share this counter, so the log has one order across
    // both.
    request.seq = ++_seq;
    const QString path = request.path();
    const auto endpoint = _rpcEndpoints.find(path);
    const bool isRpc = endpoint != _rpcEndpoints.end();

    std::optional<Json> body;
    bool parsed = false;
    // A parse failure is only remembered here, so that the request is still logged and can still
    // meet an armed failure; answerRpc reports it later.
    if (isRpc && request.method == "POST") {
        try {
            body = Json::parse(request.body.begin(), request.body.end());
            parsed = true;
        } catch (const std::exception&) {
        }
    }
    std::string rpcMethod;
    // A batch is an array, so its name stays empty: a failure armed by method does not match it,
    // but one armed by path alone does.
    if (body && body->is_object() && body->contains("method") && body->at("method").is_string()) {
        rpcMethod = body->at("method").get<std::string>();
    }
    // Logged before any failure is applied, so calls that get no answer are recorded too.
    _log.add({request.seq, "http", request.method, path, request.url.query(QUrl::FullyEncoded), rpcMethod,
              request.headers, request.body, QDateTime::currentDateTime()});

    // Only the path is logged: queries and bodies may carry keys and hashes.
    const QString what = QString::fromLatin1(request.method) + ' ' + path +
                         (rpcMethod.empty() ? QString() : ' ' + QString::fromStdString(rpcMethod));
    // Uses up one count of the failure, so it must run just once per request.
    const std::optional<Failure> failure = _failures.take(rpcMethod, path);
    // Takes precedence over the failure's other settings. Nothing is sent and the connection is
    // left open, so the client runs into its own timeout.
    if (failure && failure->neverAnswer) {
        logLine(what + QStringLiteral(" -> no answer (test control)"));
        return;
    }
    HttpAnswer answer;
    try {
        // A failure with only a delay does not enter here: with delayMs 500 the request gets its
        // normal answer, 500 ms later.
        if (failure && (failure->httpStatus || failure->rpcError || failure->result)) {
            answer = answerFailure(*failure, isRpc ? &endpoint->second : nullptr, body);
        } else if (isRpc) {
            answer = answerRpc(endpoint->second, request, body, parsed);
        } else {
            answer = answerRest(request);
        }
    } catch (const HttpError& refusal) {
        // HttpError is a plain struct and not a std::exception, so it needs its own handler to
        // keep its status.
        answer = refusal.answer;
    } catch (const std::exception&) {
        answer = HttpAnswer::restError(500, "Internal error");
    }
    const int delayMs = failure ? failure->delayMs : 0;
    logLine(what + QStringLiteral(" -> %1").arg(answer.status) +
            (delayMs ? QStringLiteral(" after %1 ms").arg(delayMs) : QString()));
    reply.send(answer, delayMs);
}

HttpAnswer LocalService::answerFailure(const Failure& failure, const RpcEndpoint* endpoint,
                                       const std::optional<Json>& body) {
    // The caller's id is echoed so that the client can match the injected answer to its call. It
    // is null for a batch, a REST call or an unreadable body.
    const Json id = body ? RpcEndpoint::idOf(*body) : Json();
    if (failure.httpStatus) {
        // The answer is built in layers: a general error body, replaced by the RPC error or else
        // the result when given.
        HttpAnswer answer = HttpAnswer::restError(*failure.httpStatus, "Injected failure");
        if (failure.rpcError) {
            answer = HttpAnswer::json(
                *failure.httpStatus, RpcEndpoint::error(id, failure.rpcError->code, failure.rpcError->message,
                                                        failure.rpcError->data));
        } else if (failure.result) {
            answer = HttpAnswer::json(*failure.httpStatus,
                                      endpoint ? RpcEndpoint::result(id, *failure.result) : *failure.result);
        }
        // An explicit body overrides whatever was built above. Unless it came as text, the JSON
        // Content-Type stays.
        if (failure.body) {
            answer.body = *failure.body;
            if (failure.bodyIsText)
                answer.headers = {
                    qMakePair(QByteArray("Content-Type"), QByteArray("text/plain; charset=utf-8"))};
        }
        return answer;
    }
    if (failure.rpcError) {
        return HttpAnswer::json(200, RpcEndpoint::error(id, failure.rpcError->code, failure.rpcError->message,
                                                        failure.rpcError->data));
    }
    // The result is surely set here, because onRequest calls this method only with a status, an
    // RPC error or a result. Without an endpoint it is sent bare, as a REST body.
    return HttpAnswer::json(200, endpoint ? RpcEndpoint::result(id, *failure.result) : *failure.result);
}

HttpAnswer LocalService::answerRpc(const RpcEndpoint& endpoint, const HttpRequest& request,
                                   const std::optional<Json>& body, bool parsed) {
    if (request.method != "POST") return HttpAnswer::restError(405, "Use POST for JSON-RPC");
    // JSON-RPC reports its errors in the body, so the HTTP status stays 200; the id is null
    // because none could be read.
    if (!parsed || !body)
        return HttpAnswer::json(200, RpcEndpoint::error(Json(), rpc_code::parseError, "Parse error"));
    if (body->is_array()) {
        if (body->empty())
            return HttpAnswer::json(200,
                                    RpcEndpoint::error(Json(), rpc_code::invalidRequest, "Invalid Request"));
        Json responses = Json::array();
        for (const Json& call : *body) {
            // Notifications add nothing to the list: three calls with one notification among them
            // give two responses, and a batch of notifications alone ends as 204.
            if (auto response = endpoint.call(call, request)) responses.push_back(std::move(*response));
        }
        if (responses.empty()) return HttpAnswer::noContent();
        return HttpAnswer::json(200, responses);
    }
    std::optional<Json> response = endpoint.call(*body, request);
    if (!response) return HttpAnswer::noContent();
    return HttpAnswer::json(200, *response);
}

HttpAnswer LocalService::answerRest(const HttpRequest& request) {
    const QString path = request.path();
    bool pathKnown = false;
    for (const Route& route : _routes) {
        QString rest;
        // A route path ending in a slash is a prefix, and the handler gets what follows: "/items/"
        // with "/items/42" gives rest "42". The lone "/" is excluded, as it would fit every path;
        // it and the other routes need an exact match and give an empty rest.
        if (route.path.endsWith(QLatin1Char('/')) && route.path.size() > 1) {
            if (!path.startsWith(route.path)) continue;
            rest = path.mid(route.path.size());
        } else if (path != route.path) {
            continue;
        }
        pathKnown = true;
        // The search goes on, as the same path may be registered again for another method.
        // pathKnown then turns a final miss into 405 instead of 404.
        if (route.method != request.method) continue;
        return route.handler(request, rest);
    }
    if (pathKnown) return HttpAnswer::restError(405, "Method not allowed");
    return HttpAnswer::restError(404, "Not found");
}

void LocalService::setSocketsAccepted(bool accepted) {
    // The HTTP server closes an upgrade request when nobody listens for new
    // sockets: that is how the service refuses them for a while.
    if (accepted && !_socketConnection) {
        // The stored connection also serves as the state, so accepting twice does not connect
        // twice and run acceptSockets two times per signal.
        _socketConnection =
            connect(_main, &QAbstractHttpServer::newWebSocketConnection, this, &LocalService::acceptSockets);
    } else if (!accepted && _socketConnection) {
        disconnect(_socketConnection);
        _socketConnection = {};
    }
}

void LocalService::refuseSocketsFor(int ms) {
    if (ms <= 0) return;
    setSocketsAccepted(false);
    // Starting a running timer restarts it, so a new call replaces the time left: 1000 ms asked
    // for during a 5000 ms pause ends it 1000 ms from now. Sockets already attached are not
    // touched.
    _refuseTimer->start(ms);
}

void LocalService::acceptSockets() {
    // Drains the whole queue, as several sockets may be waiting by the time the slot runs.
    while (_main->hasPendingWebSocketConnections()) {
        std::unique_ptr<QWebSocket> socket = _main->nextPendingWebSocketConnection();
        if (!socket) break;
        HeaderList headers;
        const QNetworkRequest handshake = socket->request();
        for (const QByteArray& name : handshake.rawHeaderList())
            headers.append({name, handshake.rawHeader(name)});
        const QUrl url = socket->requestUrl();
        // Logged before attach, which takes ownership of the socket and may close it for an
        // unknown id; the handshake is recorded either way.
        _log.add({++_seq, "websocket", "GET", url.path(), url.query(QUrl::FullyEncoded), std::string(),
                  headers, QByteArray(), QDateTime::currentDateTime()});
        _events->attach(std::move(socket));
    }
}

}  // namespace local_service
