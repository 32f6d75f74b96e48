#include "answering_peer.h"

#include "media/gst_support.h"
#include "media/webrtc_session.h"
#include "sip/sip_call.h"

#include <QPointer>
#include <QTimer>

#include <gst/gst.h>

namespace softdesk::tools {

namespace {

media::WebRtcSessionOptions mediaOptions(const AnsweringPeerOptions& o) {
    media::WebRtcSessionOptions m;
    const int hz = o.toneHz;
    m.makeInput = [hz] {
        GstElement* src = media::makeElement("audiotestsrc");
        g_object_set(src, "is-live", TRUE, "freq", double(hz), "volume", 0.2, "samplesperbuffer", 480,
                     nullptr);
        return src;
    };
    // The caller hears the tone; what the caller says goes nowhere, so the
    // demo machine's speakers never play a call twice.
    m.makeOutput = [] {
        GstElement* sink = media::makeElement("fakesink");
        g_object_set(sink, "sync", TRUE, nullptr);
        return sink;
    };
    m.audioProcessing = false;
    m.localAddresses = o.localAddresses;
    return m;
}

}  // namespace

AnsweringPeer::AnsweringPeer(AnsweringPeerOptions options, std::function<void(const QString&)> report,
                             QObject* parent)
    : QObject(parent), _options(std::move(options)), _report(std::move(report)) {
    media::ensureGstInitialized();
    _media = std::make_unique<media::WebRtcSessionFactory>(mediaOptions(_options));
    _ua = std::make_unique<sip::UserAgent>(*_media, [this](sip::LogLevel level, const QString& line) {
        if (level >= sip::LogLevel::Warning) _report(QStringLiteral("agent ") + line);
    });
    _ua->setListener(this);
}

AnsweringPeer::~AnsweringPeer() {
    _ua->removeListener(this);
    _ua.reset();
}

bool AnsweringPeer::start(QString* error) {
    media::WebRtcSessionFactory::warmUp();
    return _ua->start(_options.account, error);
}

void AnsweringPeer::stop() { _ua->stop(); }

void AnsweringPeer::registrationStateChanged(const sip::RegistrationState& state) {
    if (state.state == sip::RegistrationStateKind::Registered) {
        _report(QStringLiteral("registered login=") + _options.account.authorizationUser);
    } else if (state.state == sip::RegistrationStateKind::RegistrationFailed) {
        _report(QStringLiteral("registration failed code=") +
                (state.statusCode ? QString::number(*state.statusCode) : QStringLiteral("none")));
    }
}

void AnsweringPeer::transportStateChanged(const sip::TransportState& state) {
    if (state.state == sip::TransportStateKind::Disconnected)
        _report(QStringLiteral("disconnected ") + state.reason);
}

void AnsweringPeer::callStateChanged(sip::Call* call, const sip::CallState& state) {
    using sip::CallStateKind;
    switch (state.state) {
    case CallStateKind::CallInitiation:
        if (call->direction() != sip::Call::Direction::Incoming) return;
        _report(QStringLiteral("ringing from=") + call->remoteIdentity());
        QTimer::singleShot(_options.ringMs, this, [this, call = QPointer<sip::Call>(call)] {
            if (call && !call->isEnded()) call->answer(_ua->callOptions());
        });
        return;
    case CallStateKind::Confirmed:
        _report(QStringLiteral("answered from=") + call->remoteIdentity());
        if (auto* session = qobject_cast<media::WebRtcSession*>(call->mediaSession())) {
            connect(session, &media::WebRtcSession::dtmfReceived, this,
                    [this](QChar tone) { _report(QStringLiteral("dtmf ") + tone); });
        }
        return;
    case CallStateKind::Ended:
    case CallStateKind::Failed: _report(QStringLiteral("ended cause=") + state.cause); return;
    default: return;
    }
}

void AnsweringPeer::onNewMessage(const sip::SipMessage&) {}

}  // namespace softdesk::tools
