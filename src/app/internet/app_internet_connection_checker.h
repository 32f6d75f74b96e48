#pragma once

#include "app/core/app.h"
#include "app/core/listener_list.h"

#include <QObject>

#include <functional>

namespace softdesk {

struct InternetConnectionListener {
    std::function<void()> onInternetOnline;
    std::function<void()> onInternetOffline;
    std::function<void()> onIPAddressChanged;
    std::function<void()> onNetworkChanged;
};

// Decides online and offline and tells its listeners about changes of the
// connection, the public address and the network.
class AppInternetConnectionChecker : public QObject, public App {
    Q_OBJECT
public:
    void addListener(const std::shared_ptr<InternetConnectionListener>& listener);
    void removeListener(const std::shared_ptr<InternetConnectionListener>& listener);
    qsizetype listenerCount() const { return _listeners.size(); }

    // Tells every listener; used by the checks and by tests.
    void notifyOnline();
    void notifyOffline();
    void notifyIPAddressChanged();
    void notifyNetworkChanged();

    static AppInternetConnectionChecker& instance();

protected:
    QCoro::Task<bool> initialization() override;
    QString serviceName() const override { return "AppInternetConnectionChecker"; }

private:
    ListenerList<InternetConnectionListener> _listeners;
};

AppInternetConnectionChecker& appInternetChecker();

}  // namespace softdesk
