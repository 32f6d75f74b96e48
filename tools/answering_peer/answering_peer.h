#pragma once

// A scripted far end for the demo and the tests: one SIP account registered
// through the project's Kamailio that answers every call after a ring and
// plays a tone into it. What happens is reported as one line each on the
// `report` callback ("registered", "ringing from=101", "answered",
// "dtmf 1", "ended"), so a script or a test can follow it.

#include "media/webrtc_session_factory.h"
#include "sip/user_agent.h"

#include <QHash>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

namespace softdesk::tools {

struct AnsweringPeerOptions {
    sip::UaSettings account;
    int ringMs = 2000;  // how long a call rings before it is answered
    int toneHz = 440;   // the tone played into every answered call
    QStringList localAddresses{QStringLiteral("127.0.0.1")};
    // Takes a REFER from the far end: calls the target (with the Replaces
    // of an attended transfer) and tells the outcome by NOTIFY.
    bool takeTransfers = false;
    // An INVITE whose Replaces names one of this peer's calls is answered
    // at once, and the call it replaces is hung up (RFC 3891).
    bool takeReplaces = false;
};

class AnsweringPeer : public QObject, private sip::UaListener {
    Q_OBJECT
public:
    AnsweringPeer(AnsweringPeerOptions options, std::function<void(const QString&)> report,
                  QObject* parent = nullptr);
    ~AnsweringPeer() override;

    // False (with the reason in `error`) when the account is unusable.
    bool start(QString* error);
    void stop();

private:
    void registrationStateChanged(const sip::RegistrationState& state) override;
    void transportStateChanged(const sip::TransportState& state) override;
    void callStateChanged(sip::Call* call, const sip::CallState& state) override;
    void onNewMessage(const sip::SipMessage& request) override;
    bool referRequested(sip::Call* call, const sip::SipMessage& refer) override;
    // The call an incoming call's Replaces names, if this peer has it.
    sip::Call* replacedBy(sip::Call* call) const;

    AnsweringPeerOptions _options;
    std::function<void(const QString&)> _report;
    std::unique_ptr<media::WebRtcSessionFactory> _media;
    std::unique_ptr<sip::UserAgent> _ua;
    QList<QPointer<sip::Call>> _calls;
    // Each call placed for a transfer, with the call whose REFER asked for it.
    QHash<sip::Call*, QPointer<sip::Call>> _transfers;
};

}  // namespace softdesk::tools
