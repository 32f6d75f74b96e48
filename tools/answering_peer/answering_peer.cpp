/*
 * Runs one SIP account that answers incoming calls with a test tone and turns agent events into
 * report lines. The constructor builds the media factory first and then the agent that uses it;
 * after start() everything happens in the listener callbacks. callStateChanged drives each call,
 * from the delayed answer to the report of its end. A REFER places a new call and links it to the
 * one that asked, so the later state of the new call decides which NOTIFY goes back. Actions on
 * calls are posted to the event loop and hold calls weakly, as a call may be gone by then.
 */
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
    // Copied out so that the lambda does not refer to the options, which may be gone when an input
    // is made.
    const int hz = o.toneHz;
    m.makeInput = [hz] {
        GstElement* src = media::makeElement("audiotestsrc");
        // g_object_set takes variable arguments and cannot convert them: "freq" is read as a
        // double, so passing the int directly would give a garbage value.
        g_object_set(src, "is-live", TRUE, "freq", double(hz), "volume", 0.2, "samplesperbuffer", 480,
                     nullptr);
        return src;
    };
    // The caller hears the tone; what the caller says goes nowhere, so the
    // demo machine's speakers never play a call twice.
    m.makeOutput = [] {
        GstElement* sink = media::makeElement("fakesink");
        // Consumes buffers at the pace of the clock instead of as fast as they arrive.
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
    // GStreamer has to be initialised before any element is made.
    media::ensureGstInitialized();
    // Reads the member, since the constructor's parameter has already been moved from.
    _media = std::make_unique<media::WebRtcSessionFactory>(mediaOptions(_options));
    _ua = std::make_unique<sip::UserAgent>(*_media, [this](sip::LogLevel level, const QString& line) {
        if (level >= sip::LogLevel::Warning) _report(QStringLiteral("agent ") + line);
    });
    _ua->setListener(this);
}

AnsweringPeer::~AnsweringPeer() {
    // The listener goes first, so ending the agent cannot call back into an object being
    // destroyed. The agent is then reset by hand while the call lists and the media factory still
    // exist.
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
    case CallStateKind::CallInitiation: {
        // Drops the pointers of deleted calls before adding the new one, so the list does not grow
        // with every call taken.
        _calls.removeAll(nullptr);
        _calls << QPointer<sip::Call>(call);
        // Calls placed for a transfer are remembered too, but there is nothing to answer.
        if (call->direction() != sip::Call::Direction::Incoming) return;
        if (!call->initialRequestHeader("Replaces").isEmpty() && _options.takeReplaces) {
            QPointer<sip::Call> replaced(replacedBy(call));
            if (!replaced) {
                // 481 is SIP's answer for a call or dialog that does not exist.
                call->terminate(481);
                return;
            }
            _report(QStringLiteral("replacing from=") + call->remoteIdentity() +
                    QStringLiteral(" replaced=") + replaced->remoteIdentity());
            // Runs after this callback has returned. The new call is answered before the old one
            // is hung up, and either may have ended in the meantime.
            QTimer::singleShot(0, this, [this, call = QPointer<sip::Call>(call), replaced] {
                if (call && !call->isEnded()) call->answer(_ua->callOptions());
                if (replaced && !replaced->isEnded()) replaced->hangup();
            });
            return;
        }
        _report(QStringLiteral("ringing from=") + call->remoteIdentity());
        QTimer::singleShot(_options.ringMs, this, [this, call = QPointer<sip::Call>(call)] {
            // The caller may have given up during the ring time.
            if (call && !call->isEnded()) call->answer(_ua->callOptions());
        });
        return;
    }
    case CallStateKind::Confirmed:
        // A lookup gives null both for an unknown call and for one whose referring call is gone,
        // so contains() decides whether this is a transfer.
        if (QPointer<sip::Call> referred = _transfers.value(call); _transfers.contains(call)) {
            _report(QStringLiteral("transferred to=") + call->remoteIdentity());
            if (referred) referred->notifyRefer(200, "OK");
        }
        _report(QStringLiteral("answered from=") + call->remoteIdentity());
        if (auto* session = qobject_cast<media::WebRtcSession*>(call->mediaSession())) {
            connect(session, &media::WebRtcSession::dtmfReceived, this,
                    [this](QChar tone) { _report(QStringLiteral("dtmf ") + tone); });
        }
        return;
    case CallStateKind::Ended:
    case CallStateKind::Failed:
        if (_transfers.contains(call)) {
            // Removes the entry with its call, since the key is a raw pointer that must not
            // outlive it. A transfer that failed is reported with its SIP code, or 503 if there is
            // none; a normal end sends nothing more.
            const QPointer<sip::Call> referred = _transfers.take(call);
            if (referred && state.state == CallStateKind::Failed)
                referred->notifyRefer(state.causeCode.value_or(503), "Transfer Failed");
        }
        _report(QStringLiteral("ended cause=") + state.cause);
        return;
    default: return;
    }
}

void AnsweringPeer::onNewMessage(const sip::SipMessage&) {}

bool AnsweringPeer::referRequested(sip::Call* call, const sip::SipMessage& refer) {
    if (!_options.takeTransfers) return false;
    // Refer-To: <sip:user@host:port?Replaces=...>
    QByteArray referTo = refer.header("Refer-To").trimmed();
    // Takes what lies between the angle brackets: in "<sip:105@h>" the ">" is at index 10, so 9
    // characters are kept from index 1.
    if (referTo.startsWith('<')) referTo = referTo.mid(1, referTo.indexOf('>') - 1);
    const qsizetype question = referTo.indexOf('?');
    const QString target = QString::fromUtf8(question < 0 ? referTo : referTo.left(question));
    QString replaces;
    if (question >= 0) {
        for (const QByteArray& header : referTo.mid(question + 1).split('&')) {
            // The value is percent-encoded inside the URI, so "abc%3Bto-tag%3D1" becomes
            // "abc;to-tag=1" before it goes into a header.
            if (header.startsWith("Replaces="))
                replaces = QString::fromUtf8(QByteArray::fromPercentEncoding(header.mid(9)));
        }
    }
    _report(QStringLiteral("transferring to=") + target);
    // Posted, so the REFER is accepted by the return value before the first NOTIFY is sent.
    QTimer::singleShot(0, this, [this, target, replaces, referred = QPointer<sip::Call>(call)] {
        if (!referred || referred->isEnded()) return;
        referred->notifyRefer(100, "Trying");
        sip::CallOptions options = _ua->callOptions();
        if (!replaces.isEmpty()) options.extraHeaders << qMakePair(QStringLiteral("Replaces"), replaces);
        QString error;
        sip::Call* next = _ua->call(target, options, &error);
        if (!next) {
            _report(QStringLiteral("transfer failed ") + error);
            referred->notifyRefer(503, "Service Unavailable");
            return;
        }
        // From here on callStateChanged finds the referring call through this entry and reports
        // the outcome to it.
        _transfers.insert(next, referred);
    });
    return true;
}

sip::Call* AnsweringPeer::replacedBy(sip::Call* call) const {
    // Replaces: call-id;to-tag=<our tag>;from-tag=<the other party's tag>
    const QList<QByteArray> parts = call->initialRequestHeader("Replaces").split(';');
    QByteArray toTag;
    QByteArray fromTag;
    // Skips the call id in front; the tags may come in either order and with spaces around them.
    for (const QByteArray& p : parts.mid(1)) {
        const QByteArray part = p.trimmed();
        if (part.startsWith("to-tag=")) toTag = part.mid(7);
        if (part.startsWith("from-tag=")) fromTag = part.mid(9);
    }
    const QString callId = QString::fromUtf8(parts.value(0).trimmed());
    for (const QPointer<sip::Call>& c : _calls) {
        // Call id and both tags must match. The sender names the tags from this peer's side, so
        // to-tag is compared with the local tag and from-tag with the remote one.
        if (c && c != call && !c->isEnded() && c->sipCallId() == callId &&
            c->localTag() == QString::fromUtf8(toTag) && c->remoteTag() == QString::fromUtf8(fromTag))
            return c;
    }
    return nullptr;
}

}  // namespace softdesk::tools
