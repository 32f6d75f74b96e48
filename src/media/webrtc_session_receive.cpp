// The far side of a call: its streams as they appear (decoders, events),
// playback, and what the session learns of what arrives.

#include "media/webrtc_session.h"

#include "media/gst_support.h"
#include "media/pulse_control.h"
#include "media/webrtc_session_parts.h"

#define GST_USE_UNSTABLE_API
#include <gst/rtp/gstrtpbuffer.h>
#include <gst/webrtc/webrtc.h>

#include <QMetaObject>

#include <algorithm>
#include <deque>
#include <limits>
#include <memory>

namespace softdesk::media {

using namespace session_parts;
using sip::MediaError;

namespace {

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

// How long a far stream that stopped keeps another from playing.
constexpr int kFarStreamOverlapMs = 200;
// The jitter buffer covers the latest packet of the last calm span and
// this much more (decoding, the device's own buffer), up to the bound: a
// far end that holds its audio back longer loses what comes later still.
constexpr int kJitterMarginMs = 30;
constexpr int kJitterBufferMaxMs = 3000;
// The calm span in ticks: each tick keeps the latest lateness it saw, and
// a shrinking buffer halves what it holds above the target at each one.
constexpr int kJitterTicksPerCalm = 10;

// The elements of a factory inside webrtcbin (at any depth) that pass a
// test, each with a reference of its own.
template <typename Test>
std::vector<GstRef<GstElement>> receiveElementsOf(GstElement* webrtc, const char* factoryName, Test passes) {
    std::vector<GstRef<GstElement>> found;
    GstIterator* all = gst_bin_iterate_recurse(GST_BIN(webrtc));
    GValue item = G_VALUE_INIT;
    while (gst_iterator_next(all, &item) == GST_ITERATOR_OK) {
        auto* element = GST_ELEMENT(g_value_get_object(&item));
        GstElementFactory* factory = gst_element_get_factory(element);
        if (factory && g_strcmp0(GST_OBJECT_NAME(factory), factoryName) == 0 && passes(element))
            found.emplace_back(GST_ELEMENT(gst_object_ref(element)));
        g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(all);
    return found;
}

}  // namespace

void session_parts::shortcutReceiveQueues(GstElement* webrtc, QObject* owner) {
    auto queues = receiveElementsOf(webrtc, "queue", [](GstElement* element) {
        GstObject* parent = GST_OBJECT_PARENT(element);
        return parent && g_strcmp0(G_OBJECT_TYPE_NAME(parent), "TransportReceiveBin") == 0;
    });
    for (auto& queue : queues) {
        GstRef<GstPad> in(gst_element_get_static_pad(queue.get(), "sink"));
        GstRef<GstPad> source(gst_pad_get_peer(in.get()));
        if (!source) continue;
        gst_pad_add_probe(source.get(), GST_PAD_PROBE_TYPE_IDLE, &shortcutReceiveQueue,
                          new ReceiveShortcut{std::move(queue), owner},
                          [](gpointer data) { delete static_cast<ReceiveShortcut*>(data); });
    }
}

void WebRtcSession::buildReceivePath() {
    auto add = [this](GstElement* e) {
        gst_bin_add(GST_BIN(_pipeline), e);
        return e;
    };
    // Playback: the far side's decoder links to the head of this chain
    // when its stream appears, and decodes to the format the device then
    // takes as it is. The sink does not wait for a first buffer (async
    // off): a live pipeline would not start before that.
    CapsRef caps(rawAudioCaps());
    const QString probeName = _name + QStringLiteral("-echo");
    _farStreams = add(makeElement("funnel", QStringLiteral("far-streams")));
    _playback = add(makeElement("capsfilter", QStringLiteral("playback")));
    g_object_set(_playback, "caps", caps.get(), nullptr);
    GstElement* probe = nullptr;
    if (_options.audioProcessing) probe = add(makeElement("webrtcechoprobe", probeName));
    _latencyQueries.watch(probe);
    _output =
        add(_options.makeOutput ? _options.makeOutput() : makeElement("pulsesink", QStringLiteral("output")));
    if (!_options.makeOutput) {
        if (!_config.outputDeviceId.isEmpty())
            g_object_set(_output, "device", _config.outputDeviceId.toUtf8().constData(), nullptr);
        g_object_set(_output, "buffer-time", gint64(80000), "latency-time", gint64(10000), nullptr);
    }
    g_object_set(_output, "async", FALSE, nullptr);
    const bool linked = probe ? gst_element_link_many(_farStreams, _playback, probe, _output, nullptr)
                              : gst_element_link_many(_farStreams, _playback, _output, nullptr);
    if (!linked) throw MediaError("cannot link the playback path");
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
        // Every Opus stream of the far side plays through the funnel: a
        // re-offer that renumbers Opus (as transcoding gateways do) or a new
        // source id gives a stream of its own, which takes over from the
        // one before. While two flow at once, the one that played goes on
        // and the other is dropped.
        gst_element_link(chain.back(), _farStreams);
        if (int pt = -1; gst_structure_get_int(gst_caps_get_structure(caps.get(), 0), "payload", &pt) &&
                         pt >= 0 && pt < 128)
            _farOpusTypes[pt / 64] |= quint64(1) << (pt % 64);
        GstRef<GstPad> decoded(gst_element_get_static_pad(chain[1], "src"));
        gst_pad_add_probe(
            decoded.get(), GST_PAD_PROBE_TYPE_BUFFER,
            [](GstPad*, GstPadProbeInfo*, gpointer data) -> GstPadProbeReturn {
                auto* stream = static_cast<FarStream*>(data);
                WebRtcSession* self = stream->session;
                const qint64 now = steadyNowMs();
                const int playing = self->_playingStream;
                if (playing != stream->number && now - self->_playingStreamAt < kFarStreamOverlapMs)
                    return GST_PAD_PROBE_DROP;
                if (playing != stream->number)
                    qCDebug(lcSession)
                        << "WebRtcSession:linkIncoming far stream" << stream->number << "plays";
                self->_playingStream = stream->number;
                self->_playingStreamAt = now;
                return GST_PAD_PROBE_OK;
            },
            new FarStream{this, ++_farStreamCount},
            [](gpointer data) { delete static_cast<FarStream*>(data); });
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

// What one jitter buffer's packets tell of the path: each Opus packet's
// delay (its arrival against its RTP time, in µs from the first packet),
// the least and the most of this tick, and those of the last ticks.
struct WebRtcSession::JitterWatch {
    // Weak: the element's own sink pad keeps this watch (its probe's data),
    // and a reference back would keep the jitter buffer, its pads and the
    // packets it holds past the call's end.
    explicit JitterWatch(GstElement* jitterBuffer) { g_weak_ref_init(&_element, jitterBuffer); }
    ~JitterWatch() { g_weak_ref_clear(&_element); }
    JitterWatch(const JitterWatch&) = delete;
    JitterWatch& operator=(const JitterWatch&) = delete;
    // Null once the element is gone.
    GstRef<GstElement> element() { return GstRef<GstElement>(GST_ELEMENT(g_weak_ref_get(&_element))); }
    // The streaming thread's own.
    bool started = false;
    quint32 lastRtpTime = 0;
    qint64 rtpTime = 0;  // extended over wrap-arounds
    qint64 firstRtpTime = 0, firstArrivalUs = 0;
    qint64 late = 0;  // the last Opus packet's, against the earliest
    // Shared with the Qt thread, which takes the tick's and keeps the
    // window's least.
    std::atomic<qint64> tickLeast{std::numeric_limits<qint64>::max()};
    std::atomic<qint64> tickMost{std::numeric_limits<qint64>::min()};
    std::atomic<qint64> windowLeast{std::numeric_limits<qint64>::max()};
    // The Qt thread's own: (least, most) of each of the last ticks.
    std::deque<std::pair<qint64, qint64>> ticks;

    // How late the packets of the window and of this tick came, at most,
    // against the earliest of them (µs; 0 before any).
    qint64 spread() const {
        qint64 least = std::min(windowLeast.load(), tickLeast.load());
        qint64 most = tickMost;
        for (const auto& [l, m] : ticks) {
            least = std::min(least, l);
            most = std::max(most, m);
        }
        return most >= least ? most - least : 0;
    }

private:
    GWeakRef _element;
};

void WebRtcSession::watchJitterBuffer(GstElement* jitterBuffer) {
    // Made before the stream's first packet; one made later (a new source
    // id) starts where the others are.
    if (const int latency = _jitterLatencyMs; latency != _options.jitterBufferMs)
        g_object_set(jitterBuffer, "latency", guint(latency), nullptr);
    GstRef<GstPad> in(gst_element_get_static_pad(jitterBuffer, "sink"));
    if (!in) return;
    auto watch = std::make_shared<JitterWatch>(jitterBuffer);
    struct Probe {
        WebRtcSession* session;
        std::shared_ptr<JitterWatch> watch;
    };
    // Runs on the thread that receives the far side's packets (the jitter
    // buffer only stores them there): how much later than the earliest a
    // packet comes against its RTP time is how long the buffer must wait
    // for it.
    gst_pad_add_probe(
        in.get(), GST_PAD_PROBE_TYPE_BUFFER,
        [](GstPad*, GstPadProbeInfo* info, gpointer data) -> GstPadProbeReturn {
            auto* probe = static_cast<Probe*>(data);
            WebRtcSession* self = probe->session;
            JitterWatch& w = *probe->watch;
            GstRTPBuffer rtp = GST_RTP_BUFFER_INIT;
            if (!gst_rtp_buffer_map(GST_PAD_PROBE_INFO_BUFFER(info), GST_MAP_READ, &rtp))
                return GST_PAD_PROBE_OK;
            const guint pt = gst_rtp_buffer_get_payload_type(&rtp);
            const quint32 rtpTime = gst_rtp_buffer_get_timestamp(&rtp);
            gst_rtp_buffer_unmap(&rtp);
            // Telephone events (their packets repeat the event's start time)
            // are moved as the audio before them.
            const bool opus = self->_farOpusTypes[pt / 64].load() & (quint64(1) << (pt % 64));
            if (opus) {
                const qint64 now = g_get_monotonic_time();
                if (!w.started) {
                    w.started = true;
                    w.rtpTime = w.firstRtpTime = rtpTime;
                    w.firstArrivalUs = now;
                } else {
                    w.rtpTime += qint32(rtpTime - w.lastRtpTime);
                }
                w.lastRtpTime = rtpTime;
                // Opus' RTP clock is 48 kHz whatever the audio's rate.
                const qint64 delay = (now - w.firstArrivalUs) - (w.rtpTime - w.firstRtpTime) * 1000 / 48;
                qint64 least = w.tickLeast;
                while (delay < least && !w.tickLeast.compare_exchange_weak(least, delay)) {
                }
                qint64 most = w.tickMost;
                while (delay > most && !w.tickMost.compare_exchange_weak(most, delay)) {
                }
                w.late = delay - std::min(w.windowLeast.load(), w.tickLeast.load());
            }
            const qint64 late = w.late;
            // The jitter buffer takes the arrival time for its packet's time
            // and follows the sender's clock from those; a packet held back
            // for more than a second makes it start its timeline afresh
            // (a jump in what plays, at every burst). It is told the time the
            // packet would have come at on the quickest path: the lateness is
            // for the latency to cover.
            if (late > 0) {
                GstBuffer* buffer = gst_buffer_make_writable(GST_PAD_PROBE_INFO_BUFFER(info));
                GST_PAD_PROBE_INFO_DATA(info) = buffer;
                const GstClockTime shift = GstClockTime(late) * GST_USECOND;
                if (GST_BUFFER_DTS_IS_VALID(buffer))
                    GST_BUFFER_DTS(buffer) -= std::min(GST_BUFFER_DTS(buffer), shift);
                if (GST_BUFFER_PTS_IS_VALID(buffer))
                    GST_BUFFER_PTS(buffer) -= std::min(GST_BUFFER_PTS(buffer), shift);
            }
            // Later than the buffer waits: grow it now, not at the next tick.
            if (opus && late / 1000 + kJitterMarginMs > self->_jitterLatencyMs &&
                self->_jitterLatencyMs < kJitterBufferMaxMs && !self->_jitterGrowQueued.exchange(true))
                QMetaObject::invokeMethod(
                    self, [self] { self->adaptJitterBuffers(false); }, Qt::QueuedConnection);
            return GST_PAD_PROBE_OK;
        },
        new Probe{this, watch}, [](gpointer data) { delete static_cast<Probe*>(data); });
    QMetaObject::invokeMethod(
        this,
        [this, watch] {
            if (_closed) return;
            _jitterWatches.push_back(watch);
            if (!_jitterTimer.isActive())
                _jitterTimer.start(std::max(10, _options.jitterCalmMs / kJitterTicksPerCalm));
        },
        Qt::QueuedConnection);
}

void WebRtcSession::adaptJitterBuffers(bool tick) {
    _jitterGrowQueued = false;
    std::erase_if(_jitterWatches, [](const auto& watch) { return !watch->element(); });
    if (_closed || _jitterWatches.empty()) return;
    qint64 spread = 0;
    bool calmSpanSeen = false;
    for (const auto& watch : _jitterWatches) {
        if (tick) {
            const qint64 least = watch->tickLeast.exchange(std::numeric_limits<qint64>::max());
            const qint64 most = watch->tickMost.exchange(std::numeric_limits<qint64>::min());
            if (most >= least) watch->ticks.emplace_back(least, most);
            while (int(watch->ticks.size()) > kJitterTicksPerCalm)
                watch->ticks.pop_front();
            qint64 windowLeast = std::numeric_limits<qint64>::max();
            for (const auto& [l, m] : watch->ticks)
                windowLeast = std::min(windowLeast, l);
            watch->windowLeast = windowLeast;
        }
        spread = std::max(spread, watch->spread());
        calmSpanSeen = calmSpanSeen || int(watch->ticks.size()) >= kJitterTicksPerCalm;
    }
    const int floor = _options.jitterBufferMs;
    const int target =
        int(std::clamp<qint64>(spread / 1000 + kJitterMarginMs, floor, std::max(floor, kJitterBufferMaxMs)));
    const int current = _jitterLatencyMs;
    if (target > current) {
        setJitterLatency(target);
    } else if (tick && calmSpanSeen && current - target >= 10) {
        // Each step drops what the sink holds beyond the new latency: half
        // the excess at a time, rather than all of it in one cut.
        setJitterLatency(std::max(target, current - std::max(10, (current - target) / 2)));
    }
}

void WebRtcSession::setJitterLatency(int ms) {
    qCDebug(lcSession) << "WebRtcSession:adaptJitterBuffers" << _name << _jitterLatencyMs.load() << "->" << ms
                       << "ms";
    _jitterLatencyMs = ms;
    for (const auto& watch : _jitterWatches)
        if (GstRef<GstElement> element = watch->element())
            g_object_set(element.get(), "latency", guint(ms), nullptr);
    // The sinks play the far side's audio that much later (or sooner) once
    // the pipeline has asked its elements again.
    if (_pipeline) gst_bin_recalculate_latency(GST_BIN(_pipeline));
}

void WebRtcSession::watchReceivedPackets() {
    if (!_webrtc || _config.mediaInactivityMs <= 0) return;
    auto sources = receiveElementsOf(_webrtc, "nicesrc", [](GstElement*) { return true; });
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

}  // namespace softdesk::media
