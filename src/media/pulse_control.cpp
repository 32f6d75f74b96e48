/*
 * Asks the PulseAudio server short questions and blocks the caller until the answer or a time-out.
 * Each request opens its own Connection, starts an operation, and lets wait() drive the main loop
 * until the callback has filled a local result. No connection is kept between calls.
 */
#include "media/pulse_control.h"

#include <pulse/pulseaudio.h>

#include <QElapsedTimer>
#include <QLoggingCategory>

#include <functional>

Q_LOGGING_CATEGORY(lcPulse, "softdesk.media.pulse")

namespace softdesk::media::pulse {
namespace {

// A blocking client connection driven by its own main loop.
class Connection {
public:
    // The clock starts before connecting, so one time-out covers the connection and the request:
    // of 1000 ms, a connection that takes 300 leaves 700 for the answer.
    explicit Connection(int timeoutMs) : _timeoutMs(timeoutMs) {
        _clock.start();
        _loop = pa_mainloop_new();
        _context = pa_context_new(pa_mainloop_get_api(_loop), "softdesk");
        if (!_context || pa_context_connect(_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return;
        // A failed context also ends the wait, rather than using up the time-out, so the state is
        // checked again afterwards.
        _ready = runUntil([this] {
                     const pa_context_state_t state = pa_context_get_state(_context);
                     return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
                 }) &&
                 pa_context_get_state(_context) == PA_CONTEXT_READY;
    }

    ~Connection() {
        if (_context) {
            pa_context_disconnect(_context);
            pa_context_unref(_context);
        }
        // Freed last, because the context works through this loop's API.
        pa_mainloop_free(_loop);
    }

    bool ready() const { return _ready; }
    pa_context* context() const { return _context; }

    // Runs the loop until done() or the deadline; false on time-out or a
    // broken connection.
    bool runUntil(const std::function<bool()>& done) {
        while (!done()) {
            const qint64 left = _timeoutMs - _clock.elapsed();
            // The state counts only once _ready is set; while connecting, the constructor's own
            // condition looks at it.
            if (left <= 0 || (_ready && !PA_CONTEXT_IS_GOOD(pa_context_get_state(_context)))) return false;
            // The prepare call takes microseconds, hence the factor: 700 ms left becomes 700000.
            if (pa_mainloop_prepare(_loop, int(left) * 1000) < 0 || pa_mainloop_poll(_loop) < 0 ||
                pa_mainloop_dispatch(_loop) < 0)
                return false;
        }
        return true;
    }

    // Takes over the operation's reference; null means the request could not be sent. True says
    // only that the operation no longer runs, so callers also check what their callback stored.
    bool wait(pa_operation* operation) {
        if (!operation) return false;
        const bool ok =
            runUntil([operation] { return pa_operation_get_state(operation) != PA_OPERATION_RUNNING; });
        // Cancelling keeps the callback from running later with a pointer to the caller's local
        // result.
        if (!ok) pa_operation_cancel(operation);
        pa_operation_unref(operation);
        return ok;
    }

private:
    int _timeoutMs;
    QElapsedTimer _clock;
    pa_mainloop* _loop = nullptr;
    pa_context* _context = nullptr;
    bool _ready = false;
};

}  // namespace

std::optional<DefaultDevices> defaultDevices(int timeoutMs) {
    Connection connection(timeoutMs);
    if (!connection.ready()) {
        qCWarning(lcPulse) << "pulse:defaultDevices no server";
        return std::nullopt;
    }
    struct Result {
        bool done = false;
        DefaultDevices devices;
    } result;
    auto* operation = pa_context_get_server_info(
        connection.context(),
        [](pa_context*, const pa_server_info* info, void* data) {
            auto* r = static_cast<Result*>(data);
            if (info) {
                r->devices.sink = QString::fromUtf8(info->default_sink_name ? info->default_sink_name : "");
                r->devices.source =
                    QString::fromUtf8(info->default_source_name ? info->default_source_name : "");
            }
            // Set even without server info; the names then stay empty, and a caller gets empty
            // strings rather than no value.
            r->done = true;
        },
        &result);
    if (!connection.wait(operation) || !result.done) return std::nullopt;
    return result.devices;
}

bool setDefaultSink(const QString& name, int timeoutMs) {
    if (name.isEmpty()) return false;
    Connection connection(timeoutMs);
    if (!connection.ready()) {
        qCWarning(lcPulse) << "pulse:setDefaultSink no server";
        return false;
    }
    struct Result {
        bool success = false;
    } result;
    const QByteArray utf8 = name.toUtf8();
    auto* operation = pa_context_set_default_sink(
        connection.context(), utf8.constData(),
        [](pa_context*, int success, void* data) { static_cast<Result*>(data)->success = success != 0; },
        &result);
    return connection.wait(operation) && result.success;
}

// A given id comes back unchecked and without contact to the server. Only an empty one costs a
// blocking request, and the result is empty when there is no server or no default.
QString sinkFor(const QString& deviceId) {
    if (!deviceId.isEmpty()) return deviceId;
    const auto defaults = defaultDevices();
    return defaults ? defaults->sink : QString();
}

QString sourceFor(const QString& deviceId) {
    if (!deviceId.isEmpty()) return deviceId;
    const auto defaults = defaultDevices();
    return defaults ? defaults->source : QString();
}

}  // namespace softdesk::media::pulse
