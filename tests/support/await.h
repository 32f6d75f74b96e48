#pragma once

// Runs a coroutine to its end from a test, turning the event loop meanwhile.
// (QCoro::waitFor of this QCoro version hangs on a task that ended by
// throwing before its first suspension.)

#include <QCoreApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QEventLoop>

#include <exception>
#include <optional>
#include <stdexcept>

namespace softdesk::test {

namespace detail {
template <typename T>
QCoro::Task<> capture(QCoro::Task<T> task, std::optional<T>& value, std::exception_ptr& error, bool& done) {
    try {
        value = co_await std::move(task);
    } catch (...) {
        error = std::current_exception();
    }
    done = true;
}
inline QCoro::Task<> capture(QCoro::Task<> task, std::exception_ptr& error, bool& done) {
    try {
        co_await std::move(task);
    } catch (...) {
        error = std::current_exception();
    }
    done = true;
}
inline void spin(const bool& done, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (!done) {
        if (timer.elapsed() > timeoutMs)
            throw std::runtime_error("test::await: the task did not finish in time");
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
}
}  // namespace detail

template <typename T>
T await(QCoro::Task<T> task, int timeoutMs = 30000) {
    std::optional<T> value;
    std::exception_ptr error;
    bool done = false;
    detail::capture(std::move(task), value, error, done);
    detail::spin(done, timeoutMs);
    if (error) std::rethrow_exception(error);
    return std::move(*value);
}

inline void await(QCoro::Task<> task, int timeoutMs = 30000) {
    std::exception_ptr error;
    bool done = false;
    detail::capture(std::move(task), error, done);
    detail::spin(done, timeoutMs);
    if (error) std::rethrow_exception(error);
}

}  // namespace softdesk::test
