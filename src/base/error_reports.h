#pragma once

#include "base/app_logs.h"
#include "base/json_helpers.h"

#include <QObject>
#include <QUrl>
#include <vector>

class QNetworkAccessManager;

namespace softdesk {

// Reports errors to the error-tracking service (Sentry's envelope endpoint)
// named by a DSN. Off while no DSN is set. Errors captured before start()
// are kept (a few) and sent once it starts.
class ErrorReports : public QObject {
    Q_OBJECT
public:
    ErrorReports();
    ~ErrorReports() override;

    // Starts reporting; an empty DSN turns reporting off. False (logged) for a
    // DSN that cannot be read.
    bool start(const QString& dsn, const QString& release = {});
    bool isEnabled() const { return _enabled; }
    // Events captured before start(), waiting to be sent.
    qsizetype pendingCount() const { return static_cast<qsizetype>(_pending.size()); }

    void captureException(const ErrorInfo& error, const QString& stackTrace = {});
    void setContext(const QString& name, const Json& value);

    // The event filter: drops events whose first exception carries a message
    // with "invalid reason_phrase" or is one of the API client's time-out and
    // connection types.
    static bool shouldSend(const Json& event);
    // Whether an error logged before the log exists is reported at all.
    static bool isReportable(const ErrorInfo& error);

    Json buildEvent(const ErrorInfo& error, const QString& stackTrace) const;
    QUrl envelopeUrl() const { return _envelopeUrl; }

    // Reports an uncaught exception before the process ends (std::terminate).
    void installUncaughtHandlers();

    static ErrorReports& instance();

signals:
    void eventSent(int httpStatus);

private:
    void send(Json event);

    bool _enabled = false;
    bool _started = false;
    QString _dsn;
    QString _publicKey;
    QString _release;
    QUrl _envelopeUrl;
    Json _contexts = Json::object();
    std::vector<Json> _pending;  // not QList: Json converts to anything
    QNetworkAccessManager* _network = nullptr;
};

ErrorReports& errorReports();

}  // namespace softdesk
