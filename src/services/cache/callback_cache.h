#pragma once

#include "base/app_logs.h"
#include "services/cache/callback_stack.h"
#include "services/cache/cancellable_operation.h"

#include <QDateTime>

#include <functional>
#include <memory>
#include <optional>

namespace softdesk {

using CacheClock = std::function<QDateTime()>;

namespace detail {

// The state both caches share: the running operation, the value and when it
// was stored. Fresh for 5 seconds.
template <typename T>
class CacheCore {
public:
    static constexpr qint64 kFreshMs = 5000;

    explicit CacheCore(const char* name, CacheClock clock)
        : _name(name),
          _clock(clock ? std::move(clock) : CacheClock([] { return QDateTime::currentDateTime(); })) {}

    ~CacheCore() {
        // Handlers of an operation still running must not reach a dead cache.
        if (_operation) _operation->cancel();
    }

    bool hasValue() const { return _value.has_value(); }
    bool isRunning() const { return _operation && !_operation->isCompleted() && !_operation->isCanceled(); }

protected:
    QString tag(const char* method) const { return QString::fromLatin1(_name) + ':' + method; }

    bool newOperationAllowed() const { return !isRunning(); }

    bool isCacheExpired() const {
        try {
            if (!_lastUpdate) return false;
            return _lastUpdate->addMSecs(kFreshMs) < _clock();
        } catch (const std::exception& e) {
            log.e(tag("isCacheExpired"), e);
            return true;
        }
    }

    void updateCache(const T& value) {
        log.d(tag("_updateCache"));
        _value = value;
        _lastUpdate = _clock();
    }

    void clear() {
        _operation.reset();
        _value.reset();
        _lastUpdate.reset();
    }

    // First load: every caller waits for the one fetch in flight.
    QCoro::Task<T> firstLoad(typename CancellableOperation<T>::Fetch fetch) {
        if (newOperationAllowed()) _operation = CancellableOperation<T>::start(std::move(fetch));
        auto operation = _operation;
        auto resultTask = operation->result();
        const T value = co_await std::move(resultTask);
        // A cancelled operation threw above, so the cache is still alive.
        updateCache(value);
        co_return value;
    }

    QCoro::Task<> disposeCore() {
        log.d(tag("dispose"));
        try {
            if (_operation) _operation->cancel();
        } catch (const std::exception& e) {
            log.e(tag("dispose"), e);
        }
        clear();
        co_return;
    }

    const char* _name;
    CacheClock _clock;
    std::shared_ptr<CancellableOperation<T>> _operation;
    std::optional<QDateTime> _lastUpdate;
    std::optional<T> _value;
};

}  // namespace detail

// A stale-while-revalidate cache of one list: the cached value at once, and
// when it is older than 5 s a background refresh whose result goes to the
// update callback of the caller that started it.
template <typename T>
class CallbackCache : public detail::CacheCore<T> {
    using Core = detail::CacheCore<T>;

public:
    using Fetch = std::function<QCoro::Task<T>()>;
    using Update = std::function<void(const T&)>;

    explicit CallbackCache(CacheClock clock = {}) : Core("CallbackCache", std::move(clock)) {}

    QCoro::Task<T> get(Fetch fetch, Update onUpdate) {
        log.d("CallbackCache:get");
        if (!this->_value) {
            QCoro::Task<T> load = this->firstLoad(std::move(fetch));
            T loaded = co_await std::move(load);
            co_return loaded;
        }
        // The stale value is taken first: a fetch that fails before it
        // suspends has emptied the cache by the time start() returns.
        T value = *this->_value;
        if (this->isCacheExpired() && this->newOperationAllowed()) {
            this->_operation = CancellableOperation<T>::start(
                std::move(fetch),
                [this, onUpdate](const T& value) {
                    this->updateCache(value);
                    if (onUpdate) onUpdate(value);
                },
                [this](std::exception_ptr error) {
                    try {
                        std::rethrow_exception(error);
                    } catch (...) {
                        log.e("CallbackCache:onError", ErrorInfo::fromCurrentException());
                    }
                    this->clear();
                });
        }
        co_return value;  // a copy: QCoro moves from an lvalue
    }

    QCoro::Task<> dispose() { return this->disposeCore(); }
};

// Like CallbackCache, but a refresh's result goes to every caller since the
// previous refresh, the most recent first.
template <typename T>
class MultiCallbackCache : public detail::CacheCore<T> {
    using Core = detail::CacheCore<T>;

public:
    using Fetch = std::function<QCoro::Task<T>()>;
    using Update = std::function<void(const T&)>;

    explicit MultiCallbackCache(CacheClock clock = {}) : Core("MultiCallbackCache", std::move(clock)) {}

    // `identity`: see CallbackStack; null for a callback made by this caller.
    QCoro::Task<T> get(Fetch fetch, Update onUpdate, const void* identity = nullptr) {
        log.d("MultiCallbackCache:get");
        if (!this->_value) {
            QCoro::Task<T> load = this->firstLoad(std::move(fetch));
            T loaded = co_await std::move(load);
            co_return loaded;
        }
        _stack.push(std::move(onUpdate), identity);
        // Taken before the refresh starts, which may empty the cache at once.
        T value = *this->_value;
        if (this->isCacheExpired() && this->newOperationAllowed()) {
            this->_operation = CancellableOperation<T>::start(
                std::move(fetch),
                [this](const T& value) {
                    this->updateCache(value);
                    loopStack();
                },
                [this](std::exception_ptr) { this->clear(); });
        }
        co_return value;  // a copy: QCoro moves from an lvalue
    }

    // The callback stack is kept: its callbacks hear the next refresh.
    QCoro::Task<> dispose() { return this->disposeCore(); }

    std::size_t pendingCallbacks() const { return _stack.size(); }

private:
    void loopStack() {
        while (_stack.isNotEmpty()) {
            auto callback = _stack.pop();
            try {
                if (*callback) (*callback)(*this->_value);
            } catch (...) {
                log.d("MultiCallbackCache:_loopStack", ErrorInfo::fromCurrentException());
            }
        }
    }

    CallbackStack<T> _stack;
};

}  // namespace softdesk
