#pragma once

#include <QCoroTask>
#include <QString>

namespace softdesk {

// The platform name of this build, where the system speaks of "windows".
inline constexpr const char* kPlatformName = "linux";

// Base of every application service: one lazily made instance each,
// initialised once, and only on a platform that supports it.
class App {
public:
    virtual ~App() = default;

    // Runs initialization() once. Returns at once while a run is under way
    // (a second caller does not wait for it). A result of false or a failure
    // leaves the service uninitialised, so the next call tries again; a
    // failure is passed on to the caller.
    QCoro::Task<> ensureInitialized();

    virtual bool isPlatformCompliant() { return true; }

    bool initialized() const { return _initialized; }
    bool initializing() const { return _initializing; }

protected:
    virtual QCoro::Task<bool> initialization() = 0;
    // The class name used in log lines.
    virtual QString serviceName() const = 0;

private:
    bool _initialized = false;
    bool _initializing = false;
};

}  // namespace softdesk
