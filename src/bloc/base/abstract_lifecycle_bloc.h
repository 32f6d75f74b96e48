/*
 * Registers five callbacks with the shared lifecycle object and routes each to a virtual handler
 * that logs unless overridden. The record is shared between the controller and its registration,
 * while the callbacks hold only a QPointer to the controller. Removal happens once, in close()
 * through removeListeners(), or in the destructor of a controller that was never closed.
 */
#pragma once

#include "base/app_lifecycle.h"
#include "bloc/base/abstract_listeners_bloc.h"

#include <QPointer>

namespace softdesk {

// Follows the application lifecycle through appLifecycle.
template <typename State>
class AbstractLifecycleBloc : public AbstractListenersBloc<State> {
public:
    AbstractLifecycleBloc(QString name, State initial)
        : AbstractListenersBloc<State>(std::move(name), std::move(initial)) {
        // The record calls the handlers virtually at dispatch time, so the
        // concrete controller's overrides run.
        QPointer<AbstractLifecycleBloc> self(this);
        // Builds one guarded callback per handler; after close or destruction it does nothing.
        auto call = [self](void (AbstractLifecycleBloc::*handler)()) {
            return [self, handler] {
                if (self && !self->isClosed()) (self.data()->*handler)();
            };
        };
        // The order must match the fields of AppLifecycleListener: detached, resumed, inactive,
        // hidden, paused. A swap would still compile.
        _lifecycleListener = std::make_shared<AppLifecycleListener>(
            AppLifecycleListener{call(&AbstractLifecycleBloc::onDetachedLifecycle),
                                 call(&AbstractLifecycleBloc::onResumedLifecycle),
                                 call(&AbstractLifecycleBloc::onInactiveLifecycle),
                                 call(&AbstractLifecycleBloc::onHiddenLifecycle),
                                 call(&AbstractLifecycleBloc::onPausedLifecycle)});
        appLifecycle().addListener(_lifecycleListener);
    }

    ~AbstractLifecycleBloc() override {
        // close() sets the flag before it removes the records, so the record is not removed a
        // second time here.
        if (!this->listenersRemoved()) appLifecycle().removeListener(_lifecycleListener);
    }

    virtual void onDetachedLifecycle() { log.d(this->blocName() + ":onDetachedLifecycle"); }
    virtual void onResumedLifecycle() { log.d(this->blocName() + ":onResumedLifecycle"); }
    virtual void onInactiveLifecycle() { log.d(this->blocName() + ":onInactiveLifecycle"); }
    virtual void onHiddenLifecycle() { log.d(this->blocName() + ":onHiddenLifecycle"); }
    virtual void onPausedLifecycle() { log.d(this->blocName() + ":onPausedLifecycle"); }

protected:
    // Each level calls its base first and then drops its own record, so one virtual call from
    // close() clears the whole chain.
    void removeListeners() override {
        AbstractListenersBloc<State>::removeListeners();
        appLifecycle().removeListener(_lifecycleListener);
    }

private:
    std::shared_ptr<AppLifecycleListener> _lifecycleListener;
};

}  // namespace softdesk
