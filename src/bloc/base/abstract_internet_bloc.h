/*
 * Registers four callbacks with the shared internet checker and routes them to virtual handlers,
 * which just log unless overridden. Callbacks are ignored once the controller is closed or gone,
 * and the listener is removed by close() or, failing that, the destructor.
 */
#pragma once

#include "app/internet/app_internet_connection_checker.h"
#include "bloc/base/abstract_lifecycle_bloc.h"

namespace softdesk {

// Adds internet reachability through appInternetChecker.
template <typename State>
class AbstractInternetBloc : public AbstractLifecycleBloc<State> {
public:
    AbstractInternetBloc(QString name, State initial)
        : AbstractLifecycleBloc<State>(std::move(name), std::move(initial)) {
        QPointer<AbstractInternetBloc> self(this);
        // Wraps a handler in a guarded callback. Calling through the member pointer still
        // dispatches virtually, so a subclass's override runs.
        auto call = [self](void (AbstractInternetBloc::*handler)()) {
            return [self, handler] {
                if (self && !self->isClosed()) (self.data()->*handler)();
            };
        };
        // Filled by position: the callbacks share one type, so a changed order would compile and
        // call the wrong handler.
        _internetListener = std::make_shared<InternetConnectionListener>(InternetConnectionListener{
            call(&AbstractInternetBloc::onInternetOnline), call(&AbstractInternetBloc::onInternetOffline),
            call(&AbstractInternetBloc::onIPAddressChanged), call(&AbstractInternetBloc::onNetworkChanged)});
        appInternetChecker().addListener(_internetListener);
    }

    ~AbstractInternetBloc() override {
        if (!this->listenersRemoved()) appInternetChecker().removeListener(_internetListener);
    }

    virtual void onInternetOnline() { log.d(this->blocName() + ":onInternetOnline"); }
    virtual void onInternetOffline() { log.d(this->blocName() + ":onInternetOffline"); }
    virtual void onIPAddressChanged() { log.d(this->blocName() + ":onIPAddressChanged"); }
    virtual void onNetworkChanged() { log.d(this->blocName() + ":onNetworkChanged"); }

protected:
    // Overrides must call this, since the destructor skips removal once close() has begun it.
    void removeListeners() override {
        AbstractLifecycleBloc<State>::removeListeners();
        appInternetChecker().removeListener(_internetListener);
    }

private:
    std::shared_ptr<InternetConnectionListener> _internetListener;
};

}  // namespace softdesk
