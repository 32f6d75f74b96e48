#pragma once

#include "bloc/bloc.h"

#include <QPointer>

namespace softdesk {

// Adds onIf: a handler that runs only while the current state is exactly of
// a given type.
template <typename State>
class BaseBloc : public Bloc<State> {
public:
    using Bloc<State>::Bloc;

    // Registers the handler of E; when an event arrives (after the
    // transformer) and the current state is not exactly RequiredState (a
    // subclass does not count), the event is dropped with a debug line.
    template <typename E, typename RequiredState>
    void onIf(typename Bloc<State>::template Handler<E> handler,
              Transformer transformer = Transformer::Concurrent) {
        log.d(this->blocName() + ":onIf");
        QPointer<BaseBloc> self(this);
        this->template on<E>(
            [self, handler = std::move(handler)](E event, Emitter<State> emitter) {
                return guardedCall<E, RequiredState>(self, handler, std::move(event), std::move(emitter));
            },
            transformer);
    }

    template <typename E, typename RequiredState, typename Derived>
    void onIf(QCoro::Task<> (Derived::*method)(E, Emitter<State>),
              Transformer transformer = Transformer::Concurrent) {
        auto* self = static_cast<Derived*>(this);
        onIf<E, RequiredState>(
            [self, method](E e, Emitter<State> emitter) {
                return (self->*method)(std::move(e), std::move(emitter));
            },
            transformer);
    }

private:
    template <typename E, typename RequiredState>
    static QCoro::Task<> guardedCall(QPointer<BaseBloc> self,
                                     typename Bloc<State>::template Handler<E> handler, E event,
                                     Emitter<State> emitter) {
        if (!self) co_return;
        if (!stateIsExactly<RequiredState>(self->state())) {
            log.d(self->blocName() + ":onIf skip due to state need:" + typeName<RequiredState>() +
                  " exist:" + currentStateTypeName(self->state()));
            co_return;
        }
        auto handlerTask = handler(std::move(event), std::move(emitter));
        co_await std::move(handlerTask);
    }
};

}  // namespace softdesk
