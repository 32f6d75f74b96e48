#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <map>
#include <memory>

class QNetworkAccessManager;
class QNetworkReply;

namespace softdesk {

// Whether the service's back end answers, host by host (a host is a scheme,
// name and port: the API, the mini CRM and the messenger may each stand on
// their own). The API client reports every request: one that got no answer
// (refused, dropped, timed out) or a 502, 503 or 504 marks its host
// unavailable; any other answer marks it available again. While a host is
// unavailable, a bare GET of its address that failed (its scheme, host, port
// and path: no query, no headers but the application's User-Agent, so
// nothing secret goes with it) asks every probe interval whether it answers
// again; any answer but those ends the probing, and the return is announced
// once (`hostReturned`, and `returned` when no host is left unavailable):
// shown pages with a load error reload on it.
// A return that fails again within twice the interval doubles that host's
// interval (up to kMaxProbeInterval), so a host that answers the probe but
// not the pages is not asked in a loop; a return that holds resets it.
class ServiceAvailability : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kProbeInterval{10000};
    static constexpr std::chrono::milliseconds kMaxProbeInterval{300000};
    static constexpr std::chrono::milliseconds kProbeTimeout{10000};

    static ServiceAvailability& instance();
    ~ServiceAvailability() override;

    // Every host answers.
    bool isAvailable() const;
    bool isAvailable(const QString& host) const;
    // The hosts that do not answer now.
    QStringList unavailableHosts() const;
    // The host of an address as this tracker names it ("https://api.example:443").
    static QString hostOf(const QUrl& url);

    // A request to `url` got no usable answer from the service.
    void reportUnavailable(const QUrl& url);
    // A request to `url` was answered (with anything but a gateway's or the
    // service's own "unavailable").
    void reportAnswered(const QUrl& url);

    // Tests shorten the intervals and start afresh: every host available, no
    // earlier return counted, no probe pending.
    void setTiming(std::chrono::milliseconds probeInterval, std::chrono::milliseconds probeTimeout);
    // The interval of the host reported unavailable last.
    std::chrono::milliseconds currentProbeInterval() const;
    std::chrono::milliseconds currentProbeInterval(const QString& host) const;

signals:
    // The whole service: the first host stopped answering, and the last one
    // that did not answers again.
    void lost();
    void returned();
    // One host.
    void hostLost(const QString& host);
    void hostReturned(const QString& host);
    // Each probe's outcome (for tests and logs).
    void probeFinished(bool answered);
    void hostProbeFinished(const QString& host, bool answered);

private:
    struct Host {
        bool available = true;
        QUrl probeUrl;
        int falseReturns = 0;
        QElapsedTimer sinceReturn;
        std::unique_ptr<QTimer> nextProbe;
        QPointer<QNetworkReply> probing;
    };

    ServiceAvailability();
    Host& host(const QString& name);
    std::chrono::milliseconds intervalOf(const Host& host) const;
    void scheduleProbe(const QString& name);
    void probe(const QString& name);
    void markAvailable(const QString& name);
    void stopProbing(Host& host);

    std::map<QString, std::unique_ptr<Host>> _hosts;
    QString _lastLost;
    std::chrono::milliseconds _probeInterval = kProbeInterval;
    std::chrono::milliseconds _probeTimeout = kProbeTimeout;
    QNetworkAccessManager* _network = nullptr;
};

ServiceAvailability& serviceAvailability();

}  // namespace softdesk
