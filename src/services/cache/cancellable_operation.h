#pragma once

#include <QCoroSignal>
#include <QCoroTask>
#include <QObject>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace softdesk {

// What a waiter receives when the operation it waits for is cancelled.
class OperationCanceled : public std::runtime_error {
public:
    OperationCanceled() : std::runtime_error("the operation was cancelled") {}
};

class OperationNotifier : public QObject {
    Q_OBJECT
signals:
    void finished();
};

// A started fetch whose result can be dropped: cancel() wakes every waiter
// with OperationCanceled and keeps the handlers from running.
template <typename T>
class CancellableOperation : public std::enable_shared_from_this<CancellableOperation<T>> {
public:
    using Fetch = std::function<QCoro::Task<T>()>;
    using OnValue = std::function<void(const T&)>;
    using OnError = std::function<void(std::exception_ptr)>;

    // Starts `fetch`; when it ends (and the operation was not cancelled) the
    // matching handler runs before the operation counts as completed.
    static std::shared_ptr<CancellableOperation> start(Fetch fetch, OnValue onValue = {},
                                                       OnError onError = {}) {
        auto op = std::shared_ptr<CancellableOperation>(new CancellableOperation());
        drive(op, std::move(fetch), std::move(onValue), std::move(onError));
        return op;
    }

    bool isCompleted() const { return _finished && !_canceled; }
    bool isCanceled() const { return _canceled; }

    void cancel() {
        if (_canceled || _finished) return;
        _canceled = true;
        emit _notifier->finished();
    }

    // The value; rethrows the fetch's failure; OperationCanceled after cancel.
    QCoro::Task<T> result() {
        auto self = this->shared_from_this();
        if (!_finished && !_canceled) co_await qCoro(self->_notifier.get(), &OperationNotifier::finished);
        if (self->_canceled) throw OperationCanceled();
        if (self->_error) std::rethrow_exception(self->_error);
        // A copy: QCoro's return_value moves from an lvalue.
        T value = *self->_value;
        co_return value;
    }

private:
    CancellableOperation() : _notifier(std::make_unique<OperationNotifier>()) {}

    static QCoro::Task<> drive(std::shared_ptr<CancellableOperation> self, Fetch fetch, OnValue onValue,
                               OnError onError) {
        std::optional<T> value;
        std::exception_ptr error;
        try {
            auto fetchTask = fetch();
            value = co_await std::move(fetchTask);
        } catch (...) {
            error = std::current_exception();
        }
        if (self->_canceled) co_return;
        try {
            if (value && onValue) onValue(*value);
            if (error && onError) onError(error);
        } catch (...) {
            if (!error) error = std::current_exception();
        }
        self->_value = std::move(value);
        self->_error = error;
        self->_finished = true;
        emit self->_notifier->finished();
    }

    std::unique_ptr<OperationNotifier> _notifier;
    std::optional<T> _value;
    std::exception_ptr _error;
    bool _finished = false;
    bool _canceled = false;
};

}  // namespace softdesk
