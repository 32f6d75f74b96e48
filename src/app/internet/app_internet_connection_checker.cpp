/*
 * Decides online or offline with TCP probes and passes changes on to listeners. initialization()
 * starts a loop: runScheduledCheck() awaits check(), which waits for one ProbeRun, then announce()
 * tells the listeners if the status differs from _lastStatus, and the timer is set for the next
 * round. Platform network events take a separate path through onNetworkChange(), which compares
 * public addresses and leaves _lastStatus alone. isOnline() runs a check of its own beside the
 * loop and stores nothing.
 */
#include "app/internet/app_internet_connection_checker.h"

#include <QCoroSignal>
#include <QNetworkInformation>
#include <QPointer>
#include <QTcpSocket>

#include "env/env.h"

#include <memory>

namespace softdesk {

namespace {

// One check: a TCP connection to every target at once; done with true as
// soon as one opens, with false once all have failed or timed out.
class ProbeRun : public QObject {
    Q_OBJECT
public:
    // Starts all connections in parallel under one shared timeout. The sockets are children of the
    // run, so they are deleted with it.
    ProbeRun(const QStringList& targets, std::chrono::milliseconds timeout) {
        _pending = 0;
        for (const QString& target : targets) {
            // The last colon splits host from port, so an IPv6 target works: "[::1]:443" gives
            // port 443 and host "[::1]", which loses its brackets below. A target with no colon,
            // or with nothing before it, leaves ok false and is skipped.
            const int colon = target.lastIndexOf(':');
            bool ok = false;
            const int port = colon > 0 ? target.mid(colon + 1).toInt(&ok) : 0;
            if (!ok || port <= 0 || port > 65535) continue;
            QString host = target.left(colon);
            if (host.startsWith('[') && host.endsWith(']')) host = host.mid(1, host.size() - 2);
            auto* socket = new QTcpSocket(this);
            // Counted before connecting, so that a failure has its own entry in _pending to take
            // away.
            ++_pending;
            connect(socket, &QTcpSocket::connected, this, [this, socket] {
                socket->abort();
                finish(true);
            });
            connect(socket, &QTcpSocket::errorOccurred, this, [this, socket] { failed(socket); });
            socket->connectToHost(host, static_cast<quint16>(port));
        }
        _timer.setSingleShot(true);
        connect(&_timer, &QTimer::timeout, this, [this] { finish(false); });
        _timer.start(timeout);
        // With no usable target no socket will ever report, so the run ends at the next turn of
        // the event loop instead of after the full timeout. The delay lets the creator start
        // waiting for finished() first.
        if (_pending == 0) QTimer::singleShot(0, this, [this] { finish(false); });
    }
    bool done() const { return _done; }
    bool result() const { return _result; }

signals:
    void finished();

private:
    // Counts each socket once, even if it reports several errors; a second count would take the
    // place of a target still trying. With three targets _pending goes 3, 2, 1, 0, and only the
    // last failure ends the run.
    void failed(QTcpSocket* socket) {
        if (socket->property("failed").toBool()) return;
        socket->setProperty("failed", true);
        if (--_pending == 0) finish(false);
    }
    // The first outcome wins; a timeout or failure that comes later changes nothing.
    void finish(bool result) {
        if (_done) return;
        _done = true;
        _result = result;
        _timer.stop();
        for (QTcpSocket* socket : findChildren<QTcpSocket*>()) {
            // Disconnected before the abort, so that closing the other sockets cannot call back
            // into this run.
            socket->disconnect(this);
            socket->abort();
        }
        // Comes last, because the waiting check() reads result() once it resumes.
        emit finished();
    }

    QTimer _timer;
    int _pending = 0;
    bool _done = false;
    bool _result = false;
};

}  // namespace

AppInternetConnectionChecker::AppInternetConnectionChecker() {
    // Single shot, since runScheduledCheck() starts it again only after its check has ended, so
    // the loop never overlaps itself. With the default times, a check that runs into its 10 s
    // timeout is followed by the next one 20 s after it began.
    _nextCheck.setSingleShot(true);
    QObject::connect(&_nextCheck, &QTimer::timeout, this, [this] { runScheduledCheck(); });
}

AppInternetConnectionChecker::~AppInternetConnectionChecker() = default;

AppInternetConnectionChecker& AppInternetConnectionChecker::instance() {
    static AppInternetConnectionChecker checker;
    return checker;
}

AppInternetConnectionChecker& appInternetChecker() { return AppInternetConnectionChecker::instance(); }

void AppInternetConnectionChecker::addListener(const std::shared_ptr<InternetConnectionListener>& listener) {
    log.d("AppInternetConnectionChecker:addListener");
    _listeners.add(listener);
}

void AppInternetConnectionChecker::removeListener(
    const std::shared_ptr<InternetConnectionListener>& listener) {
    log.d("AppInternetConnectionChecker:removeListener");
    _listeners.remove(listener);
}

void AppInternetConnectionChecker::notifyOnline() {
    _listeners.dispatch("AppInternetConnectionChecker:connected:", [](InternetConnectionListener& l) {
        // A listener may leave callbacks unset, and calling an empty std::function throws.
        if (l.onInternetOnline) l.onInternetOnline();
    });
}

void AppInternetConnectionChecker::notifyOffline() {
    _listeners.dispatch("AppInternetConnectionChecker:disconnected:", [](InternetConnectionListener& l) {
        if (l.onInternetOffline) l.onInternetOffline();
    });
}

void AppInternetConnectionChecker::notifyIPAddressChanged() {
    _listeners.dispatch("AppInternetConnectionChecker:onIPAddressChanged:",
                        [](InternetConnectionListener& l) {
                            if (l.onIPAddressChanged) l.onIPAddressChanged();
                        });
}

void AppInternetConnectionChecker::notifyNetworkChanged() {
    _listeners.dispatch("AppInternetConnectionChecker:onNetworkChanged:", [](InternetConnectionListener& l) {
        if (l.onNetworkChanged) l.onNetworkChanged();
    });
}

void AppInternetConnectionChecker::setTiming(std::chrono::milliseconds checkInterval,
                                             std::chrono::milliseconds probeTimeout) {
    _checkInterval = checkInterval;
    _probeTimeout = probeTimeout;
}

// Does not cancel a check under way; its result is dropped when it ends. _subscribed stays set, so
// a later initialization() does not start the loop again.
void AppInternetConnectionChecker::stop() {
    _stopped = true;
    _nextCheck.stop();
}

QCoro::Task<AppInternetConnectionChecker::Status> AppInternetConnectionChecker::check() {
    auto run = std::make_unique<ProbeRun>(_targets, _probeTimeout);
    // A run that ended inside its constructor has already emitted finished(), and waiting for it
    // now would never end.
    if (!run->done()) co_await qCoro(run.get(), &ProbeRun::finished);
    const Status status = run->result() ? Status::connected : Status::disconnected;
    emit checkFinished(status);
    co_return status;
}

// The answer goes to the caller alone: _lastStatus is untouched, so the loop still announces the
// change itself.
QCoro::Task<bool> AppInternetConnectionChecker::isOnline() {
    log.d("AppInternetConnectionChecker:isOnline");
    if (!_subscribed) co_return false;
    auto checkTask = check();
    const Status status = co_await std::move(checkTask);
    co_return status == Status::connected;
}

void AppInternetConnectionChecker::announce(Status status) {
    // _lastStatus starts empty, so the first result always passes. The results connected,
    // connected, disconnected give one online and one offline call.
    if (_lastStatus == status) return;
    _lastStatus = status;
    // An exception leaving here would end runScheduledCheck() before it restarts the timer, and
    // the checks would stop.
    try {
        log.d("AppInternetConnectionChecker: onStatusChange: status: " + statusName(status));
        if (status == Status::connected) {
            notifyOnline();
        } else {
            notifyOffline();
        }
        emit statusAnnounced(status);
    } catch (...) {
        log.e("AppInternetConnectionChecker:initialization:onStatusChange",
              ErrorInfo::fromCurrentException());
    }
}

QCoro::Task<> AppInternetConnectionChecker::runScheduledCheck() {
    if (_stopped) co_return;
    QPointer<AppInternetConnectionChecker> self(this);
    auto checkTask = check();
    const Status status = co_await std::move(checkTask);
    // stop() may have been called while the probes ran; then nothing is announced or scheduled.
    if (!self || _stopped) co_return;
    announce(status);
    // The next check 10 s after this one ended.
    _nextCheck.start(_checkInterval);
}

// The connection types are only logged; listeners are told of the change whatever they say.
QCoro::Task<> AppInternetConnectionChecker::onNetworkChange(QString connectionTypes) {
    QPointer<AppInternetConnectionChecker> self(this);
    log.d("AppInternetConnectionChecker: onNetworkChange: status: " + connectionTypes);
    _previousIPAddress = _currentIPAddress;
    if (_clientIpLookup) {
        try {
            auto clientIpLookupTask = _clientIpLookup();
            const std::optional<QString> address = co_await std::move(clientIpLookupTask);
            // The checker may be gone after the wait, so no member is touched before this test.
            if (!self) co_return;
            _currentIPAddress = address;
            log.d("AppInternetConnectionChecker:onConnectivityChanged:getCurrentIPAddress: " +
                  address.value_or("null"));
        } catch (...) {
            // A failed lookup keeps the old address, which then equals the previous one, so only
            // the network change is reported.
            log.e("AppInternetConnectionChecker:onConnectivityChanged:getCurrentIPAddress",
                  ErrorInfo::fromCurrentException());
        }
    }
    if (!self) co_return;
    // Both addresses must be known: the first lookup has nothing to compare with and does not
    // count as a change.
    const bool changed = _previousIPAddress && _currentIPAddress && *_previousIPAddress != *_currentIPAddress;
    // Each listener hears both callbacks of this change before the next one
    // hears any; a failing address callback does not cost it the second.
    auto hear = [changed](InternetConnectionListener& l) {
        if (changed && l.onIPAddressChanged) {
            try {
                l.onIPAddressChanged();
            } catch (...) {
                log.e("AppInternetConnectionChecker:onIPAddressChanged:", ErrorInfo::fromCurrentException());
            }
        }
        if (l.onNetworkChanged) l.onNetworkChanged();
    };
    _listeners.dispatch("AppInternetConnectionChecker:onNetworkChange", hear);
}

void AppInternetConnectionChecker::watchPlatformNetwork() {
    // The instance is null until a backend is loaded. Without one the periodic probes still run,
    // so this is only a warning.
    if (!QNetworkInformation::instance() && !QNetworkInformation::loadDefaultBackend()) {
        log.w("AppInternetConnectionChecker: the platform reports no network changes");
        return;
    }
    QNetworkInformation* info = QNetworkInformation::instance();
    auto describe = [info] {
        return QString("reachability=%1 transport=%2")
            .arg(static_cast<int>(info->reachability()))
            .arg(static_cast<int>(info->transportMedium()));
    };
    auto changed = [this, describe] { onNetworkChange(describe()); };
    QObject::connect(info, &QNetworkInformation::reachabilityChanged, this, changed);
    QObject::connect(info, &QNetworkInformation::transportMediumChanged, this, changed);
}

// Returns without waiting for the first check, so lastStatus() may still be empty. The two flags
// keep a repeated call from starting a second loop or connecting the signals twice.
QCoro::Task<bool> AppInternetConnectionChecker::initialization() {
    log.d("AppInternetConnectionChecker:initialization");
    // Targets given earlier through setProbeTargets() take precedence over the environment's.
    if (_targets.isEmpty()) _targets = Env::internetProbeTargets();
    if (!_subscribed) {
        _subscribed = true;
        _stopped = false;
        // The first check runs at once and is always announced.
        runScheduledCheck();
    }
    if (!_networkSubscribed && _watchPlatformNetwork) {
        _networkSubscribed = true;
        watchPlatformNetwork();
    }
    co_return true;
}

}  // namespace softdesk

#include "app_internet_connection_checker.moc"
