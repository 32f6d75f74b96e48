/*
 * Carries out HTTP exchanges and turns each outcome into an ApiResponse or, through rpc(), into an
 * exception. The verbs and rpc() meet in send(), which waits out a back-off after recent failures,
 * lets start() issue the request, watches it with two timers and a size limit, and gives the
 * finished reply to decodeReply(). Between requests a client keeps its default headers and a
 * failure counter that sets the length of the next back-off. The session owner is one string for
 * the whole process, compared when a client sets headers or starts a request. After every
 * suspension send() must consult the shared alive flag before it touches the client.
 */
#include "api/api_client.h"

#include "base/app_debug.h"
#include "base/app_logs.h"
#include "base/app_version.h"
#include "base/service_availability.h"
#include "services/log_mask.h"

#include <QCoroNetworkReply>
#include <QCoroTimer>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRandomGenerator>
#include <QTimer>

#include <stdexcept>

namespace softdesk {

namespace {

// Indexed by the numeric value of ApiClient::Verb, so the names must stay in the order post, put,
// get, del. The result is used in log tags.
QString verbName(int verb) {
    static const char* names[] = {"post", "put", "get", "delete"};
    return names[verb];
}

// Decides more than the wording of an error: noteAvailabilityOf() counts connectionError,
// receiveTimeout and unknown as a service that is down, but not cancel or badCertificate. Moving a
// code to another kind therefore changes what is reported about the service.
HttpFailureKind kindOf(QNetworkReply::NetworkError error) {
    switch (error) {
    case QNetworkReply::SslHandshakeFailedError: return HttpFailureKind::badCertificate;
    case QNetworkReply::OperationCanceledError: return HttpFailureKind::cancel;
    case QNetworkReply::TimeoutError: return HttpFailureKind::receiveTimeout;
    // The host answered, the service on it did not: the service is down,
    // not the internet.
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError: return HttpFailureKind::unknown;
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::BackgroundRequestNotAllowedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
    case QNetworkReply::UnknownProxyError: return HttpFailureKind::connectionError;
    default: return HttpFailureKind::unknown;
    }
}

// Matches by substring, so "application/json; charset=UTF-8" and "application/problem+json" both
// count as JSON.
bool isJsonContentType(const QString& contentType) {
    return contentType.contains("json", Qt::CaseInsensitive);
}

// What the HTTP client made of the exchange; throws its failure.
Json decodeReply(QNetworkReply* reply, const QString& url, const QString& maskedUrl, bool connectTimedOut,
                 bool receiveTimedOut, bool tooLarge) {
    // The limit and the two time-outs all end the request with abort(), which Qt reports as a
    // cancelled operation. The flags must be looked at before reply->error(), or each of them
    // would come out as HttpFailureKind::cancel.
    if (tooLarge) {
        throw ModelError("the answer is larger than " + std::to_string(ApiClient::kMaxAnswerSize) +
                         " bytes: " + maskedUrl.toStdString());
    }
    // The attribute is invalid when no status line arrived, which is kept apart from a real status
    // as nullopt.
    const QVariant statusAttr = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const std::optional<int> status =
        statusAttr.isValid() ? std::optional<int>(statusAttr.toInt()) : std::nullopt;
    // Qt's texts name the URL; keep its secrets out of the log.
    const QString errorText = reply->errorString().replace(url, maskedUrl);
    if (connectTimedOut)
        throw HttpFailure(HttpFailureKind::connectionTimeout, "connection timed out: " + maskedUrl);
    if (receiveTimedOut)
        throw HttpFailure(HttpFailureKind::receiveTimeout, "receive timed out: " + maskedUrl);
    // Must come before the reply->error() check, because Qt also reports HTTP statuses such as 404
    // as network errors. Through kindOf() a 404 would become unknown and mark the service as down;
    // here it stays a badResponse with its status.
    if (status && (*status < 200 || *status > 299)) {
        throw HttpFailure(HttpFailureKind::badResponse,
                          "HTTP status " + QString::number(*status) + ": " + maskedUrl, status);
    }
    if (reply->error() != QNetworkReply::NoError)
        throw HttpFailure(kindOf(reply->error()), errorText, status);
    if (!status) throw HttpFailure(HttpFailureKind::badResponse, "an answer without status: " + maskedUrl);
    const QByteArray body = reply->readAll();
    // Checks the body actually read, whatever the progress signal in send() reported on the way. A
    // body of exactly kMaxAnswerSize bytes is still accepted.
    if (body.size() > ApiClient::kMaxAnswerSize) {
        throw ModelError("the answer is larger than " + std::to_string(ApiClient::kMaxAnswerSize) +
                         " bytes: " + maskedUrl.toStdString());
    }
    if (isJsonContentType(reply->header(QNetworkRequest::ContentTypeHeader).toString())) {
        // An empty JSON answer becomes a null value. For get and del that is a success; for post
        // and put inspectErrorMember() then rejects it, since null is not an object.
        if (body.trimmed().isEmpty()) return nullptr;
        // Refused before parsing: the value could not be copied or logged.
        if (json::nestsDeeperThan(body.constData(), body.constData() + body.size()))
            throw ModelError("the answer nests deeper than " + std::to_string(json::kMaxDepth) +
                             " levels: " + maskedUrl.toStdString());
        return Json::parse(body.constData(), body.constData() + body.size());
    }
    // An answer of another content type is handed on unparsed, as one JSON string.
    return Json(body.toStdString());
}

// A failed exchange that got no answer, or a gateway's or the service's own
// "unavailable", tells that the service is down; any other answer, that it
// answers.
void noteAvailabilityOf(const QString& url, std::exception_ptr failure) {
    // Rethrowing is the way to learn the type held by an exception_ptr; nothing leaves this
    // function with the failure.
    try {
        std::rethrow_exception(failure);
    } catch (const HttpFailure& f) {
        // Zero stands for "no status". A cancelled request or a rejected certificate without a
        // status reports nothing either way, while a 404 reports that the service answered.
        const int status = f.statusCode().value_or(0);
        // The kind counts even when a status is known: a connection closed halfway through a 200
        // answer is of kind unknown and so reports the service as unavailable.
        const bool unavailable =
            f.kind() == HttpFailureKind::connectionTimeout || f.kind() == HttpFailureKind::sendTimeout ||
            f.kind() == HttpFailureKind::receiveTimeout || f.kind() == HttpFailureKind::connectionError ||
            f.kind() == HttpFailureKind::unknown ||
            (f.kind() == HttpFailureKind::badResponse && (status == 502 || status == 503 || status == 504));
        if (unavailable) {
            serviceAvailability().reportUnavailable(QUrl(url));
        } else if (status > 0) {
            serviceAvailability().reportAnswered(QUrl(url));
        }
    } catch (...) {
        // An answer that could not be read: the service did answer.
        serviceAvailability().reportAnswered(QUrl(url));
    }
}

ApiClient::Headers apiClientBuiltInHeaders() {
    return {qMakePair(QString("user-agent"), appVersion().httpUserAgent()),
            qMakePair(QString("Content-Type"), QString("application/json; charset=UTF-8"))};
}

// One string shared by all clients of the process. Each client keeps a copy in _headersOwner and
// compares the two, so no list of clients is needed when the owner changes.
QString& apiSessionOwner() {
    static QString owner;
    return owner;
}

}  // namespace

ApiClient::ApiClient(QObject* parent)
    : QObject(parent), _network(new QNetworkAccessManager(this)), _headersOwner(apiSessionOwner()) {
    _headers = apiClientBuiltInHeaders();
    // Redirects are followed except from https to http, so a redirected request does not fall back
    // to an unencrypted connection.
    _network->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    const auto proxy = appDebug().debugMode() ? appDebug().debugProxy() : std::nullopt;
    // The text is split at the last colon: "localhost:8888" gives host "localhost" and port 8888.
    // With no colon, or with nothing before it, ok stays false and the client goes on without this
    // proxy.
    if (proxy && !proxy->isEmpty()) {
        // "host:port"; the certificates are verified as for any connection.
        const int colon = proxy->lastIndexOf(':');
        bool ok = false;
        const int port = colon > 0 ? proxy->mid(colon + 1).toInt(&ok) : 0;
        if (ok && port > 0 && port < 65536) {
            _network->setProxy(
                QNetworkProxy(QNetworkProxy::HttpProxy, proxy->left(colon), static_cast<quint16>(port)));
        } else {
            log.w("ApiClient: DEBUG_PROXY is not host:port, ignored");
        }
    }
    // bounded() excludes its upper end, hence hi + 1 to make hi itself possible.
    _random = [](int lo, int hi) {
        return static_cast<int>(QRandomGenerator::system()->bounded(lo, hi + 1));
    };
    _sleep = [](std::chrono::milliseconds wait) -> QCoro::Task<> {
        auto sleepForTask = QCoro::sleepFor(wait);
        co_await std::move(sleepForTask);
    };
}

ApiClient::~ApiClient() {
    *_alive = false;
    // Ends the requests in flight so their coroutines resume (and stop) now.
    const auto replies = _network->findChildren<QNetworkReply*>();
    // abort() finishes a reply at once, so a waiting send() can resume inside this loop. The flag
    // has to be cleared before it, or that coroutine would carry on as if the client were still
    // usable.
    for (QNetworkReply* reply : replies)
        reply->abort();
}

void ApiClient::setSessionOwner(const QString& owner) { apiSessionOwner() = owner; }

// Works lazily: a change of owner takes effect on this client at its next setHeaders() or start().
// Until then headers() still returns the old list.
void ApiClient::dropHeadersOfAnotherOwner() {
    if (_headersOwner == apiSessionOwner()) return;
    // Keys and tokens of an earlier user or project must never travel on.
    _headers = apiClientBuiltInHeaders();
    _headersOwner = apiSessionOwner();
}

// Names are compared without regard to case, so "content-type" replaces the built-in
// "Content-Type" instead of adding a second entry.
void ApiClient::setHeaders(const Headers& headers) {
    // Has to precede the loop. Otherwise the new headers would be stored under the old owner, and
    // the next start() would throw them away together with the old ones.
    dropHeadersOfAnotherOwner();
    for (const auto& [name, value] : headers) {
        bool replaced = false;
        for (auto& existing : _headers) {
            if (existing.first.compare(name, Qt::CaseInsensitive) == 0) {
                existing.second = value;
                replaced = true;
            }
        }
        if (!replaced) _headers.append(qMakePair(name, value));
    }
}

// The values are read when a request sets up its timers, so a request already on its way keeps its
// earlier limits.
void ApiClient::setTimeouts(std::chrono::milliseconds connect, std::chrono::milliseconds receive) {
    _connectTimeout = connect;
    _receiveTimeout = receive;
}

// An empty function leaves the current one in place, so either argument can be replaced alone.
void ApiClient::setBackoff(RandomInt random, Sleep sleep) {
    if (random) _random = std::move(random);
    if (sleep) _sleep = std::move(sleep);
}

Json ApiClient::envelope(const QString& method, const Json& params) {
    Json envelope = Json::object();
    envelope["id"] = "1";
    envelope["jsonrpc"] = "2.0";
    envelope["method"] = method.toStdString();
    // A null params is sent as an empty object, so the member is present in every envelope.
    envelope["params"] = params.is_null() ? Json::object() : params;
    return envelope;
}

// For 65040 ms the seconds are 65 % 60 = 5 and the rest is 40, which gives "5.40"; the full minute
// is dropped.
QString ApiClient::elapsedText(std::chrono::milliseconds elapsed) {
    const long long ms = elapsed.count();
    return QString::number((ms / 1000) % 60) + "." + QString::number(ms % 1000);
}

QCoro::Task<ApiResponse> ApiClient::post(QString url, Json data) {
    return send(Verb::post, std::move(url), std::move(data));
}
QCoro::Task<ApiResponse> ApiClient::put(QString url, Json data) {
    return send(Verb::put, std::move(url), std::move(data));
}
QCoro::Task<ApiResponse> ApiClient::get(QString url) { return send(Verb::get, std::move(url), std::nullopt); }
QCoro::Task<ApiResponse> ApiClient::del(QString url) { return send(Verb::del, std::move(url), std::nullopt); }

QNetworkReply* ApiClient::start(Verb verb, const QString& url, const std::optional<Json>& data,
                                const Headers& requestHeaders) {
    // Runs after any back-off wait in send(), so an owner who changed during that wait is noticed
    // before the headers are attached.
    dropHeadersOfAnotherOwner();
    QNetworkRequest request{QUrl(url)};
    for (const auto& [name, value] : _headers)
        request.setRawHeader(name.toUtf8(), value.toUtf8());
    // setRawHeader() overwrites a header of the same name, so setting these last lets a request
    // header win over the default one.
    for (const auto& [name, value] : requestHeaders)
        request.setRawHeader(name.toUtf8(), value.toUtf8());
    const QByteArray body = data ? QByteArray::fromStdString(data->dump()) : QByteArray();
    switch (verb) {
    case Verb::post: return _network->post(request, body);
    case Verb::put: return _network->put(request, body);
    case Verb::get: return _network->get(request);
    case Verb::del: return _network->deleteResource(request);
    }
    return nullptr;
}

// Throws only when the answer has the wrong shape. A well-formed "error" is just logged here and
// the body passes on unchanged; acting on it is left to rpc() or to the caller of the verb.
void ApiClient::inspectErrorMember(const QString& tag, const Json& body) const {
    if (!body.is_object()) throw std::runtime_error("ApiClient: the answer is not a JSON object");
    const auto it = body.find("error");
    // "error": null is a JSON-RPC success.
    if (it == body.end() || it->is_null()) return;
    if (!it->is_object()) throw std::runtime_error("ApiClient: the answer's \"error\" is not an object");
    const auto code = it->find("code");
    // These two codes only lower the log level. rpc() still throws ErrorResponse for them if the
    // error carries a text message.
    const bool ignored =
        code != it->end() && code->is_number() && (*code == Json(32404) || *code == Json(-32000));
    if (ignored) {
        log.d(tag + " error ignored: " + QString::fromStdString(maskSecrets(*it).dump()));
        return;
    }
    const auto message = it->find("message");
    const QString text = message == it->end()   ? QString("null")
                         : message->is_string() ? QString::fromStdString(message->get<std::string>())
                                                : QString::fromStdString(message->dump());
    log.w(tag + " error: " + text);
}

// The parameters are taken by value because the coroutine outlives the call that started it;
// references could dangle after the first suspension.
QCoro::Task<ApiResponse> ApiClient::send(Verb verb, QString url, std::optional<Json> data,
                                         Headers requestHeaders) {
    const QString tag = "ApiClient:" + verbName(static_cast<int>(verb));
    const QString maskedUrl = maskUrl(url);
    const QString dataText = data ? " data:" + QString::fromStdString(maskSecrets(*data).dump()) : QString();
    const bool withBody = verb == Verb::post || verb == Verb::put;
    log.d(tag + " >> url:" + maskedUrl + dataText);
    // A copy of the shared pointer, held by this frame, so the flag can still be read after the
    // client and its members are gone.
    const std::shared_ptr<bool> alive = _alive;
    try {
        // The range grows with the counter: 1 to 2 seconds after one failure, 1 to 4 after two and
        // 1 to 6 after three, where the counter stops. A client without recent failures sends at
        // once.
        if (_errorCounter > 0) {
            const int seconds = _random(1, 2 * _errorCounter);
            auto sleepTask = _sleep(std::chrono::seconds(seconds));
            co_await std::move(sleepTask);
            if (!*alive) throw HttpFailure(HttpFailureKind::cancel, "the client was destroyed");
        }
        QElapsedTimer clock;
        clock.start();
        QNetworkReply* reply = start(verb, url, data, requestHeaders);
        // deleteLater() rather than delete, because the coroutine may be resumed from a signal of
        // this very reply, which must still exist when that signal returns.
        std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> owner(
            reply, [](QNetworkReply* r) { r->deleteLater(); });
        bool connectTimedOut = false;
        bool receiveTimedOut = false;
        bool tooLarge = false;
        // Connect time-out until the request is on the wire, then the receive
        // time-out, restarted by every byte of the answer. The timers belong
        // to this frame, so no connection outlives it.
        auto connectTimer = std::make_unique<QTimer>();
        auto receiveTimer = std::make_unique<QTimer>();
        connectTimer->setSingleShot(true);
        receiveTimer->setSingleShot(true);
        connectTimer->setInterval(_connectTimeout);
        receiveTimer->setInterval(_receiveTimeout);
        QTimer* connectT = connectTimer.get();
        QTimer* receiveT = receiveTimer.get();
        // The reply goes with the client's network manager: a client
        // destroyed mid-request leaves these timers nothing to abort.
        const QPointer<QNetworkReply> watched(reply);
        QObject::connect(connectT, &QTimer::timeout, connectT, [watched, &connectTimedOut] {
            connectTimedOut = true;
            if (watched) watched->abort();
        });
        QObject::connect(receiveT, &QTimer::timeout, receiveT, [watched, &receiveTimedOut] {
            receiveTimedOut = true;
            if (watched) watched->abort();
        });
        // Both requestSent and metaDataChanged end the connect phase. The isActive() test keeps
        // the second of them from restarting a receive timer that is already running.
        auto onSent = [connectT, receiveT] {
            connectT->stop();
            if (!receiveT->isActive()) receiveT->start();
        };
        QObject::connect(reply, &QNetworkReply::requestSent, receiveT, onSent);
        QObject::connect(reply, &QNetworkReply::metaDataChanged, receiveT, onSent);
        QObject::connect(reply, &QNetworkReply::readyRead, receiveT, [connectT, receiveT] {
            connectT->stop();
            receiveT->start();
        });
        QObject::connect(reply, &QNetworkReply::downloadProgress, receiveT,
                         [watched, &tooLarge](qint64 received, qint64 total) {
                             // Qt gives a total of -1 when the length is unknown, which passes,
                             // and then only the received count matters. A declared length of
                             // 9000000 exceeds the 8388608 limit and aborts at the first progress
                             // signal.
                             if (received <= kMaxAnswerSize && total <= kMaxAnswerSize) return;
                             tooLarge = true;
                             if (watched) watched->abort();
                         });
        connectT->start();
        if (!reply->isFinished()) {
            auto finished = qCoro(reply).waitForFinished();
            co_await std::move(finished);
        }
        // Destroying the timers also removes the connections that use them as context, so no later
        // signal can write to the flags while the reply is being decoded.
        connectTimer.reset();
        receiveTimer.reset();
        // The reply belongs to the client's network manager, so this check must come before
        // decodeReply() and before any member is used.
        if (!*alive) throw HttpFailure(HttpFailureKind::cancel, "the client was destroyed");
        Json body = decodeReply(reply, url, maskedUrl, connectTimedOut, receiveTimedOut, tooLarge);
        const auto elapsed = std::chrono::milliseconds(clock.elapsed());
        log.d(tag + " << url:" + maskedUrl + " time:" + elapsedText(elapsed) + dataText);
        // Reset before the body is inspected. With the counter at 3, a post answered by a 200
        // whose body is not an object goes to 0 here and then to 1 in the handler, so the next
        // wait is short.
        _errorCounter = 0;
        serviceAvailability().reportAnswered(QUrl(url));
        if (withBody) inspectErrorMember(tag, body);
        co_return ApiResponse(std::move(body));
    } catch (...) {
        log.e(tag + " >> url:" + maskedUrl + dataText + " error", ErrorInfo::fromCurrentException());
        // Every failure counts, including a 404 or an unreadable answer. The alive test comes
        // first because the counter is a member and the client may be gone.
        if (*alive && _errorCounter < kMaxErrorCount) ++_errorCounter;
        if (*alive) noteAvailabilityOf(url, std::current_exception());
        co_return ApiResponse::error(std::current_exception());
    }
}

QCoro::Task<ApiResponse> ApiClient::rpc(QString method, QString url, Json params, Headers requestHeaders) {
    auto postTask = send(Verb::post, std::move(url), envelope(method, params), std::move(requestHeaders));
    ApiResponse response = co_await std::move(postTask);
    // raise() rethrows the stored failure under its own type, which turns the error response of
    // send() back into an exception for the caller.
    if (response.status == ApiResponseStatus::error && response.exception) response.exception->raise();
    if (response.data.is_object()) {
        const auto it = response.data.find("error");
        if (it != response.data.end() && !it->is_null()) {
            // it->end() serves as "no message" when the error is not an object, and the next
            // condition tests is_object() first, so that iterator is never dereferenced.
            const auto message = it->is_object() ? it->find("message") : it->end();
            // An error without a text message has nothing to show the user, so it is thrown as
            // UnableToProcess. {"code": 1, "message": "Busy"} goes on to become
            // ErrorResponse("Busy").
            if (!it->is_object() || message == it->end() || !message->is_string()) throw UnableToProcess();
            throw ErrorResponse(QString::fromStdString(message->get<std::string>()));
        }
    }
    co_return response;
}

}  // namespace softdesk
