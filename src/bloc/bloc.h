#pragma once

// The event-driven controller base. Views add events; one handler per event
// type runs as a coroutine and publishes states through its Emitter. A state
// equal to the current one is not published again (the first emit always
// is). Handlers of one type run concurrently unless a transformer says
// otherwise.
//
// A handler starts from the event loop, after the code that added its event
// went on: never nested inside the adder (a handler, a SIP or socket
// callback), whose loop over live state may not expect it to change under
// it. Handlers start in the order their events were added.
//
// Handlers are coroutines that may outlive their controller: after every
// co_await, check `emit.isDone()` before touching the controller.

#include "base/app_logs.h"
#include "base/task_helper.h"
#include "base/type_name.h"
#include "bloc/bloc_base.h"

#include <QCoroTask>
#include <QMetaObject>

#include <deque>
#include <functional>
#include <memory>
#include <typeindex>
#include <unordered_map>
#include <variant>
#include <vector>

namespace softdesk {

enum class Transformer {
    Concurrent,   // every event runs at once
    Sequential,   // one after another, in arrival order
    Restartable,  // a newer event supersedes the running one (its emitter goes inactive)
    Droppable,    // events that arrive while one runs are dropped
};

template <typename State>
class Bloc;

namespace detail {
template <typename State>
struct EmitterControl {
    Bloc<State>* bloc = nullptr;  // cleared when the controller is destroyed
    bool active = true;           // false once the handler ended or was superseded
};

template <typename T>
struct IsVariant : std::false_type {};
template <typename... Ts>
struct IsVariant<std::variant<Ts...>> : std::true_type {};
}  // namespace detail

// Whether `state` is exactly of type S: the active alternative of a variant
// state, or the state type itself. A subclass never counts.
template <typename S, typename State>
bool stateIsExactly(const State& state) {
    if constexpr (detail::IsVariant<State>::value) {
        return std::holds_alternative<S>(state);
    } else {
        return std::is_same_v<S, State>;
    }
}

// The type name of the current state (the active alternative of a variant).
template <typename State>
QString currentStateTypeName(const State& state) {
    if constexpr (detail::IsVariant<State>::value) {
        return std::visit([](const auto& alt) { return typeName<std::decay_t<decltype(alt)>>(); }, state);
    } else {
        return typeName<State>();
    }
}

template <typename State>
class Emitter {
public:
    Emitter() = default;

    // Publishes `state` unless this handler is done or it equals the current
    // state. Emitting after close is logged as an error.
    void operator()(State state) const;

    // True once the handler was superseded, the controller closed or it is gone.
    bool isDone() const {
        return !_control || !_control->active || !_control->bloc || _control->bloc->isClosed();
    }

private:
    friend class Bloc<State>;
    explicit Emitter(std::shared_ptr<detail::EmitterControl<State>> control) : _control(std::move(control)) {}
    std::shared_ptr<detail::EmitterControl<State>> _control;
};

template <typename State>
class Bloc : public BlocBase {
public:
    template <typename E>
    using Handler = std::function<QCoro::Task<>(E, Emitter<State>)>;

    Bloc(QString name, State initial) : BlocBase(std::move(name)), _state(std::move(initial)) {}

    ~Bloc() override {
        for (auto& weak : _controls) {
            if (auto c = weak.lock()) c->bloc = nullptr;
        }
    }

    const State& state() const { return _state; }

    // Registers the one handler of event type E.
    template <typename E>
    void on(Handler<E> handler, Transformer transformer = Transformer::Concurrent) {
        const std::type_index key(typeid(E));
        if (_slots.count(key)) {
            log.e(blocName() + ":on", "a handler for " + typeName<E>() + " is registered already");
            return;
        }
        auto slot = std::make_unique<Slot<E>>();
        slot->transformer = transformer;
        slot->handler = std::move(handler);
        _slots.emplace(key, std::move(slot));
    }

    // A member-function handler: on<E>(&MyBloc::_onEvent).
    template <typename E, typename Derived>
    void on(QCoro::Task<> (Derived::*method)(E, Emitter<State>),
            Transformer transformer = Transformer::Concurrent) {
        auto* self = static_cast<Derived*>(this);
        on<E>(Handler<E>([self, method](E e, Emitter<State> emitter) {
                  return (self->*method)(std::move(e), emitter);
              }),
              transformer);
    }

    template <typename E>
    void add(E event) {
        if (isClosed()) {
            log.e(blocName() + ":add", "Cannot add new events after calling close (" + typeName<E>() + ")");
            return;
        }
        auto it = _slots.find(std::type_index(typeid(E)));
        if (it == _slots.end()) {
            log.e(blocName() + ":add", "no handler registered for " + typeName<E>());
            return;
        }
        auto* slot = static_cast<Slot<E>*>(it->second.get());
        // `running` counts the events taken in whose handler has not ended,
        // started or not.
        switch (slot->transformer) {
        case Transformer::Concurrent: schedule(slot, std::move(event)); break;
        case Transformer::Sequential:
            if (slot->running > 0) {
                slot->queue.push_back(std::move(event));
            } else {
                schedule(slot, std::move(event));
            }
            break;
        case Transformer::Droppable:
            if (slot->running == 0) schedule(slot, std::move(event));
            break;
        case Transformer::Restartable:
            // Supersedes the running handler and one that has not started yet.
            for (auto& weak : slot->live) {
                if (auto c = weak.lock()) c->active = false;
            }
            schedule(slot, std::move(event));
            break;
        }
    }

    // Ends event handling: later adds and emits are refused (and logged);
    // running handlers see their emitter done; events not started yet never
    // start (logged as adds after close are).
    virtual QCoro::Task<> close() {
        markClosed();
        for (auto& [key, slot] : _slots)
            slot->dropQueued(blocName());
        co_return;
    }

protected:
    // Publishes directly, outside any handler (e.g. from a listener callback).
    void publish(State state) { applyState(std::move(state)); }

private:
    friend class Emitter<State>;

    struct SlotBase {
        virtual ~SlotBase() = default;
        virtual void dropQueued(const QString& blocName) = 0;
        Transformer transformer = Transformer::Concurrent;
        int running = 0;
        std::vector<std::weak_ptr<detail::EmitterControl<State>>> live;
    };
    template <typename E>
    struct Slot : SlotBase {
        void dropQueued(const QString& blocName) override {
            for (std::size_t i = 0; i < queue.size(); ++i)
                logRefused<E>(blocName);
            queue.clear();
        }
        Handler<E> handler;
        std::deque<E> queue;
    };

    template <typename E>
    static void logRefused(const QString& blocName) {
        log.e(blocName + ":add", "Cannot add new events after calling close (" + typeName<E>() + ")");
    }

    void applyState(State state) {
        if (isClosed()) {
            log.e(blocName() + ":emit", "Cannot emit new states after calling close");
            return;
        }
        if (_emitted && state == _state) return;
        _state = std::move(state);
        _emitted = true;
        emit stateChanged();
    }

    // Takes the event in now and starts its handler from the event loop;
    // queued calls to one object keep their order.
    template <typename E>
    void schedule(Slot<E>* slot, E event) {
        auto control = std::make_shared<detail::EmitterControl<State>>();
        control->bloc = this;
        slot->running++;
        std::erase_if(slot->live, [](const auto& w) { return w.expired(); });
        slot->live.push_back(control);
        std::erase_if(_controls, [](const auto& w) { return w.expired(); });
        _controls.push_back(control);
        // A call still queued when the controller goes is dropped with it.
        QMetaObject::invokeMethod(
            this,
            [this, slot, control, event = std::move(event)]() mutable {
                start<E>(slot, std::move(event), std::move(control));
            },
            Qt::QueuedConnection);
    }

    template <typename E>
    void start(Slot<E>* slot, E event, std::shared_ptr<detail::EmitterControl<State>> control) {
        const std::type_index key(typeid(E));
        if (!control->active) {  // superseded before it started
            finished<E>(key);
            return;
        }
        if (isClosed()) {
            control->active = false;
            logRefused<E>(blocName());
            finished<E>(key);
            return;
        }
        startTask(run<E>(slot->handler, std::move(event), control, key), blocName() + ":" + typeName<E>());
    }

    // Runs one handler; afterwards, if the controller still exists, lets the
    // next queued event of a sequential type start.
    template <typename E>
    static QCoro::Task<> run(Handler<E> handler, E event,
                             std::shared_ptr<detail::EmitterControl<State>> control, std::type_index key) {
        try {
            auto handlerTask = handler(std::move(event), Emitter<State>(control));
            co_await std::move(handlerTask);
        } catch (...) {
            if (control->bloc) {
                log.e(control->bloc->blocName() + ":" + typeName<E>(), ErrorInfo::fromCurrentException());
            }
        }
        control->active = false;
        if (Bloc* bloc = control->bloc) bloc->template finished<E>(key);
    }

    template <typename E>
    void finished(std::type_index key) {
        auto it = _slots.find(key);
        if (it == _slots.end()) return;
        auto* slot = static_cast<Slot<E>*>(it->second.get());
        slot->running--;
        if (slot->transformer == Transformer::Sequential && slot->running == 0 && !slot->queue.empty() &&
            !isClosed()) {
            E next = std::move(slot->queue.front());
            slot->queue.pop_front();
            schedule(slot, std::move(next));
        }
    }

    State _state;
    bool _emitted = false;
    std::unordered_map<std::type_index, std::unique_ptr<SlotBase>> _slots;
    std::vector<std::weak_ptr<detail::EmitterControl<State>>> _controls;
};

template <typename State>
void Emitter<State>::operator()(State state) const {
    if (!_control || !_control->bloc) return;  // the controller is gone
    if (!_control->active) return;             // superseded or finished
    _control->bloc->applyState(std::move(state));
}

}  // namespace softdesk
