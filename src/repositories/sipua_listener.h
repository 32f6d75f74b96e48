#pragma once

// What the SIP user-agent repository tells the call engine: the agent's
// reports as plain values, each call named by the engine's id of it. Nothing
// here knows the agent's own types.

#include "models/call_session_state.h"

#include <QString>
#include <QtGlobal>

#include <optional>

namespace softdesk {

enum class SIPUACallDirections { incoming, outgoing };
enum class SIPUARegistrationStates { none, registered, unregistered, registrationFailed };
enum class SIPUATransportStates { none, connecting, connected, disconnected };

// "INCOMING" / "OUTGOING", and the names the agent gives its states.
QString sipuaDirectionText(SIPUACallDirections direction);
QString sipuaStateName(SIPUARegistrationStates state);
QString sipuaStateName(SIPUATransportStates state);

struct SIPUACallReport {
    QString id;  // the engine's id of the call, fixed at its first report
    SIPUACallDirections direction = SIPUACallDirections::outgoing;
    // The user part of the remote URI and the remote display name.
    QString remoteNumber;
    QString remoteDisplayName;
    // The first value of "X-Uniqueid" in the call's initial INVITE.
    QString uniqueId;
    CallSessionStates state = CallSessionStates::none;
    std::optional<int> causeCode;        // SIP status behind an end, when there is one
    QString cause;                       // "Bye", "Canceled", "Rejected", "Busy", ...
    QString originator;                  // "local", "remote" or "system"
    std::optional<int> provisionalCode;  // for progress: the 1xx received or sent
    bool operator==(const SIPUACallReport&) const = default;
};

struct SIPUARegistrationReport {
    SIPUARegistrationStates state = SIPUARegistrationStates::none;
    std::optional<int> statusCode;
    QString reason;
    bool operator==(const SIPUARegistrationReport&) const = default;
};

struct SIPUATransportReport {
    SIPUATransportStates state = SIPUATransportStates::none;
    QString reason;
    // We closed the transport ourselves (a stop), rather than losing it.
    bool closedLocally = false;
    bool operator==(const SIPUATransportReport&) const = default;
};

// How a transfer sent on a call goes: the REFER's answer, then the
// NOTIFYs of the far end (their sipfrag status lines).
enum class SIPUAReferStates { requested, requestFailed, progress, accepted, failed };
struct SIPUAReferReport {
    QString id;  // the call the REFER was sent on
    SIPUAReferStates state = SIPUAReferStates::requested;
    std::optional<int> statusCode;
    bool operator==(const SIPUAReferReport&) const = default;
};

// A new incoming call the agent refused before it rang (an offer it cannot
// answer, a request it cannot take): the caller as its INVITE names it.
struct SIPUARefusedCallReport {
    QString id;  // the agent's id of the call (Call-ID and the caller's tag)
    QString remoteNumber;
    QString remoteDisplayName;
    int statusCode = 0;
    bool operator==(const SIPUARefusedCallReport&) const = default;
};

// A request outside any call that the agent received.
struct SIPUAMessageReport {
    QString method;
    QString requestUri;
    bool operator==(const SIPUAMessageReport&) const = default;
};

// The one listener of the repository (the call engine). Reports come on the
// UI thread, in the agent's order.
class SIPUAListener {
public:
    virtual ~SIPUAListener() = default;
    virtual void registrationStateChanged(const SIPUARegistrationReport& report) = 0;
    virtual void transportStateChanged(const SIPUATransportReport& report) = 0;
    virtual void callStateChanged(const SIPUACallReport& report) = 0;
    virtual void onNewMessage(const SIPUAMessageReport& report) = 0;
    virtual void referStateChanged(const SIPUAReferReport& report) { Q_UNUSED(report) }
    virtual void incomingCallRefused(const SIPUARefusedCallReport& report) { Q_UNUSED(report) }
    // Whether the listener still keeps a record under `id`: a caller-chosen
    // id never takes over such a record.
    virtual bool hasCallRecord(const QString& id) const = 0;
    // The far end refused the transfer of call `id` (the REFER's answer or
    // its outcome); the call stays up.
    virtual void transferRefused(const QString& id, std::optional<int> statusCode) {
        Q_UNUSED(id)
        Q_UNUSED(statusCode)
    }
};

}  // namespace softdesk
