#include "app/internet/app_internet_connection_checker.h"

namespace softdesk {

AppInternetConnectionChecker& AppInternetConnectionChecker::instance() {
    static AppInternetConnectionChecker checker;
    return checker;
}

AppInternetConnectionChecker& appInternetChecker() { return AppInternetConnectionChecker::instance(); }

void AppInternetConnectionChecker::addListener(const std::shared_ptr<InternetConnectionListener>& listener) {
    log.d("AppInternetConnectionChecker:addListener");
    _listeners.add(listener);
}

void AppInternetConnectionChecker::removeListener(const std::shared_ptr<InternetConnectionListener>& listener) {
    log.d("AppInternetConnectionChecker:removeListener");
    _listeners.remove(listener);
}

void AppInternetConnectionChecker::notifyOnline() {
    _listeners.dispatch("AppInternetConnectionChecker:onInternetOnline:", [](InternetConnectionListener& l) {
        if (l.onInternetOnline) l.onInternetOnline();
    });
}

void AppInternetConnectionChecker::notifyOffline() {
    _listeners.dispatch("AppInternetConnectionChecker:onInternetOffline:", [](InternetConnectionListener& l) {
        if (l.onInternetOffline) l.onInternetOffline();
    });
}

void AppInternetConnectionChecker::notifyIPAddressChanged() {
    _listeners.dispatch("AppInternetConnectionChecker:onIPAddressChanged:", [](InternetConnectionListener& l) {
        if (l.onIPAddressChanged) l.onIPAddressChanged();
    });
}

void AppInternetConnectionChecker::notifyNetworkChanged() {
    _listeners.dispatch("AppInternetConnectionChecker:onNetworkChanged:", [](InternetConnectionListener& l) {
        if (l.onNetworkChanged) l.onNetworkChanged();
    });
}

QCoro::Task<bool> AppInternetConnectionChecker::initialization() {
    log.d("AppInternetConnectionChecker:initialization");
    co_return true;
}

}  // namespace softdesk
