// The capture path of a call: device, echo cancellation, Opus, the gate
// that holds our audio back, and the caps the offers wait for.

#include "media/webrtc_session.h"

#include "media/audio_devices.h"
#include "media/gst_support.h"
#include "media/one_shot.h"
#include "media/pulse_control.h"
#include "media/webrtc_session_parts.h"

#define GST_USE_UNSTABLE_API
#include <gst/webrtc/webrtc.h>

#include <QMetaObject>

namespace softdesk::media {

using namespace session_parts;
using sip::MediaError;

void WebRtcSession::buildSendPath() {
    auto add = [this](GstElement* e) {
        gst_bin_add(GST_BIN(_pipeline), e);
        return e;
    };
    // Capture: device -> 48 kHz mono -> echo cancellation -> Opus -> gate.
    // The device delivers the format itself (PulseAudio converts in the
    // server; an element that stands in for it negotiates), so no
    // converter runs for every block.
    _input =
        add(_options.makeInput ? _options.makeInput() : makeElement("pulsesrc", QStringLiteral("input")));
    if (!_options.makeInput) {
        if (!_config.inputDeviceId.isEmpty())
            g_object_set(_input, "device", _config.inputDeviceId.toUtf8().constData(), nullptr);
        // One Opus frame per block: the encoder waits for 20 ms anyway,
        // and half the blocks are half the wake-ups of the send path.
        g_object_set(_input, "buffer-time", gint64(80000), "latency-time", gint64(20000), nullptr);
    }
    GstElement* rawCaps = add(makeElement("capsfilter"));
    CapsRef caps(rawAudioCaps());
    g_object_set(rawCaps, "caps", caps.get(), nullptr);
    // A device that delivers nothing (a pipe source whose writer stopped, a
    // stuck server module) would leave the encoder without caps, and with
    // no caps there is no offer or answer: the call goes with silence from
    // a source of its own instead, which starts only when it is needed
    // (see checkCapture) and stays until the call ends. A device that
    // delivered and pauses is waited for much longer: under load a working
    // capture comes late or skips a second, and each switch would cost
    // the far end a jump in our stream.
    _microphone = add(makeElement("input-selector", QStringLiteral("microphone")));
    g_object_set(_microphone, "sync-streams", FALSE, nullptr);
    _silence = add(makeElement("audiotestsrc", QStringLiteral("silence")));
    gst_util_set_object_arg(G_OBJECT(_silence), "wave", "silence");
    g_object_set(_silence, "is-live", TRUE, "do-timestamp", TRUE, "samplesperbuffer", 960, nullptr);
    gst_element_set_locked_state(_silence, TRUE);
    GstElement* silenceCaps = add(makeElement("capsfilter"));
    g_object_set(silenceCaps, "caps", caps.get(), nullptr);
    if (!gst_element_link_many(_input, rawCaps, _microphone, nullptr) ||
        !gst_element_link_many(_silence, silenceCaps, _microphone, nullptr))
        throw MediaError("cannot link the capture path");
    {
        GstRef<GstPad> device(gst_element_get_static_pad(_microphone, "sink_0"));
        g_object_set(_microphone, "active-pad", device.get(), nullptr);
    }
    GstRef<GstPad> captured(gst_element_get_static_pad(rawCaps, "src"));
    // Runs on the device's thread.
    gst_pad_add_probe(
        captured.get(), GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_BUFFER_LIST),
        [](GstPad*, GstPadProbeInfo*, gpointer data) -> GstPadProbeReturn {
            auto* self = static_cast<WebRtcSession*>(data);
            self->_capturedAt = std::max<qint64>(steadyNowMs(), 1);
            if (self->_microphoneSilent && !self->_captureBackQueued.exchange(true))
                QMetaObject::invokeMethod(
                    self, [self] { self->checkCapture(); }, Qt::QueuedConnection);
            return GST_PAD_PROBE_OK;
        },
        this, nullptr);
    // A device that comes back after the silence took over may hand on
    // what it captured meanwhile, stamped with times the silence already
    // sent: time going back makes the far end's jitter buffer take it for
    // drift and hold seconds of audio. Once the silence ran, blocks wholly
    // before what went out are dropped. Runs on the active input's thread.
    GstRef<GstPad> selected(gst_element_get_static_pad(_microphone, "src"));
    gst_pad_add_probe(
        selected.get(), GST_PAD_PROBE_TYPE_BUFFER,
        [](GstPad*, GstPadProbeInfo* info, gpointer data) -> GstPadProbeReturn {
            auto* self = static_cast<WebRtcSession*>(data);
            GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
            if (!GST_BUFFER_PTS_IS_VALID(buffer) || !GST_BUFFER_DURATION_IS_VALID(buffer))
                return GST_PAD_PROBE_OK;
            const auto end = qint64(GST_BUFFER_PTS(buffer) + GST_BUFFER_DURATION(buffer));
            if (end <= self->_selectedUntil && self->_silenceStarted) return GST_PAD_PROBE_DROP;
            self->_selectedUntil = end;
            return GST_PAD_PROBE_OK;
        },
        this, nullptr);
    GstElement* dsp = nullptr;
    const QString probeName = _name + QStringLiteral("-echo");
    if (_options.audioProcessing) {
        dsp = add(makeElement("webrtcdsp"));
        g_object_set(dsp, "probe", probeName.toUtf8().constData(), "echo-cancel", TRUE, "noise-suppression",
                     TRUE, nullptr);
    }
    // The processing keeps the raw caps, which the encoder takes as they
    // are: no converter between them.
    GstElement* encoder = add(makeElement("opusenc"));
    g_object_set(encoder, "frame-size", 20, "inband-fec", TRUE, nullptr);
    gst_util_set_object_arg(G_OBJECT(encoder), "audio-type", "voice");
    _opusPay = add(makeElement("rtpopuspay"));
    g_object_set(_opusPay, "pt", guint(_opusPayloadType), nullptr);
    _gate = add(makeElement("valve", QStringLiteral("gate")));
    gst_util_set_object_arg(G_OBJECT(_gate), "drop-mode", "forward-sticky-events");
    g_object_set(_gate, "drop", TRUE, nullptr);  // until connected (isSending)
    GstElement* mux = add(makeElement("rtpdtmfmux"));
    _dtmfSource = add(makeElement("rtpdtmfsrc"));
    g_object_set(_dtmfSource, "pt", guint(_offeredDtmf.first().payloadType), "clock-rate",
                 guint(_offeredDtmf.first().clockRate), nullptr);

    bool linked = dsp ? gst_element_link_many(_microphone, dsp, encoder, _opusPay, _gate, nullptr)
                      : gst_element_link_many(_microphone, encoder, _opusPay, _gate, nullptr);
    linked = linked && gst_element_link_pads(_gate, "src", mux, "sink_%u") &&
             gst_element_link_pads(_dtmfSource, "src", mux, "priority_sink_%u") &&
             gst_element_link_pads(mux, "src", _webrtc, "sink_%u");
    if (!linked) throw MediaError("cannot link the capture path");
    // The mux gives its inputs the caps its output takes, Opus' 48 kHz,
    // and refuses others: the DTMF source would stamp events at 8000 Hz
    // by that clock, or, set to its own, stop the pipeline. The events'
    // clock is the one the call settled (the source's); the mux rewrites
    // no clock, only the source, sequence and time base.
    GstRef<GstPad> dtmfOut(gst_element_get_static_pad(_dtmfSource, "src"));
    GstRef<GstPad> dtmfIn(gst_pad_get_peer(dtmfOut.get()));
    gst_pad_add_probe(
        dtmfIn.get(),
        GstPadProbeType(GST_PAD_PROBE_TYPE_QUERY_DOWNSTREAM | GST_PAD_PROBE_TYPE_PUSH |
                        GST_PAD_PROBE_TYPE_PULL),
        [](GstPad*, GstPadProbeInfo* info, gpointer) -> GstPadProbeReturn {
            GstQuery* query = GST_PAD_PROBE_INFO_QUERY(info);
            const bool answered = GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_PULL;
            if (GST_QUERY_TYPE(query) == GST_QUERY_ACCEPT_CAPS && !answered) {
                GstCaps* caps = nullptr;
                gst_query_parse_accept_caps(query, &caps);
                if (encodingOf(caps) != QLatin1String("TELEPHONE-EVENT")) return GST_PAD_PROBE_OK;
                gst_query_set_accept_caps_result(query, TRUE);
                return GST_PAD_PROBE_HANDLED;
            }
            if (GST_QUERY_TYPE(query) != GST_QUERY_CAPS || !answered) return GST_PAD_PROBE_OK;
            GstCaps* result = nullptr;
            gst_query_parse_caps_result(query, &result);
            if (!result) return GST_PAD_PROBE_OK;
            CapsRef unclocked(gst_caps_copy(result));
            for (guint i = 0; i < gst_caps_get_size(unclocked.get()); ++i)
                gst_structure_remove_field(gst_caps_get_structure(unclocked.get(), i), "clock-rate");
            gst_query_set_caps_result(query, unclocked.get());
            return GST_PAD_PROBE_OK;
        },
        nullptr, nullptr);

    // webrtcbin writes its SDP from the last caps on its sink pad and the
    // mux forwards those of whichever input pushed last: keep Opus there.
    GstRef<GstPad> muxSrc(gst_element_get_static_pad(mux, "src"));
    gst_pad_add_probe(
        muxSrc.get(), GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM,
        [](GstPad*, GstPadProbeInfo* info, gpointer) -> GstPadProbeReturn {
            GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
            if (GST_EVENT_TYPE(event) != GST_EVENT_CAPS) return GST_PAD_PROBE_OK;
            GstCaps* c = nullptr;
            gst_event_parse_caps(event, &c);
            return encodingOf(c) == QLatin1String("TELEPHONE-EVENT") ? GST_PAD_PROBE_DROP : GST_PAD_PROBE_OK;
        },
        nullptr, nullptr);
    // Tell the Qt side when Opus caps reached webrtcbin: offers and
    // answers are made only after that.
    GstRef<GstPad> peer(gst_pad_get_peer(muxSrc.get()));
    gst_pad_add_probe(
        peer.get(), GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM,
        [](GstPad*, GstPadProbeInfo* info, gpointer data) -> GstPadProbeReturn {
            GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
            if (GST_EVENT_TYPE(event) != GST_EVENT_CAPS) return GST_PAD_PROBE_OK;
            GstCaps* c = nullptr;
            gst_event_parse_caps(event, &c);
            if (encodingOf(c) != QLatin1String("OPUS")) return GST_PAD_PROBE_OK;
            int pt = -1;
            gst_structure_get_int(gst_caps_get_structure(c, 0), "payload", &pt);
            auto* self = static_cast<WebRtcSession*>(data);
            self->_capsPayloadType = pt;
            QMetaObject::invokeMethod(
                self,
                [self] {
                    auto waiters = std::move(self->_capsWaiters);
                    self->_capsWaiters.clear();
                    for (auto& w : waiters)
                        w();
                },
                Qt::QueuedConnection);
            return GST_PAD_PROBE_OK;
        },
        this, nullptr);
}

bool WebRtcSession::isSending() const {
    // Not before DTLS is up either: until then webrtcbin holds the send path
    // back, and a live capture that waited hands on a burst of old audio
    // (a test tone) or jumps its timestamps by the wait (PulseAudio) once
    // it lets go. The far side's jitter buffer took either for clock drift.
    return _connected && !_muted && !_held && sdp::sends(_localDirection) && sdp::receives(_remoteDirection);
}

void WebRtcSession::watchCapture() {
    _captureWatchedFrom = steadyNowMs();
    const int shortest =
        std::min({_options.silentCaptureMs, _options.stalledCaptureMs, _options.silentReportMs});
    _captureTimer.start(std::max(shortest / 4, 10));
}

void WebRtcSession::checkCapture() {
    _captureBackQueued = false;
    if (_closed || !_microphone || !_silence) return;
    const qint64 now = steadyNowMs();
    const qint64 quiet = now - std::max<qint64>(_capturedAt, _captureWatchedFrom);
    if (_capturedAt && !_captureSeen) {
        // How late the device started: what the bounds rest on.
        _captureSeen = true;
        qCDebug(lcSession) << "WebRtcSession:checkCapture the microphone's first block after"
                           << _capturedAt - _captureWatchedFrom << "ms" << _name;
    }
    if (_microphoneSilent) {
        if (_capturedAt > _silencedAt) useSilence(false);
    } else if (quiet >= (_capturedAt ? _options.stalledCaptureMs : _options.silentCaptureMs)) {
        useSilence(true);
    }
    // The agent hears of it only after a longer while: a late start or a
    // gap must not flash a banner or turn on do-not-disturb.
    const bool report = _microphoneSilent && quiet >= _options.silentReportMs;
    if (report == _silenceReported) return;
    _silenceReported = report;
    if (report)
        qCWarning(lcSession) << "WebRtcSession:checkCapture the microphone sends nothing for" << quiet << "ms"
                             << _name;
    AudioDevices::reportSilentCapture(this, report);
    emit microphoneSilent(report);
}

void WebRtcSession::useSilence(bool silent) {
    GstRef<GstPad> device(gst_element_get_static_pad(_microphone, "sink_0"));
    GstRef<GstPad> silence(gst_element_get_static_pad(_microphone, "sink_1"));
    if (silent && !_silenceStarted) {
        _silenceStarted = true;
        gst_element_set_locked_state(_silence, FALSE);
        gst_element_sync_state_with_parent(_silence);
    }
    g_object_set(_microphone, "active-pad", silent ? silence.get() : device.get(), nullptr);
    _microphoneSilent = silent;
    _silencedAt = steadyNowMs();
    if (silent)
        qCInfo(lcSession)
            << "WebRtcSession:useSilence the microphone sends nothing; the call goes with silence" << _name;
    else
        qCDebug(lcSession) << "WebRtcSession:useSilence the microphone sends again" << _name;
}

QCoro::Task<> WebRtcSession::waitForOpusCaps(int payloadType) {
    // Caps come again after a payload type change: wait for the one asked.
    QElapsedTimer clock;
    clock.start();
    bool silenceWaited = false;
    while (_capsPayloadType != payloadType) {
        if (_closed) throw MediaError("the media session is closed");
        const qint64 left = _options.capsTimeoutMs - clock.elapsed();
        if (left <= 0) {
            if (_capsPayloadType >= 0) co_return;  // Opus flows; the new payload type is on its way
            if (!silenceWaited && !_capturedAt && _microphone && _silence) {
                // No caps without a block: the call must not wait on the
                // device. The silence gets a wait of its own, also when the
                // capture watch has just started it: its caps are on the way.
                silenceWaited = true;
                if (!_microphoneSilent) useSilence(true);
                clock.restart();
                continue;
            }
            throw MediaError("no audio from the capture device");
        }
        OneShot<bool> tick;
        _capsWaiters.push_back([tick]() mutable { tick.resolve(true); });
        _failWaiters.push_back([tick](const QString& reason) mutable { tick.reject(mediaError(reason)); });
        QTimer timer;
        timer.setSingleShot(true);
        connect(&timer, &QTimer::timeout, this, [tick]() mutable { tick.resolve(false); });
        timer.start(int(left));
        co_await tick;
    }
}

void WebRtcSession::applyGate() {
    if (_gate) g_object_set(_gate, "drop", isSending() ? FALSE : TRUE, nullptr);
}

void WebRtcSession::setHold(bool onHold) {
    qCDebug(lcSession) << "WebRtcSession:setHold" << _name << onHold;
    _held = onHold;
    applyGate();
}

void WebRtcSession::setMuted(bool muted) {
    qCDebug(lcSession) << "WebRtcSession:setMuted" << _name << muted;
    _muted = muted;
    applyGate();
}

void WebRtcSession::setInputDevice(QString deviceId) {
    qCDebug(lcSession) << "WebRtcSession:setInputDevice" << _name << deviceId;
    _config.inputDeviceId = deviceId;
    if (!_input || _options.makeInput) return;
    // A running stream moves; an empty id means the default of now.
    const QString target = pulse::sourceFor(deviceId);
    if (target.isEmpty())
        qCWarning(lcSession) << "WebRtcSession:setInputDevice no default input";
    else
        g_object_set(_input, "device", target.toUtf8().constData(), nullptr);
}

}  // namespace softdesk::media
