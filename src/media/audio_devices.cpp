/*
 * Lists the audio devices through GStreamer's PulseAudio device provider, reports changes, finds
 * and sets the defaults, and tests a microphone by capturing from it. The provider is started
 * once, either by whenReady after loading GStreamer on a worker thread or directly by the first
 * question. Provider and streaming threads never touch the Qt state themselves: they post queued
 * calls. Calls whose capture is silent are kept in a process-wide set, which the microphone check
 * consults and whose changes are announced like device changes.
 */
#include "media/audio_devices.h"

#include "media/gst_support.h"
#include "media/one_shot.h"
#include "media/pulse_control.h"

#include <gst/gst.h>

#include <QCoroThread>
#include <QLoggingCategory>
#include <QMetaObject>
#include <QPointer>
#include <QSet>
#include <QThread>
#include <QTimer>

#include <memory>

Q_LOGGING_CATEGORY(lcDevices, "softdesk.media.devices")

namespace softdesk::media {
namespace {

// The living AudioDevices and the calls whose capture delivers nothing
// (the Qt thread's).
QList<AudioDevices*>& audioDevicesAlive() {
    static QList<AudioDevices*> alive;
    return alive;
}
QSet<const void*>& audioDevicesSilentCaptures() {
    static QSet<const void*> calls;
    return calls;
}

// Turns a GStreamer device into an id, label and kind, or into none when it is neither source nor
// sink, is a monitor, or has no id to address it by.
std::optional<MediaDeviceInfo> describe(GstDevice* device) {
    QString kind;
    if (gst_device_has_classes(device, "Audio/Source"))
        kind = QStringLiteral("audioinput");
    else if (gst_device_has_classes(device, "Audio/Sink"))
        kind = QStringLiteral("audiooutput");
    else
        return std::nullopt;
    // The structure is a copy owned by the caller, and the class string lives inside it, so the
    // string is copied out before the structure is freed.
    GstStructure* properties = gst_device_get_properties(device);
    QString deviceClass;
    if (properties) {
        if (const char* c = gst_structure_get_string(properties, "device.class"))
            deviceClass = QString::fromUtf8(c);
        gst_structure_free(properties);
    }
    // A monitor records an output: it is no microphone.
    if (kind == QLatin1String("audioinput") && deviceClass == QLatin1String("monitor")) return std::nullopt;
    MediaDeviceInfo info;
    info.kind = kind;
    // Not every device class has this property, and reading one that is missing makes GLib warn,
    // so the class is asked first.
    if (g_object_class_find_property(G_OBJECT_GET_CLASS(device), "internal-name")) {
        gchar* name = nullptr;
        g_object_get(device, "internal-name", &name, nullptr);
        info.deviceId = QString::fromUtf8(name ? name : "");
        g_free(name);
    }
    GCharPtr label(gst_device_get_display_name(device));
    info.label = QString::fromUtf8(label ? label.get() : "");
    if (info.deviceId.isEmpty()) return std::nullopt;
    return info;
}

}  // namespace

AudioDevices::AudioDevices(QObject* parent) : QObject(parent) {
    // Registered so that reportSilentCapture can reach it; the destructor must take it out again.
    audioDevicesAlive() << this;
    // Device changes are followed from the start on; the task frees itself
    // when done.
    QCoro::Task<> following = whenReady();
}

void AudioDevices::start() const {
    if (_tried) return;
    // Set before the attempt, so there is only one: after a failure later calls return at once and
    // the lists stay absent for this object's life.
    _tried = true;
    ensureGstInitialized();
    _provider = gst_device_provider_factory_get_by_name("pulsedeviceprovider");
    if (!_provider) {
        qCWarning(lcDevices) << "AudioDevices:start no PulseAudio device provider";
        return;
    }
    GstRef<GstBus> bus(gst_device_provider_get_bus(_provider));
    // The handler goes in before the provider starts, so that changes reported from the very
    // beginning reach it.
    gst_bus_set_sync_handler(bus.get(), reinterpret_cast<GstBusSyncHandler>(&AudioDevices::onBusSync),
                             const_cast<AudioDevices*>(this), nullptr);
    _started = gst_device_provider_start(_provider);
    if (!_started) qCWarning(lcDevices) << "AudioDevices:start the audio server cannot be reached";
}

QCoro::Task<> AudioDevices::whenReady() {
    // Skipped when GStreamer is already loaded or a start was already tried; then the coroutine
    // runs straight through without suspending.
    if (!_tried && !gstReady()) {
        const QPointer<AudioDevices> self(this);
        std::unique_ptr<QThread> loader(QThread::create(&ensureGstInitialized));
        loader->start();
        // Named locals: g++ 12 mishandles temporaries inside co_await.
        auto watcher = qCoro(loader.get());
        auto finished = watcher.waitForFinished();
        co_await std::move(finished);
        // The object may have been destroyed while the thread was loading; start() would then
        // write to freed memory.
        if (!self) co_return;
    }
    start();
}

AudioDevices::~AudioDevices() {
    audioDevicesAlive().removeAll(this);
    // Without a provider there is neither a bus handler nor a reference to give back.
    if (!_provider) return;
    if (_started) gst_device_provider_stop(_provider);  // joins the provider's thread
    GstRef<GstBus> bus(gst_device_provider_get_bus(_provider));
    gst_bus_set_sync_handler(bus.get(), nullptr, nullptr, nullptr);
    gst_object_unref(_provider);
}

int AudioDevices::onBusSync(GstBus*, GstMessage* message, void* data) {
    switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_DEVICE_ADDED:
    case GST_MESSAGE_DEVICE_REMOVED:
    case GST_MESSAGE_DEVICE_CHANGED: {
        auto* self = static_cast<AudioDevices*>(data);
        // This runs on the thread that posted the message, so the signal is queued to the object's
        // own thread. Calls still queued when the object is destroyed are discarded by Qt.
        QMetaObject::invokeMethod(self, &AudioDevices::devicesChanged, Qt::QueuedConnection);
        break;
    }
    default: break;
    }
    // A handler that answers DROP keeps the message out of the bus queue and has to release it
    // itself.
    gst_message_unref(message);
    return GST_BUS_DROP;
}

std::optional<QList<MediaDeviceInfo>> AudioDevices::enumerateDevices() const {
    start();
    if (!_provider || !_started) return std::nullopt;
    GList* devices = gst_device_provider_get_devices(_provider);
    QList<MediaDeviceInfo> inputs, outputs;
    for (GList* l = devices; l; l = l->next) {
        // Two lists are filled so that inputs come before outputs whatever the provider's order:
        // output 1, input 1, output 2 becomes input 1, output 1, output 2.
        if (auto info = describe(GST_DEVICE(l->data)))
            (info->kind == QLatin1String("audioinput") ? inputs : outputs) << *info;
    }
    // The provider hands over both the list and a reference to each device, so both are released
    // here.
    g_list_free_full(devices, gst_object_unref);
    return inputs + outputs;
}

std::optional<QList<MediaDeviceInfo>> AudioDevices::ofKind(const QString& kind) const {
    auto all = enumerateDevices();
    if (!all) return std::nullopt;
    QList<MediaDeviceInfo> result;
    for (const auto& d : *all)
        if (d.kind == kind) result << d;
    return result;
}

std::optional<MediaDeviceInfo> AudioDevices::defaultInput() const {
    const auto defaults = pulse::defaultDevices();
    const auto list = inputs();
    if (!defaults || !list) return std::nullopt;
    // The sound server only names its default, so the name is matched against the device ids to
    // obtain the label and kind as well.
    for (const auto& d : *list)
        if (d.deviceId == defaults->source) return d;
    return std::nullopt;
}

std::optional<MediaDeviceInfo> AudioDevices::defaultOutput() const {
    const auto defaults = pulse::defaultDevices();
    const auto list = outputs();
    if (!defaults || !list) return std::nullopt;
    for (const auto& d : *list)
        if (d.deviceId == defaults->sink) return d;
    return std::nullopt;
}

bool AudioDevices::setDefaultOutput(const QString& deviceId) {
    qCDebug(lcDevices) << "AudioDevices:setDefaultOutput" << deviceId;
    // An id that is not among the current outputs is refused before the sound server is asked,
    // which also covers the case where the devices cannot be listed.
    const auto list = outputs();
    if (!list ||
        std::none_of(list->begin(), list->end(), [&](const auto& d) { return d.deviceId == deviceId; }))
        return false;
    return pulse::setDefaultSink(deviceId);
}

void AudioDevices::reportSilentCapture(const void* call, bool silent) {
    QSet<const void*>& calls = audioDevicesSilentCaptures();
    // A repeated report changes nothing and ends here.
    if (calls.contains(call) == silent) return;
    const bool before = !calls.isEmpty();
    if (silent)
        calls.insert(call);
    else
        calls.remove(call);
    // Only the change between "no silent call" and "some silent call" is announced. With two
    // silent calls, the first one recovering stays quiet and the second one raises the signal.
    if (before == !calls.isEmpty()) return;
    qCDebug(lcDevices) << "AudioDevices:reportSilentCapture"
                       << (silent ? "a call's microphone sends nothing"
                                  : "the calls' microphones send again");
    for (AudioDevices* devices : std::as_const(audioDevicesAlive()))
        QMetaObject::invokeMethod(devices, &AudioDevices::devicesChanged, Qt::QueuedConnection);
}

// The id is taken by value because the coroutine still uses it after suspending, when the caller's
// string may be gone.
QCoro::Task<bool> AudioDevices::checkMicrophone(QString deviceId, int timeoutMs) {
    qCDebug(lcDevices) << "AudioDevices:checkMicrophone" << deviceId;
    // A running call has already shown that its capture delivers nothing, so the check fails
    // without opening a device.
    if (!audioDevicesSilentCaptures().isEmpty()) {
        qCWarning(lcDevices) << "AudioDevices:checkMicrophone a call's microphone sends nothing";
        co_return false;
    }
    // GStreamer has to be initialised before elements can be made, and this does it if nothing has
    // yet.
    start();
    GstElement* pipeline = gst_pipeline_new("microphone-check");
    GstElement* source = gst_element_factory_make("pulsesrc", nullptr);
    GstElement* sink = gst_element_factory_make("fakesink", nullptr);
    if (!pipeline || !source || !sink) {
        // Nothing has been added to the pipeline yet, so each part that was made is released on
        // its own.
        if (pipeline) gst_object_unref(pipeline);
        if (source) gst_object_unref(source);
        if (sink) gst_object_unref(sink);
        co_return false;
    }
    if (!deviceId.isEmpty()) g_object_set(source, "device", deviceId.toUtf8().constData(), nullptr);
    // The handoff signal reports each buffer that arrives. Without sync the sink does not wait for
    // the clock, and without async it does not hold up the state change until a first buffer
    // comes.
    g_object_set(sink, "signal-handoffs", TRUE, "sync", FALSE, "async", FALSE, nullptr);
    // The pipeline takes ownership of both elements, so releasing it at the end releases them too.
    gst_bin_add_many(GST_BIN(pipeline), source, sink, nullptr);
    gst_element_link(source, sink);

    // The timer is the target of the queued result: it lives on this frame,
    // so the result cannot outlive it, and the frame ends even when the
    // owner is gone.
    QTimer timer;
    timer.setSingleShot(true);
    struct Context {
        QObject* target;
        OneShot<bool> result;
        std::atomic<bool> reported{false};
        void report(bool ok) {
            // Buffers keep arriving and errors may come from another thread, so the atomic
            // exchange lets only the first report through.
            if (reported.exchange(true)) return;
            QMetaObject::invokeMethod(
                target, [r = result, ok]() mutable { r.resolve(ok); }, Qt::QueuedConnection);
        }
    };
    auto context = std::make_shared<Context>();
    context->target = &timer;
    auto* raw = context.get();
    g_signal_connect(sink, "handoff", G_CALLBACK(+[](GstElement*, GstBuffer*, GstPad*, gpointer data) {
                         static_cast<Context*>(data)->report(true);
                     }),
                     raw);
    GstRef<GstBus> bus(gst_pipeline_get_bus(GST_PIPELINE(pipeline)));
    gst_bus_set_sync_handler(
        bus.get(),
        [](GstBus*, GstMessage* message, gpointer data) -> GstBusSyncReply {
            if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) static_cast<Context*>(data)->report(false);
            gst_message_unref(message);
            return GST_BUS_DROP;
        },
        raw, nullptr);
    connect(&timer, &QTimer::timeout, &timer, [r = context->result]() mutable { r.resolve(false); });
    // Started before the capture, so a microphone that opens but sends no buffer and no error ends
    // as false after timeoutMs.
    timer.start(timeoutMs);
    bool ok = false;
    // A pipeline that refuses to start is a failure at once, without waiting for the timer.
    if (gst_element_set_state(pipeline, GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE)
        ok = co_await context->result;
    // Stop before the context goes: NULL joins the streaming thread.
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_bus_set_sync_handler(bus.get(), nullptr, nullptr, nullptr);
    gst_object_unref(pipeline);
    if (!ok) qCWarning(lcDevices) << "AudioDevices:checkMicrophone failed" << deviceId;
    co_return ok;
}

}  // namespace softdesk::media
