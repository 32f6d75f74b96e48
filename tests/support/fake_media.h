#pragma once

// A media engine stand-in for the agent's tests: static, valid SDP of the
// shape a WebRTC peer offers (Opus and telephone-event over DTLS-SRTP, so a
// real engine on the other side takes it) with the asked direction, and a
// record of what was asked.

#include "sip/media_session.h"
#include "sip/sdp_util.h"

#include <QCoroSignal>
#include <QList>
#include <QPointer>

namespace softdesk::sip::test {

inline QString staticSdp(MediaDirection direction, int port = 40000) {
    return QStringLiteral(
               "v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\ns=-\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\n"
               "m=audio %1 UDP/TLS/RTP/SAVPF 111 101\r\na=rtpmap:111 opus/48000/2\r\n"
               "a=rtpmap:101 telephone-event/48000\r\na=fmtp:101 0-15\r\n"
               "a=fingerprint:sha-256 "
               "4A:AD:B9:B1:3F:82:18:3B:54:02:12:DF:3E:5D:49:6B:19:E5:7C:AB:3F:4D:5E:6F:70:81:92:A3:B4:C5:D6:"
               "E7\r\n"
               "a=setup:actpass\r\na=ice-ufrag:fake\r\na=ice-pwd:fakefakefakefakefakefake\r\n%2\r\n")
        .arg(port)
        .arg(QString::fromLatin1(directionAttribute(direction)));
}

class FakeMediaSession : public MediaSession {
    Q_OBJECT
public:
    QCoro::Task<QString> createOffer(MediaDirection direction) override {
        // As the real engine: one negotiation at a time.
        if (takingAnswer) throw MediaError("a negotiation is already running");
        offers.append(direction);
        if (failNext) {
            failNext = false;
            throw MediaError("fake failure");
        }
        co_return staticSdp(direction);
    }
    QCoro::Task<QString> createAnswer(QString remoteOffer, MediaDirection direction) override {
        remoteOffers.append(remoteOffer);
        answers.append(direction);
        if (failNext || !remoteOffer.contains(QLatin1String("m=audio"))) {
            failNext = false;
            throw MediaError("no audio in offer");
        }
        co_return staticSdp(direction);
    }
    QCoro::Task<> setRemoteAnswer(QString remoteAnswer) override {
        remoteAnswers.append(remoteAnswer);
        if (refuseAnswers) throw MediaError("fake refusal of the answer");
        if (!holdAnswers) co_return;
        // Takes the answer in only when the test lets it (releaseAnswers).
        takingAnswer = true;
        co_await qCoro(this, &FakeMediaSession::answersReleased);
        takingAnswer = false;
    }
    void releaseAnswers() { emit answersReleased(); }
    void setMuted(bool muted) override { _muted = muted; }
    void setHold(bool onHold) override { held = onHold; }
    bool isMuted() const override { return _muted; }
    bool sendDtmf(QString tones, int, int) override {
        dtmf.append(tones);
        return true;
    }
    void setInputDevice(QString) override {}
    void setOutputDevice(QString) override {}
    void close() override { closed = true; }
    bool isConnected() const override { return connectedNow; }
    void watchInactivity() override { ++inactivityWatches; }
    // The media comes up (after a test set connectedNow false).
    void connectNow() {
        connectedNow = true;
        emit connected();
    }

    QList<MediaDirection> offers;
    QList<MediaDirection> answers;
    QStringList remoteOffers;
    QStringList remoteAnswers;
    QStringList dtmf;
    bool closed = false;
    bool failNext = false;
    bool held = false;
    bool holdAnswers = false;    // set: each remote answer waits for releaseAnswers()
    bool refuseAnswers = false;  // set: each remote answer is refused
    bool takingAnswer = false;   // an answer is being taken in
    bool connectedNow = true;    // cleared: the media is not up until connectNow()
    int inactivityWatches = 0;   // times the call asked for the no-media watch

signals:
    void answersReleased();

private:
    bool _muted = false;
};

class FakeMediaFactory : public MediaSessionFactory {
public:
    std::unique_ptr<MediaSession> createSession(const MediaSessionConfig& config) override {
        configs.append(config);
        auto session = std::make_unique<FakeMediaSession>();
        session->failNext = failSessions;
        session->connectedNow = !unconnectedSessions;
        sessions.append(session.get());
        return session;
    }
    FakeMediaSession* last() const { return sessions.isEmpty() ? nullptr : sessions.last().data(); }
    QString unusableOffer(const QByteArray&) const override { return refuseOffers; }

    QString refuseOffers;              // set: every remote offer counts as unusable
    bool failSessions = false;         // set: each new session fails its first offer or answer (no audio)
    bool unconnectedSessions = false;  // set: each new session's media is not up until connectNow()
    QList<MediaSessionConfig> configs;
    QList<QPointer<FakeMediaSession>> sessions;
};

}  // namespace softdesk::sip::test
