#include "media/webrtc_session.h"

#include "media/audio_devices.h"
#include "media/call_threads.h"
#include "media/gst_support.h"
#include "media/one_shot.h"
#include "media/pulse_control.h"
#include "media/sdp_text.h"
#include "media/stun_servers.h"
#include "media/webrtc_session_parts.h"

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
#include <utility>
#include <vector>

#ifdef __GLIBC__
#include <malloc.h>
#endif

Q_LOGGING_CATEGORY(lcSession, "softdesk.media.session")

namespace softdesk::media {

using namespace session_parts;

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

}  // namespace

WebRtcSession::WebRtcSession(sip::MediaSessionConfig config, WebRtcSessionOptions options, QObject* parent)
    : sip::MediaSession(parent),
      _config(std::move(config)),
      _options(std::move(options)),
      _name(QStringLiteral("call%1").arg(++sessionCounter)) {
    ensureGstInitialized();
    _jitterLatencyMs = _options.jitterBufferMs;
    _toneTimer.setSingleShot(true);
    _toneTimer.setTimerType(Qt::PreciseTimer);
    connect(&_toneTimer, &QTimer::timeout, this, &WebRtcSession::playNextTone);
    connect(&_jitterTimer, &QTimer::timeout, this, [this] { adaptJitterBuffers(true); });
    connect(&_captureTimer, &QTimer::timeout, this, &WebRtcSession::checkCapture);
    _originSessionId = QString::number(QRandomGenerator::global()->bounded(Q_INT64_C(1), Q_INT64_C(1) << 62));
}

WebRtcSession::~WebRtcSession() { close(); }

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

        buildSendPath();
        buildReceivePath();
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
                         G_CALLBACK(+[](GstElement*, GstElement* jitterBuffer, guint, guint, gpointer data) {
                             auto* self = static_cast<WebRtcSession*>(data);
                             stampOnce(self->_firstRtpAt);
                             self->watchJitterBuffer(jitterBuffer);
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
    watchCapture();
    qCDebug(lcSession) << "WebRtcSession:start" << _name;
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
            for (auto& w : std::exchange(self->_candidateWaiters, {}))
                w();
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
        connect(&stunDeadline, &QTimer::timeout, this, [shot, stunLate, stunAnswered]() mutable {
            if (*stunAnswered) return;
            *stunLate = true;
            shot.resolve(false);
        });
        if (!_stunUrl.isEmpty()) {
            stunDeadline.start(std::max(0, _config.stunAnswerDeadlineMs));
            auto answer = [this, shot, stunAnswered]() mutable {
                if (shot.isDone() || *stunAnswered) return;
                *stunAnswered = true;
                // Our own request can be answered before webrtcbin, which
                // gathers on a thread of its own, has handed over a single
                // candidate: the description then waits for the first (the
                // gathering bound still holds).
                if (_candidates.isEmpty())
                    _candidateWaiters.push_back([shot]() mutable { shot.resolve(true); });
                else
                    shot.resolve(true);
            };
            _reflexiveWaiters.push_back(answer);
            StunServers::instance().askForOwnAddress(_stunUrl, std::max(0, _config.stunAnswerDeadlineMs),
                                                     this, answer);
        }
        const bool complete = co_await shot;
        _reflexiveWaiters.clear();
        _candidateWaiters.clear();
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

void WebRtcSession::close() {
    if (_closed) return;
    _closed = true;
    qCDebug(lcSession) << "WebRtcSession:close" << _name;
    _toneTimer.stop();
    _inactivityTimer.stop();
    _jitterTimer.stop();
    _captureTimer.stop();
    if (_silenceReported) AudioDevices::reportSilentCapture(this, false);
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
        _jitterWatches.clear();
        _webrtc = _input = _output = _playback = _farStreams = _microphone = _silence = _gate = _opusPay =
            _dtmfSource = nullptr;
#ifdef __GLIBC__
        // The call's buffers and elements were freed in between longer-lived
        // blocks: give those pages back, or a day of calls keeps them all.
        malloc_trim(0);
#endif
    }
    _gatheringWaiters.clear();
    _capsWaiters.clear();
    _reflexiveWaiters.clear();
    _candidateWaiters.clear();
    rejectPending(QStringLiteral("the media session is closed"));
}

}  // namespace softdesk::media
