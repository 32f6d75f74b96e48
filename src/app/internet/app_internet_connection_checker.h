#pragma once

#include "base/app.h"
#include "base/listener_list.h"

#include <QObject>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>

namespace softdesk {

struct InternetConnectionListener {
    std::function<void()> onInternetOnline;
    std::function<void()> onInternetOffline;
    std::function<void()> onIPAddressChanged;
    std::function<void()> onNetworkChanged;
};

// Decides online and offline by itself, with TCP probes of the targets of
// Env.internetProbeTargets every 10 s, and tells its listeners about changes
// of the connection; the platform's network changes only make it re-read the
// public address and report the network change.
class AppInternetConnectionChecker : public QObject, public App {
    Q_OBJECT
public:
    enum class Status { connected, disconnected };
    // The public address as the service sees it; throws when it cannot be read.
    using ClientIpLookup = std::function<QCoro::Task<std::optional<QString>>()>;

    static constexpr std::chrono::milliseconds kCheckInterval{10000};
    static constexpr std::chrono::milliseconds kProbeTimeout{10000};

    AppInternetConnectionChecker();
    ~AppInternetConnectionChecker() override;

    void addListener(const std::shared_ptr<InternetConnectionListener>& listener);
    void removeListener(const std::shared_ptr<InternetConnectionListener>& listener);
    qsizetype listenerCount() const { return _listeners.size(); }

    // Runs a fresh check; false before the service is initialised.
    QCoro::Task<bool> isOnline();

    // Tells every listener; used by the checks and by tests.
    void notifyOnline();
    void notifyOffline();
    void notifyIPAddressChanged();
    void notifyNetworkChanged();

    // Configuration, before initialization (tests shorten the intervals and
    // point the probes at their own listeners).
    void setProbeTargets(QStringList targets) { _targets = std::move(targets); }
    void setTiming(std::chrono::milliseconds checkInterval, std::chrono::milliseconds probeTimeout);
    void setClientIpLookup(ClientIpLookup lookup) { _clientIpLookup = std::move(lookup); }
    // Whether to follow the platform's network-change events (on by default).
    void setWatchPlatformNetwork(bool watch) { _watchPlatformNetwork = watch; }

    // One check of all targets at once: connected as soon as one accepts.
    QCoro::Task<Status> check();
    // A network change as the platform reports it (its connection types).
    QCoro::Task<> onNetworkChange(QString connectionTypes);

    std::optional<Status> lastStatus() const { return _lastStatus; }
    std::optional<QString> currentIPAddress() const { return _currentIPAddress; }
    // Ends the periodic checks (tests; the service itself never stops).
    void stop();

    static QString statusName(Status status) {
        return status == Status::connected ? "connected" : "disconnected";
    }
    static AppInternetConnectionChecker& instance();

signals:
    void statusAnnounced(softdesk::AppInternetConnectionChecker::Status status);
    void checkFinished(softdesk::AppInternetConnectionChecker::Status status);

protected:
    QCoro::Task<bool> initialization() override;
    QString serviceName() const override { return "AppInternetConnectionChecker"; }

private:
    QCoro::Task<> runScheduledCheck();
    void announce(Status status);
    void watchPlatformNetwork();

    ListenerList<InternetConnectionListener> _listeners;
    QStringList _targets;
    std::chrono::milliseconds _checkInterval = kCheckInterval;
    std::chrono::milliseconds _probeTimeout = kProbeTimeout;
    ClientIpLookup _clientIpLookup;
    bool _watchPlatformNetwork = true;
    bool _subscribed = false;
    bool _networkSubscribed = false;
    bool _stopped = false;
    QTimer _nextCheck;
    std::optional<Status> _lastStatus;
    std::optional<QString> _previousIPAddress;
    std::optional<QString> _currentIPAddress;
};

AppInternetConnectionChecker& appInternetChecker();

}  // namespace softdesk
