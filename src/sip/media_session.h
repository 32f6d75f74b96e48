#pragma once

// The seam between the SIP user agent and the media engine. The agent owns
// one MediaSession per call and asks it for SDP offers and answers; the media
// engine (src/media) implements it over GStreamer webrtcbin. SIP here has no
// trickle ICE, so every SDP handed to the agent is complete (gathering done
// or bounded by a time-out).

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>
#include <stdexcept>

namespace softdesk::sip {

enum class MediaDirection { SendRecv, SendOnly, RecvOnly, Inactive };

struct IceServer {
    QString url;  // "stun:host:port" (or "turn:...")
    QString username;
    QString credential;
    bool operator==(const IceServer&) const = default;
};

struct MediaSessionConfig {
    QList<IceServer> iceServers;
    int iceGatheringTimeoutMs = 2000;
    // How long the first offer or answer waits for the STUN server's answer
    // (host candidates are there at once); one that has not answered by
    // then is left out of this call and of later ones until it answers.
    int stunAnswerDeadlineMs = 500;
    // How long a connected session may receive nothing from the far end
    // (no RTP, no RTCP) while the far end sends, before mediaInactive();
    // 0: never.
    int mediaInactivityMs = 30000;
    QString inputDeviceId;   // empty: the default input
    QString outputDeviceId;  // empty: the default output
};

// Thrown by the tasks below when the media engine cannot do what was asked
// (bad remote SDP, no common codec, pipeline failure).
class MediaError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class MediaSession : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~MediaSession() override = default;

    // A complete local offer (first INVITE or a re-INVITE) with the given
    // direction in its SDP text.
    virtual QCoro::Task<QString> createOffer(MediaDirection direction) = 0;
    // Applies a remote offer and gives the complete local answer.
    virtual QCoro::Task<QString> createAnswer(QString remoteOffer, MediaDirection direction) = 0;
    // Applies the remote answer to the last local offer.
    virtual QCoro::Task<> setRemoteAnswer(QString remoteAnswer) = 0;

    // Stops or resumes sending without any signalling.
    virtual void setMuted(bool muted) = 0;
    virtual bool isMuted() const = 0;
    // Our own hold: nothing of our microphone is sent while it lasts,
    // whatever direction the SDP of either side carries. Apart from mute,
    // which the user sets on its own.
    virtual void setHold(bool onHold) = 0;

    // RFC 4733 telephone events; false when the session cannot send them
    // (not negotiated, invalid tone characters). Tones asked for before the
    // media is up are sent once it is.
    virtual bool sendDtmf(QString tones, int durationMs = 100, int interToneGapMs = 70) = 0;

    // Routes this call's audio to a device by id (empty: the default).
    virtual void setInputDevice(QString deviceId) = 0;
    virtual void setOutputDevice(QString deviceId) = 0;

    // Whether media flows (ICE and DTLS connected). A session that cannot
    // tell counts as connected.
    virtual bool isConnected() const { return true; }
    // Starts the watch behind mediaInactive(): the call tells it once it is
    // confirmed. Early media may stay silent for as long as the far end
    // rings.
    virtual void watchInactivity() {}

    // Tears the session down; safe to call more than once.
    virtual void close() = 0;

signals:
    // Media of this call started flowing (ICE and DTLS connected).
    void connected();
    // Media failed for good (ICE failed, pipeline error); the call should end.
    void failed(QString reason);
    // Nothing came from the far end for the inactivity bound while it was
    // to send (a far end gone without a word), once the call asked for the
    // watch; told once.
    void mediaInactive();
};

class MediaSessionFactory {
public:
    virtual ~MediaSessionFactory() = default;
    virtual std::unique_ptr<MediaSession> createSession(const MediaSessionConfig& config) = 0;
    // Why a remote offer could not be answered by any session of this
    // factory (no codec it speaks, say); empty when it could. Asked before
    // an incoming call rings, so that the user is never offered a call that
    // fails when answered.
    virtual QString unusableOffer(const QByteArray& sdp) const {
        Q_UNUSED(sdp)
        return {};
    }
    // Readies what the first session needs, off the caller's thread. Told
    // once the agent's registration settled: no call comes before it, and
    // the work then leaves start-up alone. Safe to call again.
    virtual void prepare() {}
};

}  // namespace softdesk::sip
