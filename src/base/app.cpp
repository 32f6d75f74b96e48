/*
 * Runs a service's initialization until it succeeds once, with two flags that turn away repeated
 * and overlapping calls.
 */
#include "base/app.h"

#include "base/app_logs.h"

namespace softdesk {

QCoro::Task<> App::ensureInitialized() {
    if (!isPlatformCompliant()) {
        log.w(serviceName() + ":ensureInitialized is not current platform (" + kPlatformName + ") compliant");
        co_return;
    }
    if (_initialized || _initializing) co_return;
    _initializing = true;
    try {
        auto initializationTask = initialization();
        const bool ok = co_await std::move(initializationTask);
        _initialized = ok;
        _initializing = false;
    } catch (...) {
        // Cleared before the rethrow; left set, it would make later calls return without trying
        // again.
        _initializing = false;
        throw;
    }
}

}  // namespace softdesk
