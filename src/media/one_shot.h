#pragma once

// A single result that one coroutine can await. Resolved or rejected on the
// Qt thread that awaits it; the waiter resumes right there. Values of the
// GStreamer threads reach it through a queued call first.

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <utility>

namespace softdesk::media {

template <typename T>
class OneShot {
    struct State {
        std::optional<T> value;
        std::exception_ptr error;
        std::coroutine_handle<> waiter;
    };

public:
    bool isDone() const { return _state->value.has_value() || _state->error; }

    void resolve(T value) {
        if (isDone()) return;
        _state->value = std::move(value);
        wake();
    }

    void reject(std::exception_ptr error) {
        if (isDone()) return;
        _state->error = std::move(error);
        wake();
    }

    auto operator co_await() const {
        struct Awaiter {
            std::shared_ptr<State> state;
            bool await_ready() const noexcept { return state->value.has_value() || state->error; }
            void await_suspend(std::coroutine_handle<> handle) noexcept { state->waiter = handle; }
            T await_resume() {
                if (state->error) std::rethrow_exception(state->error);
                return std::move(*state->value);
            }
        };
        return Awaiter{_state};
    }

private:
    void wake() {
        // Keep the state alive while the waiter runs: it may drop the last
        // reference to this OneShot.
        auto state = _state;
        if (auto waiter = std::exchange(state->waiter, {})) waiter.resume();
    }

    std::shared_ptr<State> _state = std::make_shared<State>();
};

}  // namespace softdesk::media
