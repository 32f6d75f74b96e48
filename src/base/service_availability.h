#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <chrono>

class QNetworkAccessManager;
class QNetworkReply;

namespace softdesk {

// Whether the service's back end answers. The API client reports every
// request: one that got no answer (refused, dropped, timed out) or a 502,
// 503 or 504 marks the service unavailable. While it is, a bare GET of the
// address that failed (its scheme, host, port and path: no query, no
// headers, so nothing secret goes with it) asks every probe interval whether
// it answers again; any answer but those marks it available, and the return
// is announced once (`returned`): pages showing a load error reload on it.
// A return that fails again within twice the interval doubles the interval
// (up to kMaxProbeInterval), so a service that answers the probe but not the
// pages is not asked in a loop; a return that holds resets it.
class ServiceAvailability : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kProbeInterval{10000};
    static constexpr std::chrono::milliseconds kMaxProbeInterval{300000};
    static constexpr std::chrono::milliseconds kProbeTimeout{10000};

    static ServiceAvailability& instance();
    ~ServiceAvailability() override;

    bool isAvailable() const { return _available; }

    // A request to `url` got no usable answer from the service.
    void reportUnavailable(const QUrl& url);

    // Tests shorten the intervals and start afresh: available, no earlier
    // return counted, no probe pending.
    void setTiming(std::chrono::milliseconds probeInterval, std::chrono::milliseconds probeTimeout);
    std::chrono::milliseconds currentProbeInterval() const;

signals:
    void lost();
    void returned();
    // Each probe's outcome (for tests and logs).
    void probeFinished(bool answered);

private:
    ServiceAvailability();
    void scheduleProbe();
    void probe();
    void markAvailable();

    bool _available = true;
    QUrl _probeUrl;
    int _falseReturns = 0;
    QElapsedTimer _sinceReturn;
    std::chrono::milliseconds _probeInterval = kProbeInterval;
    std::chrono::milliseconds _probeTimeout = kProbeTimeout;
    QTimer _nextProbe;
    QNetworkAccessManager* _network = nullptr;
    QPointer<QNetworkReply> _probing;
};

ServiceAvailability& serviceAvailability();

}  // namespace softdesk
