#include "media/webrtc_session.h"

#include "media/call_threads.h"
#include "media/gst_support.h"
#include "media/one_shot.h"
#include "media/pulse_control.h"
#include "media/sdp_text.h"
#include "media/stun_servers.h"

#define GST_USE_UNSTABLE_API
#include <gst/sdp/sdp.h>
#include <gst/webrtc/webrtc.h>
// gio names a member "signals", which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <nice/agent.h>
#include <nice/interfaces.h>
#pragma pop_macro("signals")

#include <QLoggingCategory>
#include <QMetaObject>
#include <QRandomGenerator>
#include <QScopeGuard>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#ifdef __GLIBC__
#include <malloc.h>
#endif

Q_LOGGING_CATEGORY(lcSession, "softdesk.media.session")

namespace softdesk::media {
namespace {

using sip::MediaDirection;
using sip::MediaError;

constexpr int kDtmfVolume = 25;  // dBm0 below full scale, a usual level
constexpr int kCommaPauseMs = 2000;
constexpr int kIceCheckPacingMs = 10;
// libnice's idle time-out once ICE has nominated its pair: the check timer
// stops this long after the last check (a margin for a late renewal of the
// checks, which starts the timer again).
constexpr int kIceIdleAfterNominationMs = 500;

std::atomic<int> sessionCounter{0};

struct PromiseDeleter {
    void operator()(GstPromise* p) const { gst_promise_unref(p); }
};
using PromisePtr = std::shared_ptr<GstPromise>;

int dtmfEventNumber(QChar c) {
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) return c.unicode() - '0';
    switch (c.unicode()) {
    case '*': return 10;
    case '#': return 11;
    case 'A': return 12;
    case 'B': return 13;
    case 'C': return 14;
    case 'D': return 15;
    default: return -1;
    }
}

QChar dtmfTone(int event) {
    static const char tones[] = "0123456789*#ABCD";
    return event >= 0 && event < 16 ? QChar::fromLatin1(tones[event]) : QChar();
}

QString encodingOf(GstCaps* caps) {
    if (!caps || gst_caps_get_size(caps) == 0) return {};
    const char* name = gst_structure_get_string(gst_caps_get_structure(caps, 0), "encoding-name");
    return name ? QString::fromUtf8(name).toUpper() : QString();
}

GstCaps* rawAudioCaps() {
    return gst_caps_from_string("audio/x-raw,format=S16LE,layout=interleaved,rate=48000,channels=1");
}

// The first stamp wins; later ones change nothing.
void stampOnce(std::atomic<qint64>& at) {
    qint64 none = 0;
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    at.compare_exchange_strong(none, std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

qint64 steadyNowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// webrtcbin's receive bin hands every datagram from the ICE source's thread
// to a queue's thread before DTLS-SRTP and the RTP session, and the jitter
// buffer hands it on to a third: one wake-up more per packet than the work
// needs. The queue is needed only until the transport is up (data waits at
// its output while ICE and DTLS settle, and the ICE source must go on
// answering checks meanwhile). Once the call is connected, the source feeds
// DTLS-SRTP itself: nothing on that path blocks (the jitter buffer only
// stores the packet). The swap is made while the source's pad is idle; the
// queue, unlinked, stops on the owner's thread.
struct ReceiveShortcut {
    GstRef<GstElement> queue;
    QPointer<QObject> owner;
};

GstPadProbeReturn shortcutReceiveQueue(GstPad* source, GstPadProbeInfo*, gpointer data) {
    auto* shortcut = static_cast<ReceiveShortcut*>(data);
    GstElement* queue = shortcut->queue.get();
    GstRef<GstPad> in(gst_element_get_static_pad(queue, "sink")),
        out(gst_element_get_static_pad(queue, "src"));
    GstRef<GstPad> target(gst_pad_get_peer(out.get()));
    // The session closes (and so stops this pad) before it goes.
    if (!target || !gst_pad_is_linked(in.get()) || !shortcut->owner) return GST_PAD_PROBE_REMOVE;
    gst_pad_unlink(source, in.get());
    gst_pad_unlink(out.get(), target.get());
    if (gst_pad_link(source, target.get()) != GST_PAD_LINK_OK) {
        qCWarning(lcSession) << "WebRtcSession:shortcutReceiveQueue cannot link; the queue stays";
        gst_pad_link(source, in.get());
        gst_pad_link(out.get(), target.get());
        return GST_PAD_PROBE_REMOVE;
    }
    auto stopped = std::make_shared<GstRef<GstElement>>(GST_ELEMENT(gst_object_ref(queue)));
    QMetaObject::invokeMethod(
        shortcut->owner,
        [stopped] {
            gst_element_set_locked_state(stopped->get(), TRUE);
            gst_element_set_state(stopped->get(), GST_STATE_NULL);
        },
        Qt::QueuedConnection);
    return GST_PAD_PROBE_REMOVE;
}

void shortcutReceiveQueues(GstElement* webrtc, QObject* owner) {
    std::vector<GstRef<GstElement>> queues;
    GstIterator* all = gst_bin_iterate_recurse(GST_BIN(webrtc));
    GValue item = G_VALUE_INIT;
    while (gst_iterator_next(all, &item) == GST_ITERATOR_OK) {
        auto* element = GST_ELEMENT(g_value_get_object(&item));
        GstElementFactory* factory = gst_element_get_factory(element);
        GstObject* parent = GST_OBJECT_PARENT(element);
        if (factory && g_strcmp0(GST_OBJECT_NAME(factory), "queue") == 0 && parent &&
            g_strcmp0(G_OBJECT_TYPE_NAME(parent), "TransportReceiveBin") == 0)
            queues.emplace_back(GST_ELEMENT(gst_object_ref(element)));
        g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(all);
    for (auto& queue : queues) {
        GstRef<GstPad> in(gst_element_get_static_pad(queue.get(), "sink"));
        GstRef<GstPad> source(gst_pad_get_peer(in.get()));
        if (!source) continue;
        gst_pad_add_probe(source.get(), GST_PAD_PROBE_TYPE_IDLE, &shortcutReceiveQueue,
                          new ReceiveShortcut{std::move(queue), owner},
                          [](gpointer data) { delete static_cast<ReceiveShortcut*>(data); });
    }
}

// Every address of every interface, loopback included. Left to itself
// libnice leaves loopback out once another interface is up, and then a far
// end on the same machine (the demo's, reachable only at 127.0.0.1) never
// gets a check through.
QStringList hostAddresses() {
    QStringList addresses;
    GList* ips = nice_interfaces_get_local_ips(TRUE);
    for (GList* ip = ips; ip; ip = ip->next)
        addresses << QString::fromUtf8(static_cast<const char*>(ip->data));
    g_list_free_full(ips, g_free);
    return addresses;
}

std::exception_ptr mediaError(const QString& text) {
    return std::make_exception_ptr(MediaError(text.toStdString()));
}

}  // namespace

WebRtcSession::WebRtcSession(sip::MediaSessionConfig config, WebRtcSessionOptions options, QObject* parent)
    : sip::MediaSession(parent),
      _config(std::move(config)),
      _options(std::move(options)),
      _name(QStringLiteral("call%1").arg(++sessionCounter)) {
    ensureGstInitialized();
    _toneTimer.setSingleShot(true);
    _toneTimer.setTimerType(Qt::PreciseTimer);
    connect(&_toneTimer, &QTimer::timeout, this, &WebRtcSession::playNextTone);
    _originSessionId = QString::number(QRandomGenerator::global()->bounded(Q_INT64_C(1), Q_INT64_C(1) << 62));
}

WebRtcSession::~WebRtcSession() { close(); }

bool WebRtcSession::isSending() const {
    // Not before DTLS is up either: until then webrtcbin holds the send path
    // back, and a live capture that waited hands on a burst of old audio
    // (a test tone) or jumps its timestamps by the wait (PulseAudio) once
    // it lets go. The far side's jitter buffer took either for clock drift.
    return _connected && !_muted && !_held && sdp::sends(_localDirection) && sdp::receives(_remoteDirection);
}

void WebRtcSession::build() {
    _pipeline = gst_pipeline_new(_name.toUtf8().constData());
    // One clock for both devices and the network: a device's own clock jumps
    // when its stream moves to another device, which leaves the far side's
    // audio late at playback (silence).
    GstClock* clock = gst_system_clock_obtain();
    gst_pipeline_use_clock(GST_PIPELINE(_pipeline), clock);
    gst_object_unref(clock);
    try {
        auto add = [this](GstElement* e) {
            gst_bin_add(GST_BIN(_pipeline), e);
            return e;
        };
        _webrtc = add(makeElement("webrtcbin", QStringLiteral("webrtc")));
        g_object_set(_webrtc, "bundle-policy", GST_WEBRTC_BUNDLE_POLICY_MAX_BUNDLE, "latency",
                     guint(_options.jitterBufferMs), nullptr);
        // One that let an earlier call wait out its deadline is left out.
        _stunUrl = StunServers::instance().pick(_config.iceServers, _config.stunAnswerDeadlineMs);
        if (!_stunUrl.isEmpty()) g_object_set(_webrtc, "stun-server", _stunUrl.toUtf8().constData(), nullptr);

        // webrtcbin owns the agent: take a reference for the settings and give
        // it back (ref_sink would steal webrtcbin's).
        GObject* ice = nullptr;
        g_object_get(_webrtc, "ice-agent", &ice, nullptr);
        if (ice) {
            setBoolIfExists(ice, "ice-tcp", false);
            if (g_object_class_find_property(G_OBJECT_GET_CLASS(ice), "agent")) {
                GObject* nice = nullptr;
                g_object_get(ice, "agent", &nice, nullptr);
                if (nice) {
                    setBoolIfExists(nice, "upnp", false);
                    // Connectivity checks paced at 10 ms rather than libnice's
                    // 20 (RFC 8445 allows down to 5): with a handful of pairs
                    // the checks and the nomination end some 30 ms sooner,
                    // and so does the first audio.
                    if (g_object_class_find_property(G_OBJECT_GET_CLASS(nice), "stun-pacing-timer"))
                        g_object_set(nice, "stun-pacing-timer", guint(kIceCheckPacingMs), nullptr);
                    setBoolIfExists(nice, "ice-tcp", false);
                    const QStringList addresses =
                        _options.localAddresses.isEmpty() ? hostAddresses() : _options.localAddresses;
                    for (const QString& address : addresses) {
                        NiceAddress local;
                        nice_address_init(&local);
                        if (nice_address_set_from_string(&local, address.toUtf8().constData()))
                            nice_agent_add_local_address(NICE_AGENT(nice), &local);
                        else
                            qCWarning(lcSession) << "WebRtcSession:build bad local address" << address;
                    }
                    // Kept (with this reference) for the ICE tail, see
                    // onIceConnectionState.
                    _niceAgent = nice;
                }
            }
            g_object_unref(ice);
        } else {
            qCWarning(lcSession) << "WebRtcSession:build webrtcbin has no ICE agent";
        }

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
        GstElement* dsp = nullptr;
        const QString probeName = _name + QStringLiteral("-echo");
        if (_options.audioProcessing) {
            dsp = add(makeElement("webrtcdsp"));
            g_object_set(dsp, "probe", probeName.toUtf8().constData(), "echo-cancel", TRUE,
                         "noise-suppression", TRUE, nullptr);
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

        bool linked = dsp ? gst_element_link_many(_input, rawCaps, dsp, encoder, _opusPay, _gate, nullptr)
                          : gst_element_link_many(_input, rawCaps, encoder, _opusPay, _gate, nullptr);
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
                return encodingOf(c) == QLatin1String("TELEPHONE-EVENT") ? GST_PAD_PROBE_DROP
                                                                         : GST_PAD_PROBE_OK;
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

        // Playback: the far side's decoder links to the head of this chain
        // when its stream appears, and decodes to the format the device then
        // takes as it is. The sink does not wait for a first buffer (async
        // off): a live pipeline would not start before that.
        _playback = add(makeElement("capsfilter", QStringLiteral("playback")));
        g_object_set(_playback, "caps", caps.get(), nullptr);
        GstElement* probe = nullptr;
        if (_options.audioProcessing) probe = add(makeElement("webrtcechoprobe", probeName));
        _latencyQueries.watch(probe);
        _output = add(_options.makeOutput ? _options.makeOutput()
                                          : makeElement("pulsesink", QStringLiteral("output")));
        if (!_options.makeOutput) {
            if (!_config.outputDeviceId.isEmpty())
                g_object_set(_output, "device", _config.outputDeviceId.toUtf8().constData(), nullptr);
            g_object_set(_output, "buffer-time", gint64(80000), "latency-time", gint64(10000), nullptr);
        }
        g_object_set(_output, "async", FALSE, nullptr);
        linked = probe ? gst_element_link_many(_playback, probe, _output, nullptr)
                       : gst_element_link_many(_playback, _output, nullptr);
        if (!linked) throw MediaError("cannot link the playback path");
    } catch (const std::exception& e) {
        gst_object_unref(_pipeline);
        _pipeline = nullptr;
        if (_niceAgent) g_object_unref(_niceAgent);
        _niceAgent = nullptr;
        _webrtc = nullptr;
        throw MediaError(e.what());
    }

    g_signal_connect(_webrtc, "pad-added", G_CALLBACK(&WebRtcSession::onPadAdded), this);
    g_signal_connect(_webrtc, "notify::ice-gathering-state", G_CALLBACK(&WebRtcSession::onGatheringState),
                     this);
    g_signal_connect(_webrtc, "notify::connection-state", G_CALLBACK(&WebRtcSession::onConnectionState),
                     this);
    g_signal_connect(_webrtc, "on-ice-candidate", G_CALLBACK(&WebRtcSession::onIceCandidate), this);
    g_signal_connect(_webrtc, "notify::ice-connection-state",
                     G_CALLBACK(&WebRtcSession::onIceConnectionState), this);
    // The far stream's jitter buffer is made for its first packet.
    if (GstRef<GstElement> rtpbin{gst_bin_get_by_name(GST_BIN(_webrtc), "rtpbin")})
        g_signal_connect(rtpbin.get(), "new-jitterbuffer",
                         G_CALLBACK(+[](GstElement*, GstElement*, guint, guint, gpointer data) {
                             stampOnce(static_cast<WebRtcSession*>(data)->_firstRtpAt);
                         }),
                         this);
    GstRef<GstBus> bus(gst_pipeline_get_bus(GST_PIPELINE(_pipeline)));
    gst_bus_set_sync_handler(bus.get(), reinterpret_cast<GstBusSyncHandler>(&WebRtcSession::onBusSync), this,
                             nullptr);
}

void WebRtcSession::startPipeline() {
    if (_closed) throw MediaError("the media session is closed");
    if (_started) return;
    build();
    _started = true;
    if (gst_element_set_state(_pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
        throw MediaError("the audio pipeline does not start");
    qCDebug(lcSession) << "WebRtcSession:start" << _name;
}

void WebRtcSession::onPadAdded(GstElement*, GstPad* pad, gpointer data) {
    if (GST_PAD_DIRECTION(pad) != GST_PAD_SRC) return;
    static_cast<WebRtcSession*>(data)->linkIncoming(pad);
}

// Runs on a streaming thread: the far side's stream gets its decoder here,
// before its first buffer.
void WebRtcSession::linkIncoming(GstPad* pad) {
    CapsRef caps(gst_pad_get_current_caps(pad));
    if (!caps) caps.reset(gst_pad_query_caps(pad, nullptr));
    const QString encoding = encodingOf(caps.get());
    std::vector<GstElement*> chain;
    try {
        if (encoding == QLatin1String("OPUS")) {
            // The decoder gives the playback caps itself (48 kHz, mono).
            chain = {makeElement("rtpopusdepay"), makeElement("opusdec")};
            g_object_set(chain[1], "plc", TRUE, nullptr);
        } else if (encoding == QLatin1String("TELEPHONE-EVENT")) {
            chain = {makeElement("rtpdtmfdepay"), makeElement("fakesink")};
            g_object_set(chain[1], "async", FALSE, "sync", FALSE, nullptr);
        } else {
            chain = {makeElement("fakesink")};
            g_object_set(chain[0], "async", FALSE, "sync", FALSE, nullptr);
        }
    } catch (const std::exception& e) {
        for (auto* e2 : chain)
            gst_object_unref(e2);
        qCWarning(lcSession) << "WebRtcSession:linkIncoming" << e.what();
        return;
    }
    for (auto* e : chain)
        gst_bin_add(GST_BIN(_pipeline), e);
    for (size_t i = 0; i + 1 < chain.size(); ++i)
        gst_element_link(chain[i], chain[i + 1]);
    if (encoding == QLatin1String("TELEPHONE-EVENT")) {
        // When the far side's first packet is an event (it sends no audio
        // yet, or a digit came first), this pad is the one webrtcbin asks
        // whether the call's receiving end takes the codec of our next
        // offer; the events' depayloader takes Opus nowhere, and without an
        // answer there is no offer (no hold, no resume). Opus is the Opus
        // chain's to take.
        GstRef<GstPad> head(gst_element_get_static_pad(chain[0], "sink"));
        gst_pad_add_probe(
            head.get(), GstPadProbeType(GST_PAD_PROBE_TYPE_QUERY_DOWNSTREAM | GST_PAD_PROBE_TYPE_PUSH),
            [](GstPad*, GstPadProbeInfo* info, gpointer) -> GstPadProbeReturn {
                GstQuery* query = GST_PAD_PROBE_INFO_QUERY(info);
                if (GST_QUERY_TYPE(query) != GST_QUERY_CAPS) return GST_PAD_PROBE_OK;
                GstCaps* filter = nullptr;
                gst_query_parse_caps(query, &filter);
                if (!filter || gst_caps_is_empty(filter) || gst_caps_is_any(filter) ||
                    encodingOf(filter).isEmpty() || encodingOf(filter) == QLatin1String("TELEPHONE-EVENT"))
                    return GST_PAD_PROBE_OK;
                gst_query_set_caps_result(query, filter);
                return GST_PAD_PROBE_HANDLED;
            },
            nullptr, nullptr);
    }
    if (encoding == QLatin1String("OPUS")) {
        // One far stream plays; another one (unexpected with one bundled
        // transceiver) is decoded into a fake sink rather than failing.
        GstRef<GstPad> head(gst_element_get_static_pad(_playback, "sink"));
        if (gst_pad_is_linked(head.get())) {
            GstElement* spare = makeElement("fakesink");
            g_object_set(spare, "async", FALSE, "sync", FALSE, nullptr);
            gst_bin_add(GST_BIN(_pipeline), spare);
            gst_element_link(chain.back(), spare);
            chain.push_back(spare);
            qCWarning(lcSession) << "WebRtcSession:linkIncoming a second far stream is not played";
        } else {
            gst_element_link(chain.back(), _playback);
        }
        GstRef<GstPad> decoded(gst_element_get_static_pad(chain[1], "src"));
        gst_pad_add_probe(
            decoded.get(), GST_PAD_PROBE_TYPE_BUFFER,
            [](GstPad*, GstPadProbeInfo*, gpointer data) -> GstPadProbeReturn {
                auto* self = static_cast<WebRtcSession*>(data);
                stampOnce(self->_firstDecodedAt);
                QMetaObject::invokeMethod(
                    self,
                    [self] {
                        if (self->_firstAudio || self->_closed) return;
                        self->_firstAudio = true;
                        emit self->firstAudioDecoded();
                    },
                    Qt::QueuedConnection);
                return GST_PAD_PROBE_REMOVE;
            },
            this, nullptr);
    }
    for (auto* e : chain)
        gst_element_sync_state_with_parent(e);
    GstRef<GstPad> sink(gst_element_get_static_pad(chain.front(), "sink"));
    if (gst_pad_link(pad, sink.get()) != GST_PAD_LINK_OK)
        qCWarning(lcSession) << "WebRtcSession:linkIncoming cannot link" << encoding;
    qCDebug(lcSession) << "WebRtcSession:linkIncoming" << _name << encoding;
}

void WebRtcSession::onGatheringState(GstElement* webrtc, void*, gpointer data) {
    GstWebRTCICEGatheringState state = GST_WEBRTC_ICE_GATHERING_STATE_NEW;
    g_object_get(webrtc, "ice-gathering-state", &state, nullptr);
    if (state != GST_WEBRTC_ICE_GATHERING_STATE_COMPLETE) return;
    auto* self = static_cast<WebRtcSession*>(data);
    QMetaObject::invokeMethod(
        self,
        [self] {
            self->_gatheringComplete = true;
            auto waiters = std::move(self->_gatheringWaiters);
            self->_gatheringWaiters.clear();
            for (auto& w : waiters)
                w();
        },
        Qt::QueuedConnection);
}

void WebRtcSession::onConnectionState(GstElement* webrtc, void*, gpointer data) {
    GstWebRTCPeerConnectionState state = GST_WEBRTC_PEER_CONNECTION_STATE_NEW;
    g_object_get(webrtc, "connection-state", &state, nullptr);
    auto* self = static_cast<WebRtcSession*>(data);
    if (state == GST_WEBRTC_PEER_CONNECTION_STATE_CONNECTED) {
        stampOnce(self->_connectedAt);
        QMetaObject::invokeMethod(
            self,
            [self] {
                if (self->_connected || self->_closed) return;
                self->_connected = true;
                self->applyGate();
                qCDebug(lcSession) << "WebRtcSession:connected" << self->_name;
                if (self->_webrtc) shortcutReceiveQueues(self->_webrtc, self);
                self->watchReceivedPackets();
                // Tones typed while the media came up go now.
                if (!self->_pendingTones.isEmpty() && !self->_toneOn && !self->_toneTimer.isActive())
                    self->playNextTone();
                emit self->connected();
            },
            Qt::QueuedConnection);
    } else if (state == GST_WEBRTC_PEER_CONNECTION_STATE_FAILED) {
        QMetaObject::invokeMethod(
            self, [self] { self->fail(QStringLiteral("ICE or DTLS failed")); }, Qt::QueuedConnection);
    }
}

void WebRtcSession::onIceConnectionState(GstElement* webrtc, void*, gpointer data) {
    GstWebRTCICEConnectionState state = GST_WEBRTC_ICE_CONNECTION_STATE_NEW;
    g_object_get(webrtc, "ice-connection-state", &state, nullptr);
    auto* self = static_cast<WebRtcSession*>(data);
    if (state == GST_WEBRTC_ICE_CONNECTION_STATE_CONNECTED ||
        state == GST_WEBRTC_ICE_CONNECTION_STATE_COMPLETED)
        stampOnce(self->_iceConnectedAt);
    if (state == GST_WEBRTC_ICE_CONNECTION_STATE_COMPLETED)
        QMetaObject::invokeMethod(
            self, [self] { self->shortenIceTail(); }, Qt::QueuedConnection);
}

void WebRtcSession::shortenIceTail() {
    // After the nomination libnice's check timer goes on ticking at the
    // pacing interval for its idle time-out (5 s), which only matters while a
    // pair may still fail: every call woke its ICE thread 500 times for
    // nothing.
    if (_closed || !_niceAgent ||
        !g_object_class_find_property(G_OBJECT_GET_CLASS(_niceAgent), "idle-timeout"))
        return;
    g_object_set(_niceAgent, "idle-timeout", guint(kIceIdleAfterNominationMs), nullptr);
}

void WebRtcSession::watchReceivedPackets() {
    if (!_webrtc || _config.mediaInactivityMs <= 0) return;
    std::vector<GstRef<GstElement>> sources;
    GstIterator* all = gst_bin_iterate_recurse(GST_BIN(_webrtc));
    GValue item = G_VALUE_INIT;
    while (gst_iterator_next(all, &item) == GST_ITERATOR_OK) {
        auto* element = GST_ELEMENT(g_value_get_object(&item));
        GstElementFactory* factory = gst_element_get_factory(element);
        if (factory && g_strcmp0(GST_OBJECT_NAME(factory), "nicesrc") == 0)
            sources.emplace_back(GST_ELEMENT(gst_object_ref(element)));
        g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(all);
    for (auto& source : sources) {
        GstRef<GstPad> pad(gst_element_get_static_pad(source.get(), "src"));
        if (!pad) continue;
        // Runs on the source's thread; the pipeline's NULL state (close)
        // joins it before the session goes.
        gst_pad_add_probe(
            pad.get(), GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_BUFFER_LIST),
            [](GstPad*, GstPadProbeInfo*, gpointer data) -> GstPadProbeReturn {
                static_cast<WebRtcSession*>(data)->_lastReceivedAt = steadyNowMs();
                return GST_PAD_PROBE_OK;
            },
            this, nullptr);
    }
    _lastReceivedAt = steadyNowMs();
    _inactivityTimer.setInterval(std::clamp(_config.mediaInactivityMs / 4, 50, 1000));
    connect(&_inactivityTimer, &QTimer::timeout, this, &WebRtcSession::checkInactivity, Qt::UniqueConnection);
    _inactivityTimer.start();
}

void WebRtcSession::watchInactivity() {
    if (_inactivityWatched) return;
    qCDebug(lcSession) << "WebRtcSession:watchInactivity" << _name;
    _inactivityWatched = true;
    // The silence counts from now (or from the connection, when later).
    _lastReceivedAt = steadyNowMs();
}

void WebRtcSession::checkInactivity() {
    if (_closed || !_connected || !_inactivityWatched) return;
    // A far end that holds us (recvonly, inactive) or answers our hold may
    // send nothing at all: its silence then is no sign of its end, and the
    // bound starts afresh once it sends again.
    if (_remoteDirection == sip::MediaDirection::RecvOnly ||
        _remoteDirection == sip::MediaDirection::Inactive) {
        _lastReceivedAt = steadyNowMs();
        return;
    }
    if (steadyNowMs() - _lastReceivedAt < _config.mediaInactivityMs) return;
    qCWarning(lcSession) << "WebRtcSession:checkInactivity" << _name << "nothing received for"
                         << _config.mediaInactivityMs << "ms";
    _inactivityTimer.stop();
    emit mediaInactive();
}

WebRtcSession::Timeline WebRtcSession::timeline() const {
    return {_describedAt, _iceConnectedAt, _connectedAt, _firstRtpAt, _firstDecodedAt};
}

void WebRtcSession::onIceCandidate(GstElement*, unsigned, char* candidate, gpointer data) {
    auto* self = static_cast<WebRtcSession*>(data);
    QString text = QString::fromUtf8(candidate);
    if (text.startsWith(QLatin1String("a="))) text = text.mid(2);
    if (text.isEmpty()) return;
    QMetaObject::invokeMethod(
        self,
        [self, text] {
            if (!self->_candidates.contains(text)) self->_candidates << text;
            if (text.contains(QLatin1String(" typ srflx"))) {
                auto waiters = std::move(self->_reflexiveWaiters);
                self->_reflexiveWaiters.clear();
                for (auto& w : waiters)
                    w();
            }
        },
        Qt::QueuedConnection);
}

int WebRtcSession::onBusSync(GstBus*, GstMessage* message, gpointer data) {
    auto* self = static_cast<WebRtcSession*>(data);
    switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_ERROR: {
        GError* error = nullptr;
        gchar* debug = nullptr;
        gst_message_parse_error(message, &error, &debug);
        const QString text = QString::fromUtf8(error ? error->message : "pipeline error");
        qCWarning(lcSession) << "WebRtcSession:error" << GST_OBJECT_NAME(GST_MESSAGE_SRC(message)) << text
                             << (debug ? debug : "");
        g_clear_error(&error);
        g_free(debug);
        QMetaObject::invokeMethod(
            self, [self, text] { self->fail(text); }, Qt::QueuedConnection);
        break;
    }
    case GST_MESSAGE_ELEMENT: {
        const GstStructure* s = gst_message_get_structure(message);
        if (s && gst_structure_has_name(s, "dtmf-event") &&
            QByteArray(GST_OBJECT_NAME(GST_MESSAGE_SRC(message))).startsWith("rtpdtmfdepay")) {
            int number = -1;
            gst_structure_get_int(s, "number", &number);
            const QChar tone = dtmfTone(number);
            if (!tone.isNull())
                QMetaObject::invokeMethod(
                    self,
                    [self, tone] {
                        if (!self->_closed) emit self->dtmfReceived(tone);
                    },
                    Qt::QueuedConnection);
        }
        break;
    }
    case GST_MESSAGE_STREAM_STATUS: adoptNewStreamingTask(message); break;
    default: break;
    }
    gst_message_unref(message);
    return GST_BUS_DROP;
}

void WebRtcSession::fail(const QString& reason) {
    if (_closed) return;
    rejectPending(reason);
    if (_failedReported) return;
    _failedReported = true;
    qCWarning(lcSession) << "WebRtcSession:failed" << _name << reason;
    emit failed(reason);
}

void WebRtcSession::rejectPending(const QString& reason) {
    auto waiters = std::move(_failWaiters);
    _failWaiters.clear();
    for (auto& w : waiters)
        w(reason);
}

QCoro::Task<> WebRtcSession::waitForOpusCaps(int payloadType) {
    // Caps come again after a payload type change: wait for the one asked.
    QElapsedTimer clock;
    clock.start();
    while (_capsPayloadType != payloadType) {
        if (_closed) throw MediaError("the media session is closed");
        const qint64 left = _options.capsTimeoutMs - clock.elapsed();
        if (left <= 0) {
            if (_capsPayloadType >= 0) co_return;  // Opus flows; the new payload type is on its way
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

QCoro::Task<QString> WebRtcSession::waitForGathering() {
    // Only the first exchange waits (bounded): a renegotiation gathers
    // nothing new, and where gathering never completes every re-INVITE
    // would wait out the bound again. Later descriptions carry the
    // candidates found so far.
    if (!_gatheringComplete && !_negotiatedOnce) {
        OneShot<bool> shot;
        _gatheringWaiters.push_back([shot]() mutable { shot.resolve(true); });
        _failWaiters.push_back([shot](const QString& reason) mutable { shot.reject(mediaError(reason)); });
        QTimer timer;
        timer.setSingleShot(true);
        // A bounded wait: without a usable interface gathering never ends.
        connect(&timer, &QTimer::timeout, this, [shot]() mutable { shot.resolve(false); });
        timer.start(std::max(0, _config.iceGatheringTimeoutMs));
        // The host candidates are there at once; only the STUN server's
        // answer is waited for, and not for long: a silent or slow server
        // would cost every call the whole bound. One answer is enough: the
        // first server-reflexive candidate, or, with no NAT between, our own
        // request's answer naming our own address. Gathering as a whole
        // also waits for every other base's request, which a base that
        // cannot reach the server (loopback's server from another
        // interface) leaves unanswered.
        auto stunLate = std::make_shared<bool>(false);
        auto stunAnswered = std::make_shared<bool>(false);
        QTimer stunDeadline;
        stunDeadline.setSingleShot(true);
        connect(&stunDeadline, &QTimer::timeout, this, [shot, stunLate]() mutable {
            *stunLate = true;
            shot.resolve(false);
        });
        if (!_stunUrl.isEmpty()) {
            stunDeadline.start(std::max(0, _config.stunAnswerDeadlineMs));
            auto answer = [shot, stunAnswered]() mutable {
                if (shot.isDone()) return;
                *stunAnswered = true;
                shot.resolve(true);
            };
            _reflexiveWaiters.push_back(answer);
            StunServers::instance().askForOwnAddress(_stunUrl, std::max(0, _config.stunAnswerDeadlineMs),
                                                     this, answer);
        }
        const bool complete = co_await shot;
        _reflexiveWaiters.clear();
        if (*stunLate) {
            qCWarning(lcSession) << "WebRtcSession:waitForGathering no answer from" << _stunUrl << "in"
                                 << _config.stunAnswerDeadlineMs << "ms; the offer goes without it" << _name;
            StunServers::instance().reportSilent(_stunUrl);
        } else if (!complete) {
            qCWarning(lcSession) << "WebRtcSession:waitForGathering timed out" << _name;
        } else if (!_stunUrl.isEmpty()) {
            if (*stunAnswered)
                qCDebug(lcSession) << "WebRtcSession:waitForGathering" << _stunUrl << "answered" << _name;
            StunServers::instance().reportAnswered(_stunUrl);
        }
    }
    if (_closed) throw MediaError("the media session is closed");
    co_return localDescriptionText();
}

QString WebRtcSession::localDescriptionText() const {
    GstWebRTCSessionDescription* description = nullptr;
    g_object_get(_webrtc, "local-description", &description, nullptr);
    if (!description) return {};
    gchar* text = gst_sdp_message_as_text(description->sdp);
    QString sdp = QString::fromUtf8(text);
    g_free(text);
    gst_webrtc_session_description_free(description);
    return sdp::withScopedCandidatesLast(sdp::withCandidates(sdp, _candidates));
}

namespace {

struct PromiseContext {
    WebRtcSession* session;
    OneShot<PromisePtr> shot;
};

}  // namespace

QCoro::Task<GstPromise*> WebRtcSession::runPromise(const char* signal, void* argument) {
    if (_closed || !_webrtc) throw MediaError("the media session is closed");
    OneShot<PromisePtr> shot;
    _failWaiters.push_back([shot](const QString& reason) mutable { shot.reject(mediaError(reason)); });
    auto* context = new PromiseContext{this, shot};
    GstPromise* promise = gst_promise_new_with_change_func(
        [](GstPromise* p, gpointer data) {
            auto* ctx = static_cast<PromiseContext*>(data);
            PromisePtr ref(gst_promise_ref(p), PromiseDeleter());
            QMetaObject::invokeMethod(
                ctx->session, [shot = ctx->shot, ref]() mutable { shot.resolve(ref); }, Qt::QueuedConnection);
        },
        context, [](gpointer data) { delete static_cast<PromiseContext*>(data); });
    g_signal_emit_by_name(_webrtc, signal, argument, promise);
    gst_promise_unref(promise);
    PromisePtr reply = co_await shot;
    if (gst_promise_wait(reply.get()) != GST_PROMISE_RESULT_REPLIED)
        throw MediaError(std::string(signal) + " was interrupted");
    co_return gst_promise_ref(reply.get());
}

QCoro::Task<> WebRtcSession::setDescription(const char* signal, int type, const QString& text) {
    GstSDPMessage* message = nullptr;
    gst_sdp_message_new(&message);
    const QByteArray utf8 = text.toUtf8();
    if (gst_sdp_message_parse_buffer(reinterpret_cast<const guint8*>(utf8.constData()), guint(utf8.size()),
                                     message) != GST_SDP_OK ||
        gst_sdp_message_medias_len(message) == 0) {
        gst_sdp_message_free(message);
        throw MediaError("the SDP cannot be read");
    }
    GstWebRTCSessionDescription* description =
        gst_webrtc_session_description_new(GstWebRTCSDPType(type), message);
    GstPromise* reply = nullptr;
    std::exception_ptr error;
    try {
        auto runPromiseTask = runPromise(signal, description);
        reply = co_await std::move(runPromiseTask);
    } catch (...) {
        error = std::current_exception();
    }
    gst_webrtc_session_description_free(description);
    if (error) std::rethrow_exception(error);
    const GstStructure* s = gst_promise_get_reply(reply);
    QString failure;
    if (s && gst_structure_has_field(s, "error")) {
        GError* e = nullptr;
        gst_structure_get(s, "error", G_TYPE_ERROR, &e, nullptr);
        failure = QString::fromUtf8(e ? e->message : "rejected");
        g_clear_error(&e);
    }
    gst_promise_unref(reply);
    if (!failure.isEmpty())
        throw MediaError(QStringLiteral("%1: %2").arg(QString::fromLatin1(signal), failure).toStdString());
}

QCoro::Task<QString> WebRtcSession::createOffer(MediaDirection direction) {
    qCDebug(lcSession) << "WebRtcSession:createOffer" << _name << sdp::directionText(direction);
    if (_stage != Stage::Idle) throw MediaError("a negotiation is already running");
    _stage = Stage::Negotiating;
    auto guard = qScopeGuard([this] { _stage = Stage::Idle; });
    startPipeline();
    auto waitForOpusCapsTask = waitForOpusCaps(_opusPayloadType);
    co_await std::move(waitForOpusCapsTask);
    auto runPromiseTask = runPromise("create-offer", nullptr);
    GstPromise* reply = co_await std::move(runPromiseTask);
    GstWebRTCSessionDescription* offer = nullptr;
    const GstStructure* s = gst_promise_get_reply(reply);
    if (s) gst_structure_get(s, "offer", GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &offer, nullptr);
    gst_promise_unref(reply);
    if (!offer) throw MediaError("webrtcbin made no offer");
    gchar* raw = gst_sdp_message_as_text(offer->sdp);
    QString text = QString::fromUtf8(raw);
    g_free(raw);
    gst_webrtc_session_description_free(offer);
    for (const sdp::TelephoneEvent& events : _offeredDtmf)
        text = sdp::withTelephoneEvent(text, events);
    // webrtcbin offers the role it took in the last exchange it answered,
    // not the one the call negotiated; a peer refuses a change of role.
    if (_negotiatedOnce && !_dtlsRole.isEmpty()) text = sdp::withSetupRole(text, _dtlsRole);
    auto setDescriptionTask = setDescription("set-local-description", GST_WEBRTC_SDP_TYPE_OFFER, text);
    co_await std::move(setDescriptionTask);
    auto waitForGatheringTask = waitForGathering();
    QString local = co_await std::move(waitForGatheringTask);
    _mids = sdp::mids(local);
    _localDirection = direction;
    _offerPending = true;
    applyGate();
    co_return sdp::withOrigin(sdp::withDefaultCandidate(sdp::withDirection(local, direction)),
                              _originSessionId, ++_originVersion);
}

QCoro::Task<QString> WebRtcSession::createAnswer(QString remoteOffer, MediaDirection direction) {
    qCDebug(lcSession) << "WebRtcSession:createAnswer" << _name << sdp::directionText(direction);
    if (_stage != Stage::Idle) throw MediaError("a negotiation is already running");
    // The rules the check before ringing applies too, to the offer with
    // what the call settled before (a re-offer may leave that out).
    const QString farOffer = sdp::forWebrtcbin(remoteOffer, _mids, _farDescription);
    if (const QString unusable = sdp::unusableOffer(farOffer); !unusable.isEmpty())
        throw MediaError(unusable.toStdString());
    const auto opus = sdp::payloadType(remoteOffer, QStringLiteral("opus"), 48000);
    const auto dtmf = sdp::telephoneEvent(remoteOffer);
    const MediaDirection offered = sdp::direction(remoteOffer);
    const MediaDirection answered = sdp::answerDirection(offered, direction);
    _stage = Stage::Negotiating;
    auto guard = qScopeGuard([this] { _stage = Stage::Idle; });
    // The far side's hold stops our audio now, as our own hold does: the
    // answer takes a while on a loaded machine. An offer that fails leaves
    // the call as it was.
    bool settled = false;
    auto keepDirections = qScopeGuard([this, &settled, local = _localDirection, remote = _remoteDirection] {
        if (settled) return;
        _localDirection = local;
        _remoteDirection = remote;
        applyGate();
    });
    if (!sdp::sends(answered) || !sdp::receives(offered)) {
        _localDirection = answered;
        _remoteDirection = offered;
        applyGate();
    }
    startPipeline();
    if (*opus != _opusPayloadType) {
        _opusPayloadType = *opus;
        g_object_set(_opusPay, "pt", guint(*opus), nullptr);
    }
    auto waitForOpusCapsTask = waitForOpusCaps(_opusPayloadType);
    co_await std::move(waitForOpusCapsTask);
    auto setDescriptionTask = setDescription("set-remote-description", GST_WEBRTC_SDP_TYPE_OFFER, farOffer);
    co_await std::move(setDescriptionTask);
    _farDescription = farOffer;
    auto runPromiseTask = runPromise("create-answer", nullptr);
    GstPromise* reply = co_await std::move(runPromiseTask);
    GstWebRTCSessionDescription* answer = nullptr;
    const GstStructure* s = gst_promise_get_reply(reply);
    if (s) gst_structure_get(s, "answer", GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &answer, nullptr);
    gst_promise_unref(reply);
    if (!answer) throw MediaError("webrtcbin made no answer");
    gchar* raw = gst_sdp_message_as_text(answer->sdp);
    QString text = QString::fromUtf8(raw);
    g_free(raw);
    gst_webrtc_session_description_free(answer);
    if (!sdp::payloadType(text, QStringLiteral("opus"), 48000)) throw MediaError("no common codec");
    // webrtcbin answers with the first codec only: give telephone-event back.
    if (dtmf) text = sdp::withTelephoneEvent(text, *dtmf);
    // webrtcbin always answers active; later answers keep the first role.
    if (_negotiatedOnce && !_dtlsRole.isEmpty()) text = sdp::withSetupRole(text, _dtlsRole);
    // Our sources go to the peer but not into webrtcbin (see
    // withoutSourceAttributes).
    const QStringList sources = sdp::sourceAttributes(text);
    auto localDescribed = setDescription("set-local-description", GST_WEBRTC_SDP_TYPE_ANSWER,
                                         sdp::withoutSourceAttributes(text));
    co_await std::move(localDescribed);
    _mids = sdp::mids(text);
    stampOnce(_describedAt);
    auto gathered = waitForGathering();
    QString local = sdp::withSourceAttributes(co_await std::move(gathered), sources);
    // An offer without mids gets an answer without them.
    if (!sdp::hasMids(remoteOffer)) local = sdp::withoutMids(local);
    if (!_negotiatedOnce) {
        _negotiatedOnce = true;
        _dtlsRole = sdp::setupRole(local);
    }
    settled = true;
    _localDirection = answered;
    _remoteDirection = offered;
    settleDtmf(dtmf);
    applyGate();
    co_return sdp::withOrigin(sdp::withDefaultCandidate(sdp::withDirection(local, answered)),
                              _originSessionId, ++_originVersion);
}

QCoro::Task<> WebRtcSession::setRemoteAnswer(QString remoteAnswer) {
    qCDebug(lcSession) << "WebRtcSession:setRemoteAnswer" << _name;
    if (!_offerPending) throw MediaError("no offer is waiting for an answer");
    if (_stage != Stage::Idle) throw MediaError("a negotiation is already running");
    if (!sdp::hasAudio(remoteAnswer)) throw MediaError("the answer has no audio");
    if (!sdp::payloadType(remoteAnswer, QStringLiteral("opus"), 48000))
        throw MediaError("no common codec: the answer has no Opus");
    _stage = Stage::Negotiating;
    auto guard = qScopeGuard([this] { _stage = Stage::Idle; });
    const MediaDirection answered = sdp::direction(remoteAnswer);
    const auto dtmf = sdp::answeredTelephoneEvent(remoteAnswer, _offeredDtmf);
    // An answer that stops our audio stops it now (see createAnswer).
    bool settled = false;
    auto keepDirection = qScopeGuard([this, &settled, remote = _remoteDirection] {
        if (settled) return;
        _remoteDirection = remote;
        applyGate();
    });
    if (!sdp::receives(answered)) {
        _remoteDirection = answered;
        applyGate();
    }
    const QString farAnswer = sdp::forWebrtcbin(remoteAnswer, _mids, _farDescription);
    auto setDescriptionTask = setDescription("set-remote-description", GST_WEBRTC_SDP_TYPE_ANSWER, farAnswer);
    co_await std::move(setDescriptionTask);
    _farDescription = farAnswer;
    stampOnce(_describedAt);
    settled = true;
    _offerPending = false;
    if (!_negotiatedOnce) {
        _negotiatedOnce = true;
        _dtlsRole = sdp::setupRole(remoteAnswer) == QLatin1String("passive") ? QStringLiteral("active")
                                                                             : QStringLiteral("passive");
    }
    _remoteDirection = answered;
    settleDtmf(dtmf);
    applyGate();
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

bool WebRtcSession::sendDtmf(QString tones, int durationMs, int interToneGapMs) {
    qCDebug(lcSession) << "WebRtcSession:sendDtmf" << _name << tones.size();
    // Once a negotiation has begun, tones asked for before the media is up
    // wait for it; a call settled without telephone events takes none.
    if (_closed || !_started || tones.isEmpty() || (_negotiatedOnce && _dtmf.payloadType < 0)) return false;
    tones = tones.toUpper();
    for (QChar c : tones)
        if (c != QLatin1Char(',') && dtmfEventNumber(c) < 0) return false;
    // The limits of a WebRTC DTMF sender.
    _toneDurationMs = std::clamp(durationMs, 40, 6000);
    _toneGapMs = std::max(interToneGapMs, 30);
    _pendingTones += tones;
    if (_connected && !_toneOn && !_toneTimer.isActive()) playNextTone();
    return true;
}

void WebRtcSession::settleDtmf(std::optional<sdp::TelephoneEvent> events) {
    _dtmf = events.value_or(sdp::TelephoneEvent{});
    if (!events) return;
    _offeredDtmf = {*events};
    if (!_dtmfSource) return;
    // Our events go with the payload type and at the clock rate the far
    // side knows them by.
    guint pt = 0, clockRate = 0;
    g_object_get(_dtmfSource, "pt", &pt, "clock-rate", &clockRate, nullptr);
    if (int(pt) != events->payloadType || int(clockRate) != events->clockRate)
        g_object_set(_dtmfSource, "pt", guint(events->payloadType), "clock-rate", guint(events->clockRate),
                     nullptr);
}

void WebRtcSession::playNextTone() {
    if (_closed || !_dtmfSource) return;
    GstRef<GstPad> pad(gst_element_get_static_pad(_dtmfSource, "src"));
    if (_toneOn) {
        _toneOn = false;
        GstStructure* stop =
            gst_structure_new("dtmf-event", "type", G_TYPE_INT, 1, "start", G_TYPE_BOOLEAN, FALSE, nullptr);
        gst_pad_send_event(pad.get(), gst_event_new_custom(GST_EVENT_CUSTOM_UPSTREAM, stop));
        _toneTimer.start(_toneGapMs);
        return;
    }
    if (_dtmf.payloadType < 0) {
        if (!_pendingTones.isEmpty())
            qCWarning(lcSession) << "WebRtcSession:sendDtmf the call settled no telephone events" << _name;
        _pendingTones.clear();
        return;
    }
    if (_pendingTones.isEmpty()) return;
    const QChar tone = _pendingTones.front();
    _pendingTones.remove(0, 1);
    if (tone == QLatin1Char(',')) {
        _toneTimer.start(kCommaPauseMs);
        return;
    }
    // The event goes upstream on the source's pad: sent to the element it
    // is refused.
    GstStructure* start =
        gst_structure_new("dtmf-event", "type", G_TYPE_INT, 1, "number", G_TYPE_INT, dtmfEventNumber(tone),
                          "volume", G_TYPE_INT, kDtmfVolume, "start", G_TYPE_BOOLEAN, TRUE, nullptr);
    if (!gst_pad_send_event(pad.get(), gst_event_new_custom(GST_EVENT_CUSTOM_UPSTREAM, start))) {
        qCWarning(lcSession) << "WebRtcSession:sendDtmf refused" << tone;
        _pendingTones.clear();
        return;
    }
    _toneOn = true;
    _toneTimer.start(_toneDurationMs);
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

void WebRtcSession::setOutputDevice(QString deviceId) {
    qCDebug(lcSession) << "WebRtcSession:setOutputDevice" << _name << deviceId;
    _config.outputDeviceId = deviceId;
    if (!_output || _options.makeOutput) return;
    const QString target = pulse::sinkFor(deviceId);
    if (target.isEmpty())
        qCWarning(lcSession) << "WebRtcSession:setOutputDevice no default output";
    else
        g_object_set(_output, "device", target.toUtf8().constData(), nullptr);
}

void WebRtcSession::close() {
    if (_closed) return;
    _closed = true;
    qCDebug(lcSession) << "WebRtcSession:close" << _name;
    _toneTimer.stop();
    _inactivityTimer.stop();
    _pendingTones.clear();
    if (_pipeline) {
        // NULL joins the streaming threads; after it no callback runs.
        gst_element_set_state(_pipeline, GST_STATE_NULL);
        _latencyQueries.reclaim();
        g_signal_handlers_disconnect_by_data(_webrtc, this);
        GstRef<GstBus> bus(gst_pipeline_get_bus(GST_PIPELINE(_pipeline)));
        gst_bus_set_sync_handler(bus.get(), nullptr, nullptr, nullptr);
        gst_object_unref(_pipeline);
        _pipeline = nullptr;
        if (_niceAgent) g_object_unref(_niceAgent);
        _niceAgent = nullptr;
        _webrtc = _input = _output = _playback = _gate = _opusPay = _dtmfSource = nullptr;
#ifdef __GLIBC__
        // The call's buffers and elements were freed in between longer-lived
        // blocks: give those pages back, or a day of calls keeps them all.
        malloc_trim(0);
#endif
    }
    _gatheringWaiters.clear();
    _capsWaiters.clear();
    _reflexiveWaiters.clear();
    rejectPending(QStringLiteral("the media session is closed"));
}

}  // namespace softdesk::media
