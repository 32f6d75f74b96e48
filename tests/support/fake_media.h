#pragma once

// A media engine stand-in for the agent's tests: static, valid SDP (PCMU and
// telephone-event) with the asked direction, and a record of what was asked.

#include "sip/media_session.h"
#include "sip/sdp_util.h"

#include <QList>
#include <QPointer>

namespace softdesk::sip::test {

inline QString staticSdp(MediaDirection direction, int port = 40000) {
    return QStringLiteral(
               "v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\ns=-\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\n"
               "m=audio %1 RTP/AVP 0 101\r\na=rtpmap:0 PCMU/8000\r\na=rtpmap:101 telephone-event/8000\r\n"
               "a=fmtp:101 0-15\r\n%2\r\n")
        .arg(port)
        .arg(QString::fromLatin1(directionAttribute(direction)));
}

class FakeMediaSession : public MediaSession {
    Q_OBJECT
public:
    QCoro::Task<QString> createOffer(MediaDirection direction) override {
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
        co_return;
    }
    void setMuted(bool muted) override { _muted = muted; }
    bool isMuted() const override { return _muted; }
    bool sendDtmf(QString tones, int, int) override {
        dtmf.append(tones);
        return true;
    }
    void setInputDevice(QString) override {}
    void setOutputDevice(QString) override {}
    void close() override { closed = true; }

    QList<MediaDirection> offers;
    QList<MediaDirection> answers;
    QStringList remoteOffers;
    QStringList remoteAnswers;
    QStringList dtmf;
    bool closed = false;
    bool failNext = false;

private:
    bool _muted = false;
};

class FakeMediaFactory : public MediaSessionFactory {
public:
    std::unique_ptr<MediaSession> createSession(const MediaSessionConfig& config) override {
        configs.append(config);
        auto session = std::make_unique<FakeMediaSession>();
        sessions.append(session.get());
        return session;
    }
    FakeMediaSession* last() const { return sessions.isEmpty() ? nullptr : sessions.last().data(); }

    QList<MediaSessionConfig> configs;
    QList<QPointer<FakeMediaSession>> sessions;
};

}  // namespace softdesk::sip::test
