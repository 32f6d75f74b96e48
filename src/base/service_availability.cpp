#include "base/service_availability.h"

#include "base/app_logs.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <algorithm>

namespace softdesk {

ServiceAvailability::ServiceAvailability() {
    _nextProbe.setSingleShot(true);
    connect(&_nextProbe, &QTimer::timeout, this, &ServiceAvailability::probe);
}

ServiceAvailability::~ServiceAvailability() {
    if (_probing) _probing->abort();
}

ServiceAvailability& ServiceAvailability::instance() {
    static ServiceAvailability* availability = new ServiceAvailability();
    return *availability;
}

ServiceAvailability& serviceAvailability() { return ServiceAvailability::instance(); }

void ServiceAvailability::setTiming(std::chrono::milliseconds probeInterval,
                                    std::chrono::milliseconds probeTimeout) {
    _probeInterval = probeInterval;
    _probeTimeout = probeTimeout;
    _falseReturns = 0;
    _sinceReturn.invalidate();
    _available = true;
    _nextProbe.stop();
    if (_probing) _probing->abort();
}

std::chrono::milliseconds ServiceAvailability::currentProbeInterval() const {
    const auto interval = _probeInterval * (1LL << std::min(_falseReturns, 5));
    return std::min<std::chrono::milliseconds>(interval, std::max(_probeInterval, kMaxProbeInterval));
}

void ServiceAvailability::reportUnavailable(const QUrl& url) {
    QUrl target = url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo);
    if (!target.isValid() || target.scheme().isEmpty() || target.host().isEmpty()) return;
    _probeUrl = target;
    if (!_available) return;
    // Down again soon after a return: that return did not hold, and the
    // pages it reloaded failed again; the next one waits twice as long.
    const bool soon = _sinceReturn.isValid() &&
                      std::chrono::milliseconds(_sinceReturn.elapsed()) < 2 * currentProbeInterval();
    _falseReturns = soon ? std::min(_falseReturns + 1, 16) : 0;
    _available = false;
    log.w("ServiceAvailability:reportUnavailable " + _probeUrl.toString());
    emit lost();
    scheduleProbe();
}

void ServiceAvailability::markAvailable() {
    _available = true;
    _nextProbe.stop();
    if (_probing) _probing->abort();
    _sinceReturn.start();
    log.i("ServiceAvailability:returned");
    emit returned();
}

void ServiceAvailability::scheduleProbe() {
    if (_available || _nextProbe.isActive() || _probing) return;
    _nextProbe.start(currentProbeInterval());
}

void ServiceAvailability::probe() {
    if (_available || _probing) return;
    if (!_network) _network = new QNetworkAccessManager(this);
    QNetworkRequest request(_probeUrl);
    request.setTransferTimeout(int(_probeTimeout.count()));
    QNetworkReply* reply = _network->get(request);
    _probing = reply;
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        reply->deleteLater();
        if (_probing == reply) _probing = nullptr;
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // Any answer but a gateway's or the service's own "unavailable".
        const bool answered = status > 0 && status != 502 && status != 503 && status != 504;
        if (_available) return;
        log.d(QString("ServiceAvailability:probe ") + (answered ? "answered" : "no answer"));
        emit probeFinished(answered);
        if (answered) {
            markAvailable();
        } else {
            scheduleProbe();
        }
    });
}

}  // namespace softdesk
