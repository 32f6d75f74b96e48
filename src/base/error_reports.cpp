/*
 * Turns captured errors into JSON events and posts each as an envelope over HTTP.
 * captureException() builds the event, then sends it, keeps it in _pending while start() has not
 * run yet, or drops it. start() derives the endpoint and key from the DSN and passes the kept
 * events to send(), where the filter and the late filling in of release and contexts take place.
 * The end of a reply is told by eventSent, on which the handler for uncaught exceptions waits
 * before it aborts the process.
 */
#include "base/error_reports.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>
#include <QTimer>
#include <QUuid>

#include <cstdlib>
#include <exception>

namespace softdesk {

namespace {
const QStringList kUnreported = {"RequestTimeout", "ConnectTimeout", "NoInternetConnection",
                                 "UnexpectedError", "ReceiveTimeout"};
// The first 20 events before start() are kept; later ones are dropped.
constexpr std::size_t kMaxPending = 20;
}  // namespace

ErrorReports::ErrorReports() = default;
ErrorReports::~ErrorReports() = default;

ErrorReports& ErrorReports::instance() {
    static ErrorReports reports;
    return reports;
}

ErrorReports& errorReports() { return ErrorReports::instance(); }

// Once this has run, even with a DSN it refuses, captureException() no longer keeps events. A
// refused DSN leaves the kept ones in place, while an empty one discards them.
bool ErrorReports::start(const QString& dsn, const QString& release) {
    _release = release;
    _started = true;
    if (dsn.trimmed().isEmpty()) {
        _enabled = false;
        _pending.clear();
        return true;
    }
    // {scheme}://{public key}@{host}[:port]{/path}/{project id}
    const QUrl url(dsn.trimmed());
    // A path of "/sub/42" gives project "42" and the endpoint path "/sub/api/42/envelope/"; "/42"
    // gives "/api/42/envelope/".
    const QString path = url.path();
    const int slash = path.lastIndexOf('/');
    const QString project = slash >= 0 ? path.mid(slash + 1) : QString();
    if (!url.isValid() || url.userName().isEmpty() || url.host().isEmpty() || project.isEmpty() ||
        (url.scheme() != "https" && url.scheme() != "http")) {
        log.w("ErrorReports:start: the error-report key cannot be read");
        _enabled = false;
        return false;
    }
    _dsn = dsn.trimmed();
    _publicKey = url.userName();
    QUrl endpoint;
    endpoint.setScheme(url.scheme());
    endpoint.setHost(url.host());
    if (url.port() != -1) endpoint.setPort(url.port());
    endpoint.setPath(path.left(slash) + "/api/" + project + "/envelope/");
    _envelopeUrl = endpoint;
    _enabled = true;
    if (!_network) _network = new QNetworkAccessManager(this);
    // Emptied before sending, so a second start() does not send the same events again.
    const std::vector<Json> pending = std::exchange(_pending, {});
    for (const Json& event : pending)
        send(event);
    return true;
}

bool ErrorReports::isReportable(const ErrorInfo& error) { return !kUnreported.contains(error.type); }

// An event that lacks the expected shape, or whose first exception has no text, passes; the type
// is compared only after that.
bool ErrorReports::shouldSend(const Json& event) {
    const auto exc = event.find("exception");
    if (exc == event.end() || !exc->is_object()) return true;
    const auto values = exc->find("values");
    if (values == exc->end() || !values->is_array() || values->empty()) return true;
    const Json& first = values->front();
    if (!first.is_object()) return true;
    const auto value = first.find("value");
    if (value == first.end() || !value->is_string() || value->get<std::string>().empty()) return true;
    if (QString::fromStdString(value->get<std::string>()).toLower().contains("invalid reason_phrase"))
        return false;
    const auto type = first.find("type");
    if (type != first.end() && type->is_string() &&
        kUnreported.contains(QString::fromStdString(type->get<std::string>())))
        return false;
    return true;
}

Json ErrorReports::buildEvent(const ErrorInfo& error, const QString& stackTrace) const {
    Json exception;
    exception["type"] = json::str(error.type.isEmpty() ? QStringLiteral("Error") : error.type);
    exception["value"] = json::str(error.text);
    if (!stackTrace.isEmpty()) {
        Json frames = Json::array();
        // Each non-empty line becomes one frame, in the order of the text, with the whole trimmed
        // line as its function.
        for (const QString& line : stackTrace.split('\n', Qt::SkipEmptyParts)) {
            Json frame;
            frame["function"] = json::str(line.trimmed());
            frames.push_back(frame);
        }
        exception["stacktrace"] = Json{{"frames", frames}};
    }
    Json event;
    event["event_id"] = json::str(QUuid::createUuid().toString(QUuid::Id128));
    event["timestamp"] = json::str(QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs));
    event["platform"] = "native";
    event["level"] = "error";
    // Left out when empty, not written as an empty text: send() fills in only members that are
    // absent.
    if (!_release.isEmpty()) event["release"] = json::str(_release);
    event["exception"] = Json{{"values", Json::array({exception})}};
    if (!_contexts.empty()) event["contexts"] = _contexts;
    return event;
}

void ErrorReports::setContext(const QString& name, const Json& value) {
    _contexts[name.toStdString()] = value;
}

void ErrorReports::captureException(const ErrorInfo& error, const QString& stackTrace) {
    // Built even if it is only kept, so the id and time are those of the capture, not of the
    // sending.
    const Json event = buildEvent(error, stackTrace);
    if (!_enabled) {
        if (!_started && _pending.size() < kMaxPending) _pending.push_back(event);
        return;
    }
    send(event);
}

// Taken by value, since release and contexts may be added. Without a network manager, which a
// successful start() creates, nothing is sent.
void ErrorReports::send(Json event) {
    if (!shouldSend(event) || !_network) return;
    // An event kept from before start() gets the scope known now.
    if (!event.contains("release") && !_release.isEmpty()) event["release"] = json::str(_release);
    if (!event.contains("contexts") && !_contexts.empty()) event["contexts"] = _contexts;
    Json header;
    header["event_id"] = event["event_id"];
    header["dsn"] = json::str(_dsn);
    header["sent_at"] = json::str(QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs));
    const QByteArray item = json::dump(event);
    Json itemHeader;
    itemHeader["type"] = "event";
    // Counts the bytes of the UTF-8 text, not characters, so the very bytes measured here must go
    // into the body.
    itemHeader["length"] = item.size();
    const QByteArray body = json::dump(header) + "\n" + json::dump(itemHeader) + "\n" + item + "\n";
    QNetworkRequest request(_envelopeUrl);
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-sentry-envelope");
    request.setRawHeader("X-Sentry-Auth", "Sentry sentry_version=7, sentry_client=softdesk/1.0, sentry_key=" +
                                              _publicKey.toUtf8());
    request.setTransferTimeout(10000);
    QNetworkReply* reply = _network->post(request, body);
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        // Is 0 when no HTTP response came, so eventSent is emitted for failed posts too.
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        reply->deleteLater();
        emit eventSent(status);
    });
}

void ErrorReports::installUncaughtHandlers() {
    std::set_terminate([] {
        // Null when std::terminate was called without an exception; then the process just aborts.
        if (auto current = std::current_exception()) {
            ErrorInfo info;
            try {
                std::rethrow_exception(current);
            } catch (...) {
                info = ErrorInfo::fromCurrentException();
            }
            std::fprintf(stderr, "Uncaught error: %s: %s\n", info.type.toUtf8().constData(),
                         info.text.toUtf8().constData());
            ErrorReports& reports = ErrorReports::instance();
            auto* app = QCoreApplication::instance();
            // The wait is done only on the application's thread; an exception from another one is
            // only printed.
            if (reports.isEnabled() && app && QThread::currentThread() == app->thread()) {
                // Give the report a moment to leave before the process ends.
                QEventLoop loop;
                QObject::connect(&reports, &ErrorReports::eventSent, &loop, &QEventLoop::quit);
                // Ends the wait when no eventSent comes within 3 seconds, as when the filter drops
                // the event.
                QTimer::singleShot(3000, &loop, &QEventLoop::quit);
                reports.captureException(info);
                loop.exec();
            }
        }
        std::abort();
    });
}

}  // namespace softdesk
