#pragma once

// Settings, options and reports of the SIP user agent.

#include "sip/media_session.h"
#include "sip/sip_message.h"

#include <QList>
#include <QPair>
#include <QString>

#include <functional>
#include <optional>

namespace softdesk::sip {

class Call;

enum class LogLevel { Debug, Info, Warning, Error };
// The agent writes its own lines through this; the application routes them
// into its log (or not at all). Never handed a secret.
using Logger = std::function<void(LogLevel, const QString&)>;

enum class DtmfMode { Rfc2833, Info };

// Every interval the agent uses, so tests can run the long rules quickly.
struct SipTimers {
    int t1Ms = 500;                    // RTT estimate (RFC 3261 T1)
    int t2Ms = 4000;                   // cap of 2xx retransmission (T2)
    int transactionTimeoutMs = 32000;  // 64*T1: no final response
    // Reconnect back-off after a lost connection: random, growing from the
    // minimum, and capped low enough that a server back from an outage is
    // reached again within seconds.
    int reconnectMinMs = 2000;
    int reconnectMaxMs = 4000;
    // After this much waiting between failed attempts the wait grows (with
    // jitter) up to the cap: many clients do not hammer a front end that
    // keeps refusing. A hint (a network change, a wake) still tries at once.
    int reconnectQuickPhaseMs = 60000;
    int reconnectCapMs = 60000;
    int handshakeTimeoutMs = 15000;  // TCP, TLS and the upgrade: a stalled attempt fails
    int keepAliveIntervalMs = 5000;  // WebSocket ping after this long without a word from the server
    int keepAliveTimeoutMs = 10000;  // nothing heard this long after a ping or a send: the connection is lost
    int glareRetryMinMs = 2100;      // 491 retry window (RFC 3261 14.1)
    int glareRetryMaxMs = 4000;
    int stopGraceMs = 2000;  // wait for the un-REGISTER answer on stop
    // First pause before a dialog's target refresh after a reconnect is
    // tried again (the far end may not be back on its own connection yet);
    // it doubles per try up to 30 s.
    int targetRefreshRetryMs = 1000;
    int registerSecondMs = 1000;  // one second of a registration's expiry
    // A call whose media (ICE and DTLS) is not up this long after the answer
    // ends: the far end may keep a call without media for as long as it likes.
    int mediaConnectMs = 12000;
    // Random integer in [min, max]; the default draws from the system source.
    std::function<int(int, int)> random;
};

struct UaSettings {
    QString webSocketUrl;                                  // "wss://host:5071"
    QString sipUri;                                        // "sip:login@host:5071"
    QString contactUri;                                    // "sip:login@host:5071;transport=ws"
    QList<QPair<QString, QString>> registerContactParams;  // extra ";name=value" of the REGISTER Contact
    QString authorizationUser;
    QString displayName;
    QString password;
    bool registerOnStart = true;
    int registerExpires = 600;
    QString userAgent;
    DtmfMode dtmfMode = DtmfMode::Rfc2833;
    QList<IceServer> iceServers;
    QString trustedCaFile;  // extra CA for the wss certificate (verification stays on)
    QString sipDomain;      // the service's SIP domain, named in Referred-By
    SipTimers timers;
};

struct CallOptions {
    bool audio = true;
    bool video = false;
    QList<QPair<QString, QString>> extraHeaders;
    QList<IceServer> iceServers;
};

// RFC 3891 dialog id of the call an attended transfer replaces.
struct CallTagReplaces {
    QString callId;
    QString fromTag;  // this side's tag of the replaced dialog
    QString toTag;    // the other party's tag
};

struct ReferOptions {
    std::optional<CallTagReplaces> replaces;
    QList<QPair<QString, QString>> extraHeaders;
};

enum class RegistrationStateKind { None, Registered, Unregistered, RegistrationFailed };
struct RegistrationState {
    RegistrationStateKind state = RegistrationStateKind::None;
    std::optional<int> statusCode;
    QString reason;
};

enum class TransportStateKind { None, Connecting, Connected, Disconnected };
struct TransportState {
    TransportStateKind state = TransportStateKind::None;
    QString reason;
};

// Local close of the transport, so the engine can tell it from a lost one.
inline const QString kCloseByLocal = QStringLiteral("close by local");

enum class CallStateKind {
    None,
    CallInitiation,
    Connecting,
    Progress,
    Accepted,
    Confirmed,
    Ended,
    Failed,
    Muted,
    Unmuted,
    Hold,
    Unhold,
};

struct CallState {
    CallStateKind state = CallStateKind::None;
    std::optional<int> causeCode;        // SIP status behind an end, when there is one
    QString cause;                       // "Bye", "Canceled", "Rejected", "Busy", "Connection Error", ...
    QString originator;                  // "local", "remote" or "system"
    std::optional<int> provisionalCode;  // for Progress: the 1xx received or sent
};

enum class ReferStateKind { Requested, RequestFailed, Progress, Accepted, Failed };
struct ReferState {
    ReferStateKind state = ReferStateKind::Requested;
    std::optional<int> statusCode;  // REFER response, or the status line of the NOTIFY sipfrag
};

QString stateName(RegistrationStateKind state);
QString stateName(TransportStateKind state);
QString stateName(CallStateKind state);
QString stateName(ReferStateKind state);

// The agent's one listener. Calls come on the thread of the agent.
class UaListener {
public:
    virtual ~UaListener() = default;
    virtual void registrationStateChanged(const RegistrationState& state) = 0;
    virtual void transportStateChanged(const TransportState& state) = 0;
    virtual void callStateChanged(Call* call, const CallState& state) = 0;
    virtual void onNewMessage(const SipMessage& request) = 0;
    // A new call (an INVITE outside any dialog) the agent refused before it
    // rang, with the status it got: an offer it cannot answer, a request it
    // cannot take. Such a call reaches callStateChanged never.
    virtual void incomingCallRefused(const SipMessage& invite, int statusCode) {
        Q_UNUSED(invite)
        Q_UNUSED(statusCode)
    }
    virtual void referStateChanged(Call* call, const ReferState& state) {
        Q_UNUSED(call)
        Q_UNUSED(state)
    }
    // A REFER from the far end of `call`. True takes the transfer: the agent
    // answers 202 and the listener tells its progress with Call::notifyRefer.
    // False (the default) refuses it with 603.
    virtual bool referRequested(Call* call, const SipMessage& refer) {
        Q_UNUSED(call)
        Q_UNUSED(refer)
        return false;
    }
};

}  // namespace softdesk::sip
