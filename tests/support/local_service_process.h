#pragma once

// Starts the local service (tools/local_service) as a child process for a
// test, reads the ports it chose and calls its test controls. Header-only,
// no Q_OBJECT, so any test can include it.
//
//   LocalServiceProcess service;
//   QVERIFY2(service.start(), qPrintable(service.errorString()));  // ports 0: free ones
//   QUrl api = service.url("/api/softdesk");                       // every env path works
//   service.failNext({{"method", "getClientIP"}, {"httpStatus", 500}});
//   service.pushEvent("notify", "1001", {{"eventid", "call"}, {"text", {...}}});
//   auto sent = service.requests("getClientIP");                  // recorded bytes
//
// The executable is $SOFTDESK_LOCAL_SERVICE, else
// $SOFTDESK_BINARY_DIR/tools/local_service/softdesk_local_service (softdesk_test
// sets SOFTDESK_BINARY_DIR). A test target must depend on softdesk_local_service.

#include <QByteArray>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

#include <nlohmann/json.hpp>

#include "support/sanitized_run.h"

#include <memory>
#include <utility>

// Ports of 0 let the service pick free ones.
struct LocalServicePorts {
    quint16 port = 0;
    quint16 controlPort = 0;
    quint16 probePort = 0;
};

class LocalServiceProcess {
public:
    using Json = nlohmann::ordered_json;
    using Headers = QList<QPair<QByteArray, QByteArray>>;
    using Ports = LocalServicePorts;

    struct Reply {
        int status = 0;  // 0: no answer (time-out or connection error)
        QByteArray body;
        QList<QNetworkReply::RawHeaderPair> headers;
        QNetworkReply::NetworkError error = QNetworkReply::NoError;
        qint64 elapsedMs = 0;

        bool ok() const { return status >= 200 && status < 300; }
        Json json() const { return Json::parse(body.begin(), body.end(), nullptr, false); }
        QByteArray header(const QByteArray& name) const {
            for (const auto& [key, value] : headers) {
                if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
            }
            return {};
        }
    };

    LocalServiceProcess() = default;
    LocalServiceProcess(const LocalServiceProcess&) = delete;
    LocalServiceProcess& operator=(const LocalServiceProcess&) = delete;
    ~LocalServiceProcess() { stop(); }

    static QString executable() {
        const QString given = qEnvironmentVariable("SOFTDESK_LOCAL_SERVICE");
        if (!given.isEmpty()) return given;
        return qEnvironmentVariable("SOFTDESK_BINARY_DIR") +
               QStringLiteral("/tools/local_service/softdesk_local_service");
    }

    // Starts the service and waits for its "listening ..." line. Ports of 0
    // (the default) let it pick free ones, so tests run in parallel. A
    // sanitizer run gets longer (see sanitized_run.h).
    bool start(Ports ports = {}, const QStringList& extraArguments = {}, int timeoutMs = 10000) {
        timeoutMs = sanitizedWait(timeoutMs);
        stop();
        _error.clear();
        const QString program = executable();
        if (!QFileInfo(program).isExecutable()) {
            _error = QStringLiteral("local service not built: ") + program;
            return false;
        }
        _process = std::make_unique<QProcess>();
        // The service's log lines go to the test's output.
        _process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QStringList arguments{QStringLiteral("--port"),         QString::number(ports.port),
                              QStringLiteral("--control-port"), QString::number(ports.controlPort),
                              QStringLiteral("--probe-port"),   QString::number(ports.probePort)};
        arguments += extraArguments;
        _process->start(program, arguments);
        if (!_process->waitForStarted(timeoutMs)) {
            _error = QStringLiteral("cannot start the local service: ") + _process->errorString();
            return false;
        }
        static const QRegularExpression ready(
            QStringLiteral("^listening port=(\\d+) control-port=(\\d+) probe-port=(\\d+)\\s*$"));
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < timeoutMs) {
            while (_process->canReadLine()) {
                const QString line = QString::fromUtf8(_process->readLine());
                const auto match = ready.match(line);
                if (!match.hasMatch()) continue;
                _ports = {quint16(match.captured(1).toUInt()), quint16(match.captured(2).toUInt()),
                          quint16(match.captured(3).toUInt())};
                return true;
            }
            if (_process->state() != QProcess::Running) {
                _error = QStringLiteral("the local service ended at start, exit code %1")
                             .arg(_process->exitCode());
                return false;
            }
            _process->waitForReadyRead(100);
        }
        _error = QStringLiteral("the local service printed no ports in time");
        return false;
    }

    // SIGTERM, then waits; true when it ended by itself with exit code 0
    // (a sanitized service checks for leaks on its way out).
    bool stop(int timeoutMs = 5000) {
        timeoutMs = sanitizedWait(timeoutMs);
        if (!_process) return false;
        bool clean = false;
        if (_process->state() != QProcess::NotRunning) {
            _process->terminate();
            if (_process->waitForFinished(timeoutMs)) {
                clean = _process->exitStatus() == QProcess::NormalExit && _process->exitCode() == 0;
            } else {
                _process->kill();
                _process->waitForFinished(timeoutMs);
            }
        }
        _process.reset();
        _ports = {};
        return clean;
    }

    bool isRunning() const { return _process && _process->state() == QProcess::Running; }
    QProcess* process() const { return _process.get(); }
    QString errorString() const { return _error; }
    quint16 port() const { return _ports.port; }
    quint16 controlPort() const { return _ports.controlPort; }
    quint16 probePort() const { return _ports.probePort; }

    QUrl baseUrl() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port())); }
    // path may carry a query: url("/api/calls/calls/list?from=...").
    QUrl url(const QString& path) const { return QUrl(baseUrl().toString() + path); }
    QUrl wsUrl(const QString& path) const {
        return QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(port()) + path);
    }
    QUrl controlUrl(const QString& path) const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(controlPort()) + path);
    }

    // Blocking HTTP call in a local event loop.
    Reply send(const QByteArray& verb, const QUrl& url, const QByteArray& body = {},
               const Headers& headers = {}, int timeoutMs = 10000) const {
        if (!_network) _network = std::make_unique<QNetworkAccessManager>();
        QNetworkRequest request(url);
        for (const auto& [name, value] : headers)
            request.setRawHeader(name, value);
        if (!body.isEmpty() && !request.hasRawHeader("Content-Type")) {
            request.setHeader(QNetworkRequest::ContentTypeHeader,
                              QByteArrayLiteral("application/json; charset=UTF-8"));
        }
        QElapsedTimer clock;
        clock.start();
        QNetworkReply* reply = _network->sendCustomRequest(request, verb, body);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        loop.exec();
        Reply out;
        out.elapsedMs = clock.elapsed();
        if (!reply->isFinished()) {
            reply->abort();
            out.error = QNetworkReply::TimeoutError;
        } else {
            out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            out.body = reply->readAll();
            out.headers = reply->rawHeaderPairs();
            out.error = reply->error();
        }
        reply->deleteLater();
        return out;
    }

    Reply post(const QString& path, const QByteArray& body, const Headers& headers = {},
               int timeoutMs = 10000) const {
        return send("POST", url(path), body, headers, timeoutMs);
    }
    Reply get(const QString& path, const Headers& headers = {}, int timeoutMs = 10000) const {
        return send("GET", url(path), {}, headers, timeoutMs);
    }
    // The app's envelope: {"id":"1","jsonrpc":"2.0","method":...,"params":...}.
    static QByteArray envelope(const QString& method, const Json& params = Json::object()) {
        const Json call{
            {"id", "1"}, {"jsonrpc", "2.0"}, {"method", method.toStdString()}, {"params", params}};
        return QByteArray::fromStdString(call.dump());
    }
    Reply rpc(const QString& path, const QString& method, const Json& params = Json::object(),
              const Headers& headers = {}, int timeoutMs = 10000) const {
        return post(path, envelope(method, params), headers, timeoutMs);
    }

    // The test controls (see tools/local_service/README.md).
    Reply control(const QByteArray& verb, const QString& path, const Json& body = nullptr,
                  int timeoutMs = 5000) const {
        return send(verb, controlUrl(path),
                    body.is_null() ? QByteArray() : QByteArray::fromStdString(body.dump()), {}, timeoutMs);
    }
    // Delivered socket count, or -1 when the control failed.
    int pushEvent(const QString& channel, const QString& id, const Json& message) const {
        const Reply reply =
            control("POST", QStringLiteral("/control/events"),
                    Json{{"channel", channel.toStdString()}, {"id", id.toStdString()}, {"message", message}});
        return reply.ok() ? reply.json().value("delivered", -1) : -1;
    }
    int pushRawEvent(const QString& channel, const QString& id, const QString& text) const {
        const Reply reply = control(
            "POST", QStringLiteral("/control/events"),
            Json{{"channel", channel.toStdString()}, {"id", id.toStdString()}, {"raw", text.toStdString()}});
        return reply.ok() ? reply.json().value("delivered", -1) : -1;
    }
    // {"method": name} or {"path": p}, plus "httpStatus" (and "body"),
    // "rpcError" {"code","message"}, "result", "timeout": true, "delayMs", "times".
    bool failNext(const Json& instruction) const {
        return control("POST", QStringLiteral("/control/fail"), instruction).ok();
    }
    // Closes every event socket from the server side and refuses new ones
    // for refuseMs. Gives the number closed, -1 on failure.
    int dropSockets(int refuseMs = 0, bool abort = false) const {
        const Reply reply = control("POST", QStringLiteral("/control/sockets/drop"),
                                    Json{{"refuseMs", refuseMs}, {"abort", abort}});
        return reply.ok() ? reply.json().value("dropped", -1) : -1;
    }
    Json sockets() const {
        const Reply reply = control("GET", QStringLiteral("/control/sockets"));
        return reply.ok() ? reply.json().value("sockets", Json::array()) : Json::array();
    }
    // Waits until the service holds `count` open event sockets.
    bool waitForSockets(std::size_t count, int timeoutMs = 5000) const {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < timeoutMs) {
            if (sockets().size() == count) return true;
            QEventLoop loop;
            QTimer::singleShot(20, &loop, &QEventLoop::quit);
            loop.exec();
        }
        return false;
    }
    // The recorded requests of the main port, oldest first, optionally only
    // one JSON-RPC method or one path. "bodyBase64" holds the exact bytes.
    Json requests(const QString& rpcMethod = {}, const QString& path = {}) const {
        QUrlQuery query;
        if (!rpcMethod.isEmpty()) query.addQueryItem(QStringLiteral("rpcMethod"), rpcMethod);
        if (!path.isEmpty()) query.addQueryItem(QStringLiteral("path"), path);
        QUrl target = controlUrl(QStringLiteral("/control/requests"));
        target.setQuery(query);
        const Reply reply = send("GET", target);
        return reply.ok() ? reply.json().value("requests", Json::array()) : Json::array();
    }
    static QByteArray bodyOf(const Json& recorded) {
        return QByteArray::fromBase64(QByteArray::fromStdString(recorded.value("bodyBase64", std::string())));
    }
    // Forgets recorded requests, armed failures, uploaded settings, issued
    // sign-in codes and power-dialer progress; accepts sockets again.
    bool reset() const { return control("POST", QStringLiteral("/control/reset"), Json::object()).ok(); }

private:
    std::unique_ptr<QProcess> _process;
    mutable std::unique_ptr<QNetworkAccessManager> _network;
    Ports _ports;
    QString _error;
};
