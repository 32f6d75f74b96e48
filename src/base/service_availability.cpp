/*
 * Keeps one record per host and moves it between available and unavailable. reportUnavailable()
 * takes a host down and starts a single-shot timer; the timer runs probe(), whose reply either
 * brings the host back through markAvailable() or sets the timer again through scheduleProbe().
 * reportAnswered() takes the same way back without a probe. The available flag must be set before
 * a probe is aborted, since the reply's finished handler runs inside abort() and reads it.
 */
#include "base/service_availability.h"

#include "base/app_logs.h"
#include "base/app_version.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <algorithm>

namespace softdesk {

ServiceAvailability::ServiceAvailability() = default;

ServiceAvailability::~ServiceAvailability() {
    for (auto& [name, h] : _hosts) {
        h->available = true;
        stopProbing(*h);
    }
}

ServiceAvailability& ServiceAvailability::instance() {
    // Never deleted, so its timers and network objects are not torn down during static
    // destruction, when QCoreApplication may be gone.
    static ServiceAvailability* availability = new ServiceAvailability();
    return *availability;
}

ServiceAvailability& serviceAvailability() { return ServiceAvailability::instance(); }

// Lower case and an explicit port make one key per host: an https address without a port and the
// same one with port 443 give the same name.
QString ServiceAvailability::hostOf(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    const int defaultPort = scheme == QLatin1String("https") || scheme == QLatin1String("wss") ? 443 : 80;
    return scheme + QStringLiteral("://") + url.host().toLower() + QLatin1Char(':') +
           QString::number(url.port(defaultPort));
}

bool ServiceAvailability::isAvailable() const {
    return std::all_of(_hosts.cbegin(), _hosts.cend(),
                       [](const auto& entry) { return entry.second->available; });
}

bool ServiceAvailability::isAvailable(const QString& host) const {
    const auto it = _hosts.find(host);
    return it == _hosts.end() || it->second->available;
}

QStringList ServiceAvailability::unavailableHosts() const {
    QStringList out;
    for (const auto& [name, h] : _hosts)
        if (!h->available) out << name;
    return out;
}

ServiceAvailability::Host& ServiceAvailability::host(const QString& name) {
    std::unique_ptr<Host>& h = _hosts[name];
    if (!h) {
        h = std::make_unique<Host>();
        h->nextProbe = std::make_unique<QTimer>();
        h->nextProbe->setSingleShot(true);
        connect(h->nextProbe.get(), &QTimer::timeout, this, [this, name] { probe(name); });
    }
    return *h;
}

void ServiceAvailability::stopProbing(Host& h) {
    h.nextProbe->stop();
    // abort() emits finished at once; callers set available first, or the handler would plan a new
    // probe.
    if (h.probing) h.probing->abort();
}

void ServiceAvailability::setTiming(std::chrono::milliseconds probeInterval,
                                    std::chrono::milliseconds probeTimeout) {
    _probeInterval = probeInterval;
    _probeTimeout = probeTimeout;
    for (auto& [name, h] : _hosts) {
        h->available = true;
        stopProbing(*h);
    }
    _hosts.clear();
    _lastLost.clear();
}

std::chrono::milliseconds ServiceAvailability::intervalOf(const Host& h) const {
    // With the 10 s default, 0 false returns give 10 s, 1 gives 20 s and 4 give 160 s; 5 give 320
    // s, cut to 300 s below. A base interval above that cap is kept as it is.
    const auto interval = _probeInterval * (1LL << std::min(h.falseReturns, 5));
    return std::min<std::chrono::milliseconds>(interval, std::max(_probeInterval, kMaxProbeInterval));
}

std::chrono::milliseconds ServiceAvailability::currentProbeInterval() const {
    return currentProbeInterval(_lastLost);
}

std::chrono::milliseconds ServiceAvailability::currentProbeInterval(const QString& host) const {
    const auto it = _hosts.find(host);
    return it == _hosts.end() ? _probeInterval : intervalOf(*it->second);
}

void ServiceAvailability::reportUnavailable(const QUrl& url) {
    QUrl target = url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo);
    if (!target.isValid() || target.scheme().isEmpty() || target.host().isEmpty()) return;
    const QString name = hostOf(target);
    // Must be read before the flag changes below, or the first loss could not be told from later
    // ones.
    const bool wasWhole = isAvailable();
    Host& h = host(name);
    // Updated even for a host already down, so the next probe asks the address that failed last.
    h.probeUrl = target;
    if (!h.available) return;
    // Down again soon after a return: that return did not hold, and the
    // pages it reloaded failed again; the next one waits twice as long.
    const bool soon =
        h.sinceReturn.isValid() && std::chrono::milliseconds(h.sinceReturn.elapsed()) < 2 * intervalOf(h);
    // With the 10 s default, a loss within 20 s of the first return makes the next wait 20 s, and
    // the window after that 40 s. A first loss has no valid timer and counts 0.
    h.falseReturns = soon ? std::min(h.falseReturns + 1, 16) : 0;
    h.available = false;
    _lastLost = name;
    log.w("ServiceAvailability:reportUnavailable " + target.toString());
    emit hostLost(name);
    if (wasWhole) emit lost();
    scheduleProbe(name);
}

void ServiceAvailability::reportAnswered(const QUrl& url) {
    if (!url.isValid() || url.host().isEmpty()) return;
    const QString name = hostOf(url);
    const auto it = _hosts.find(name);
    if (it == _hosts.end() || it->second->available) return;
    // The host answers the pages themselves: no probe is needed to tell.
    log.d("ServiceAvailability:reportAnswered " + name);
    markAvailable(name);
}

void ServiceAvailability::markAvailable(const QString& name) {
    Host& h = host(name);
    h.available = true;
    stopProbing(h);
    h.sinceReturn.start();
    log.i("ServiceAvailability:returned " + name);
    emit hostReturned(name);
    if (isAvailable()) emit returned();
}

void ServiceAvailability::scheduleProbe(const QString& name) {
    Host& h = host(name);
    // At most one timer or one probe per host is pending.
    if (h.available || h.nextProbe->isActive() || h.probing) return;
    h.nextProbe->start(intervalOf(h));
}

void ServiceAvailability::probe(const QString& name) {
    Host& h = host(name);
    if (h.available || h.probing) return;
    if (!_network) _network = new QNetworkAccessManager(this);
    QNetworkRequest request(h.probeUrl);
    request.setTransferTimeout(int(_probeTimeout.count()));
    // The application's own name, as its requests carry it, not Qt's.
    try {
        // Throws until AppVersion's initialization has run; the probe then goes out without the
        // application's name.
        request.setHeader(QNetworkRequest::UserAgentHeader, appVersion().httpUserAgent());
    } catch (...) {
        log.w("ServiceAvailability:probe the version is not known yet");
    }
    QNetworkReply* reply = _network->get(request);
    h.probing = reply;
    connect(reply, &QNetworkReply::finished, this, [this, reply, name] {
        reply->deleteLater();
        const auto it = _hosts.find(name);
        if (it == _hosts.end()) return;
        Host& probed = *it->second;
        // Cleared first, or scheduleProbe() below would see a probe still running and plan none.
        if (probed.probing == reply) probed.probing = nullptr;
        // Stays 0 when no response came, which counts as no answer; a 404 counts as one.
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // Any answer but a gateway's or the service's own "unavailable".
        const bool answered = status > 0 && status != 502 && status != 503 && status != 504;
        // Reached after an abort by markAvailable(): the end of that probe is no outcome and is
        // not announced.
        if (probed.available) return;
        log.d("ServiceAvailability:probe " + name + (answered ? " answered" : " no answer"));
        emit probeFinished(answered);
        emit hostProbeFinished(name, answered);
        if (answered) {
            markAvailable(name);
        } else {
            scheduleProbe(name);
        }
    });
}

}  // namespace softdesk
