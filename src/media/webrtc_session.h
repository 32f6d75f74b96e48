#pragma once

// One call's media over GStreamer webrtcbin: Opus over DTLS-SRTP, ICE with
// one STUN server, non-trickle SDP for SIP, RFC 4733 DTMF, hold expressed in
// the SDP text, mute without signalling.
//
// webrtcbin runs its own threads; every report reaches this object through a
// queued call on the thread it lives in.

#include "media/latency_query_reclaimer.h"
#include "media/sdp_text.h"
#include "sip/media_session.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

typedef struct _GstElement GstElement;
typedef struct _GstPad GstPad;
typedef struct _GstPromise GstPromise;
typedef struct _GstMessage GstMessage;
typedef struct _GstBus GstBus;
typedef struct _GObject GObject;

namespace softdesk::media {

struct WebRtcSessionOptions {
    // Replace the capture or playback device with an element (a test tone,
    // an appsink). Called once per session; the session owns the element,
    // which takes the session's format as it is (48 kHz mono S16LE).
    std::function<GstElement*()> makeInput;
    std::function<GstElement*()> makeOutput;
    // Echo cancellation and noise suppression on the capture path.
    bool audioProcessing = true;
    // The far side's jitter buffer: the latency it starts with and keeps on
    // a calm path. It grows at once to cover what arrives late (a far end
    // that sends in bursts), up to a bound, and shrinks back once nothing
    // has come that late for jitterCalmMs.
    int jitterBufferMs = 60;
    int jitterCalmMs = 10000;
    // Host addresses ICE may use (empty: every interface). Tests keep to
    // loopback with {"127.0.0.1"}.
    QStringList localAddresses;
    // How long to wait for the first Opus caps before an offer or answer.
    int capsTimeoutMs = 3000;
    // A capture device that delivers nothing: how long one that has not
    // delivered yet may take before the call goes with silence (a device
    // starts within some 100 ms, PulseAudio beside a loaded machine's work
    // after 1-2 s; an offer or answer waiting for caps switches at its own
    // time-out anyway), how long one that delivered may pause mid-call (a
    // scheduling gap under load is no stall), and how long it sends nothing
    // before the agent is told (microphoneSilent).
    int silentCaptureMs = 3000;
    int stalledCaptureMs = 5000;
    int silentReportMs = 5000;
};

class WebRtcSession : public sip::MediaSession {
    Q_OBJECT
public:
    explicit WebRtcSession(sip::MediaSessionConfig config, WebRtcSessionOptions options = {},
                           QObject* parent = nullptr);
    ~WebRtcSession() override;

    QCoro::Task<QString> createOffer(sip::MediaDirection direction) override;
    QCoro::Task<QString> createAnswer(QString remoteOffer, sip::MediaDirection direction) override;
    QCoro::Task<> setRemoteAnswer(QString remoteAnswer) override;

    void setMuted(bool muted) override;
    bool isMuted() const override { return _muted; }
    void setHold(bool onHold) override;
    bool isOnHold() const { return _held; }

    bool sendDtmf(QString tones, int durationMs = 100, int interToneGapMs = 70) override;

    void setInputDevice(QString deviceId) override;
    void setOutputDevice(QString deviceId) override;

    void close() override;

    bool isConnected() const override { return _connected; }
    void watchInactivity() override;
    bool isClosed() const { return _closed; }
    // Whether the call sends silence for a capture device that delivers
    // nothing (the agent is told later, see microphoneSilent).
    bool isMicrophoneSilent() const { return _microphoneSilent; }
    bool isDtmfNegotiated() const { return _dtmf.payloadType >= 0; }
    // The telephone events the call settled (payload type -1: none).
    sdp::TelephoneEvent dtmfEvents() const { return _dtmf; }
    // Whether our audio leaves the session now (connected, not muted, not
    // on hold either way).
    bool isSending() const;
    sip::MediaDirection localDirection() const { return _localDirection; }
    sip::MediaDirection remoteDirection() const { return _remoteDirection; }
    QString inputDeviceId() const { return _config.inputDeviceId; }
    // The STUN server this call asked ("stun://host:port"), "" for none.
    QString stunServer() const { return _stunUrl; }

    // Stamps (ms of std::chrono::steady_clock; 0 = not yet) of the
    // steps from the answer to the first audio: where the first-audio time
    // goes.
    struct Timeline {
        qint64 described = 0;     // both descriptions set (ICE checks may run)
        qint64 iceConnected = 0;  // a candidate pair works
        qint64 connected = 0;     // DTLS done: SRTP keys in place
        qint64 firstRtp = 0;      // the first far packet reached the jitter buffer
        qint64 firstDecoded = 0;  // the first decoded audio left the decoder
    };
    Timeline timeline() const;
    QString outputDeviceId() const { return _config.outputDeviceId; }

signals:
    // A telephone event from the far side ended (one per digit).
    void dtmfReceived(QChar tone);
    // The first decoded audio of the far side reached playback.
    void firstAudioDecoded();
    // The capture device delivered nothing for silentReportMs and the call
    // sends silence instead (true), or it delivers again (false).
    void microphoneSilent(bool silent);

private:
    enum class Stage { Idle, Negotiating };

    void build();
    // The two halves of build(): capture to webrtcbin, webrtcbin to playback.
    void buildSendPath();
    void buildReceivePath();
    // Switches the capture to silence when the device has delivered
    // nothing for a while, and back when it delivers.
    void checkCapture();
    void watchCapture();
    void useSilence(bool silent);
    void startPipeline();
    void linkIncoming(GstPad* pad);
    void applyGate();
    void fail(const QString& reason);
    void rejectPending(const QString& reason);
    void playNextTone();
    void settleDtmf(std::optional<sdp::TelephoneEvent> events);
    void shortenIceTail();
    // Stamps every packet the ICE sources hand on (RTP, RTCP, DTLS).
    void watchReceivedPackets();
    void checkInactivity();
    // A jitter buffer of the far side's streams (rtpbin's thread): its
    // latency follows how late the far side's packets arrive.
    void watchJitterBuffer(GstElement* jitterBuffer);
    // Grows the jitter buffers to what came late, or shrinks them step by
    // step (every tick) once the path is calm.
    void adaptJitterBuffers(bool tick);
    void setJitterLatency(int ms);

    QCoro::Task<> waitForOpusCaps(int payloadType);
    QCoro::Task<QString> waitForGathering();
    QCoro::Task<GstPromise*> runPromise(const char* signal, void* argument);
    QCoro::Task<> setDescription(const char* signal, int type, const QString& sdp);
    QString localDescriptionText() const;

    // Called on GStreamer threads; they only queue work for the Qt thread.
    static void onPadAdded(GstElement* webrtc, GstPad* pad, void* self);
    static void onGatheringState(GstElement* webrtc, void* pspec, void* self);
    static void onConnectionState(GstElement* webrtc, void* pspec, void* self);
    static void onIceConnectionState(GstElement* webrtc, void* pspec, void* self);
    static void onIceCandidate(GstElement* webrtc, unsigned mline, char* candidate, void* self);
    static int onBusSync(GstBus* bus, GstMessage* message, void* self);

    sip::MediaSessionConfig _config;
    WebRtcSessionOptions _options;
    QString _name;

    GstElement* _pipeline = nullptr;  // owned; the others belong to it
    GstElement* _webrtc = nullptr;
    GstElement* _input = nullptr;
    GstElement* _output = nullptr;
    GstElement* _playback = nullptr;
    GstElement* _farStreams = nullptr;  // the funnel in front of playback
    GstElement* _gate = nullptr;
    GstElement* _opusPay = nullptr;
    GstElement* _microphone = nullptr;  // the device or the silence
    GstElement* _silence = nullptr;
    GstElement* _dtmfSource = nullptr;
    GObject* _niceAgent = nullptr;          // webrtcbin's, with a reference of ours
    LatencyQueryReclaimer _latencyQueries;  // of the echo probe
    bool _started = false;
    bool _closed = false;
    bool _connected = false;
    bool _muted = false;
    bool _held = false;
    bool _negotiatedOnce = false;
    bool _firstAudio = false;
    bool _failedReported = false;
    bool _offerPending = false;
    bool _inactivityWatched = false;
    QString _dtlsRole;  // ours, fixed by the first negotiation
    // The mids of our last description, for a far one without them.
    QStringList _mids;
    // The far side's last description as webrtcbin took it, for what a
    // later one leaves out (see sdp::withTransportOf).
    QString _farDescription;
    // Our SDP origin (RFC 3264 5, 8): one session id for the whole call, the
    // version one up with every description we give.
    QString _originSessionId;
    qint64 _originVersion = 0;
    Stage _stage = Stage::Idle;

    sip::MediaDirection _localDirection = sip::MediaDirection::SendRecv;
    sip::MediaDirection _remoteDirection = sip::MediaDirection::SendRecv;
    int _opusPayloadType = 111;
    // The telephone events settled with the far side, and those our offers
    // carry: all of ours until a far side settles one, that one after (its
    // payload type keeps its meaning for the call).
    sdp::TelephoneEvent _dtmf;
    QList<sdp::TelephoneEvent> _offeredDtmf = sdp::offeredTelephoneEvents();

    // The far side's Opus streams, numbered as they appear, and the one
    // that plays with its last buffer (ms of std::chrono::steady_clock).
    struct FarStream {
        WebRtcSession* session;
        int number;
    };
    std::atomic<int> _farStreamCount{0}, _playingStream{0};
    std::atomic<qint64> _playingStreamAt{0};
    std::atomic<int> _capsPayloadType{-1};  // last Opus caps seen by webrtcbin
    std::atomic<qint64> _describedAt{0}, _iceConnectedAt{0}, _connectedAt{0}, _firstRtpAt{0},
        _firstDecodedAt{0};
    QStringList _candidates;
    QString _stunUrl;  // the call's STUN server, "" for none
    bool _gatheringComplete = false;
    std::vector<std::function<void()>> _gatheringWaiters;
    // Told of the first server-reflexive candidate.
    std::vector<std::function<void()>> _reflexiveWaiters;
    // Woken by the next candidate of any type.
    std::vector<std::function<void()>> _candidateWaiters;
    std::vector<std::function<void()>> _capsWaiters;
    std::vector<std::function<void(const QString&)>> _failWaiters;

    QString _pendingTones;
    int _toneDurationMs = 100;
    int _toneGapMs = 70;
    bool _toneOn = false;
    QTimer _toneTimer;
    // The last packet from the far end (ms of std::chrono::steady_clock).
    std::atomic<qint64> _lastReceivedAt{0};
    QTimer _inactivityTimer;
    // The device's last block (ms of std::chrono::steady_clock), and since
    // when the session waits for one.
    std::atomic<qint64> _capturedAt{0};
    qint64 _captureWatchedFrom = 0, _silencedAt = 0;
    // The end of the last block the capture passed on (ns of its stream),
    // and whether the silence ever took over.
    std::atomic<qint64> _selectedUntil{-1};
    std::atomic<bool> _silenceStarted{false};
    std::atomic<bool> _microphoneSilent{false}, _captureBackQueued{false};
    bool _silenceReported = false, _captureSeen = false;
    QTimer _captureTimer;
    // The far streams' jitter buffers with what their packets told of the
    // path, and the latency they keep now.
    struct JitterWatch;
    std::vector<std::shared_ptr<JitterWatch>> _jitterWatches;
    std::atomic<int> _jitterLatencyMs{0};
    std::atomic<bool> _jitterGrowQueued{false};
    // The payload types the far side's Opus streams came with, a bit each:
    // only their packets tell the path's delay (an event's packets repeat
    // its start time).
    std::atomic<quint64> _farOpusTypes[2] = {};
    QTimer _jitterTimer;
};

}  // namespace softdesk::media
