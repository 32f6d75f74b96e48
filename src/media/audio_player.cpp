/*
 * Plays one sound at a time through a GStreamer playbin that lives from play() to stop(). play()
 * ends the previous sound, turns the source into an address, builds the pipeline and installs
 * onBusSync, which runs on whichever thread posts a message. End and error reports are queued from
 * there to the player's own thread, which restarts a looped sound or stops and emits a signal.
 * _generation ties a report to its start, and _resource has to keep its bytes while a resource
 * sound loops.
 */
#include "media/audio_player.h"

#include "media/call_threads.h"
#include "media/gst_support.h"
#include "media/pulse_control.h"

#include <gst/app/gstappsrc.h>
#include <gst/gst.h>

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMetaObject>
#include <QUrl>

#include <algorithm>

Q_LOGGING_CATEGORY(lcPlayer, "softdesk.media.player")

namespace softdesk::media {

// Holds the generation as it was at the start, so the bus handler needs no read of the changing
// _generation from another thread. The bus deletes it through the destroy function given with the
// handler.
struct AudioPlayer::BusContext {
    AudioPlayer* player;
    quint64 generation;
};

AudioPlayer::AudioPlayer(QObject* parent, std::function<GstElement*()> makeSink)
    : QObject(parent), _makeSink(std::move(makeSink)) {}

AudioPlayer::~AudioPlayer() { stop(); }

QString AudioPlayer::assetPath(const QString& name) { return QStringLiteral(":/assets/audio/") + name; }

bool AudioPlayer::play(const QString& source, bool loop, double volume) {
    qCDebug(lcPlayer) << "AudioPlayer:play" << source << loop << volume;
    // Comes before the source is checked, so a start that fails has still ended the earlier sound.
    // It also means no pipeline uses _resource when it is replaced.
    stop();
    _loop = loop;
    _volume = std::clamp(volume, 0.0, 1.0);
    QString uri;
    if (source.startsWith(QLatin1Char(':'))) {
        QFile file(source);
        if (!file.open(QIODevice::ReadOnly)) {
            qCWarning(lcPlayer) << "AudioPlayer:play no such asset" << source;
            return false;
        }
        _resource = file.readAll();
        // This address only makes playbin create an appsrc; the source-setup handler below gives
        // it the bytes.
        uri = QStringLiteral("appsrc://");
    } else {
        const QFileInfo info(source);
        if (!info.isFile() || !info.isReadable()) {
            qCWarning(lcPlayer) << "AudioPlayer:play cannot read" << source;
            return false;
        }
        _resource.clear();
        uri = QUrl::fromLocalFile(info.absoluteFilePath()).toString(QUrl::FullyEncoded);
    }

    // GStreamer starts with the first sound, not with the player: the call
    // engine makes its player before the SIP agent starts.
    ensureGstInitialized();
    GstElement* playbin = gst_element_factory_make("playbin", nullptr);
    GstElement* sink = _makeSink ? _makeSink() : gst_element_factory_make("pulsesink", nullptr);
    if (!playbin || !sink) {
        if (playbin) gst_object_unref(playbin);
        if (sink) gst_object_unref(sink);
        qCWarning(lcPlayer) << "AudioPlayer:play no player";
        return false;
    }
    // With no chosen device the property stays unset and pulsesink takes the server's default.
    if (!_makeSink && !_outputDeviceId.isEmpty())
        g_object_set(sink, "device", _outputDeviceId.toUtf8().constData(), nullptr);
    // Audio only: no video or subtitle branches.
    gst_util_set_object_arg(G_OBJECT(playbin), "flags", "audio+soft-volume");
    g_object_set(playbin, "uri", uri.toUtf8().constData(), "audio-sink", sink, "volume", _volume, nullptr);
    g_signal_connect(playbin, "source-setup", G_CALLBACK(+[](GstElement*, GstElement* src, gpointer data) {
                         auto* self = static_cast<AudioPlayer*>(data);
                         if (!GST_IS_APP_SRC(src)) return;
                         // The whole (small) sound in one buffer, then the end.
                         const QByteArray& bytes = self->_resource;
                         g_object_set(src, "size", gint64(bytes.size()), "format", GST_FORMAT_BYTES, nullptr);
                         GstBuffer* buffer = gst_buffer_new_memdup(bytes.constData(), gsize(bytes.size()));
                         gst_app_src_push_buffer(GST_APP_SRC(src), buffer);
                         gst_app_src_end_of_stream(GST_APP_SRC(src));
                     }),
                     this);
    _pipeline = playbin;
    _sink = sink;
    ++_generation;
    GstRef<GstBus> bus(gst_element_get_bus(playbin));
    gst_bus_set_sync_handler(bus.get(), reinterpret_cast<GstBusSyncHandler>(&AudioPlayer::onBusSync),
                             new BusContext{this, _generation},
                             [](gpointer data) { delete static_cast<BusContext*>(data); });
    if (gst_element_set_state(playbin, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        qCWarning(lcPlayer) << "AudioPlayer:play cannot start" << source;
        stop();
        return false;
    }
    return true;
}

int AudioPlayer::onBusSync(GstBus*, GstMessage* message, void* data) {
    auto* context = static_cast<BusContext*>(data);
    AudioPlayer* self = context->player;
    const GstMessageType type = GST_MESSAGE_TYPE(message);
    // A ring-tone's threads end with it, like a call's.
    adoptNewStreamingTask(message);
    if (type == GST_MESSAGE_EOS || type == GST_MESSAGE_ERROR) {
        QString text;
        if (type == GST_MESSAGE_ERROR) {
            GError* e = nullptr;
            gst_message_parse_error(message, &e, nullptr);
            text = QString::fromUtf8(e ? e->message : "playback failed");
            g_clear_error(&e);
        }
        // A report of a replaced sound is dropped on the Qt side.
        const quint64 generation = context->generation;
        QMetaObject::invokeMethod(
            self,
            [self, generation, type, text] {
                // On a new player the first start has generation 1; replacing it makes 2 in stop()
                // and 3 in play(), so a late report carrying 1 is dropped here.
                if (generation != self->_generation || !self->_pipeline) return;
                if (type == GST_MESSAGE_ERROR) {
                    qCWarning(lcPlayer) << "AudioPlayer:error" << text;
                    // Stopping comes before the signal, so a slot that starts another sound at
                    // once does not have it cut off.
                    self->stop();
                    emit self->error(text);
                } else if (self->_loop) {
                    self->restart();
                } else {
                    self->stop();
                    emit self->finished();
                }
            },
            Qt::QueuedConnection);
    }
    // A handler that answers GST_BUS_DROP has to release the message itself.
    gst_message_unref(message);
    return GST_BUS_DROP;
}

// Keeps the pipeline and its generation, so the end of the next round still passes the check in
// onBusSync. A resource sound goes through source-setup again, which pushes _resource once more.
void AudioPlayer::restart() {
    // READY and back re-reads the source (an appsrc cannot seek).
    gst_element_set_state(_pipeline, GST_STATE_READY);
    gst_element_set_state(_pipeline, GST_STATE_PLAYING);
}

void AudioPlayer::stop() {
    if (!_pipeline) return;
    qCDebug(lcPlayer) << "AudioPlayer:stop";
    ++_generation;
    // An element has to be in NULL before its last reference goes. This also ends the streaming
    // threads, which could otherwise still call into the player.
    gst_element_set_state(_pipeline, GST_STATE_NULL);
    GstRef<GstBus> bus(gst_element_get_bus(_pipeline));
    gst_bus_set_sync_handler(bus.get(), nullptr, nullptr, nullptr);
    gst_object_unref(_pipeline);
    _pipeline = nullptr;
    _sink = nullptr;
}

void AudioPlayer::setVolume(double volume) {
    _volume = std::clamp(volume, 0.0, 1.0);
    if (_pipeline) g_object_set(_pipeline, "volume", _volume, nullptr);
}

void AudioPlayer::setOutputDevice(const QString& deviceId) {
    qCDebug(lcPlayer) << "AudioPlayer:setOutputDevice" << deviceId;
    _outputDeviceId = deviceId;
    // The stored id serves the next start; only a pulsesink in use is moved now. An empty id has
    // to be resolved to a name, which asks the server and blocks for that time. Without an answer
    // the sound stays where it is.
    if (!_sink || _makeSink) return;
    const QString target = pulse::sinkFor(deviceId);
    if (target.isEmpty())
        qCWarning(lcPlayer) << "AudioPlayer:setOutputDevice no default output";
    else
        g_object_set(_sink, "device", target.toUtf8().constData(), nullptr);
}

}  // namespace softdesk::media
