#pragma once

// Makes the media session of each call and routes the call audio of all of
// them to the chosen input and output devices.

#include "media/webrtc_session.h"
#include "sip/media_session.h"

#include <QList>
#include <QPointer>

#include <thread>

namespace softdesk::media {

class WebRtcSessionFactory : public sip::MediaSessionFactory {
public:
    explicit WebRtcSessionFactory(WebRtcSessionOptions options = {});
    ~WebRtcSessionFactory() override;

    // A session's own device ids win over the factory's selection.
    std::unique_ptr<sip::MediaSession> createSession(const sip::MediaSessionConfig& config) override;
    // A session speaks Opus over DTLS-SRTP only.
    QString unusableOffer(const QByteArray& sdp) const override;

    // Routes the call audio of live and later sessions (empty: the default).
    void setInputDevice(const QString& deviceId);
    void setOutputDevice(const QString& deviceId);
    QString inputDevice() const { return _inputDeviceId; }
    QString outputDevice() const { return _outputDeviceId; }

    // Makes the process's DTLS certificate on a thread of its own, so the
    // first call does not wait for it. GStreamer 1.22's DTLS decoder makes
    // its default RSA-2048 key (140-800 ms of one core) at its first
    // instance even when given a certificate of its own, so the cost can be
    // moved, not avoided. Not begun at construction: start-up and sign-in
    // need the core more. Not at a lower priority either: the threads
    // GStreamer and GLib start from it (their shared pools, which later run
    // every call's streaming) would inherit it.
    void prepare() override;

    // Makes the process's DTLS certificate now. Runs once per process.
    static void warmUp();

private:
    QList<QPointer<WebRtcSession>> liveSessions();

    WebRtcSessionOptions _options;
    QString _inputDeviceId;
    QString _outputDeviceId;
    QList<QPointer<WebRtcSession>> _sessions;
    std::thread _warmUp;
};

}  // namespace softdesk::media
