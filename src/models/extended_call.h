#pragma once

// The call engine's record of one live call. Shared and mutable: the engine
// changes it in place; two records are equal only when they are one object.

#include "models/call_session_state.h"
#include "models/crm_call_data.h"

#include <QString>
#include <QtGlobal>

#include <optional>

namespace softdesk {

enum class ExtendedCallStatuses { init, connecting, progress, busy, ended, declined };
enum class ExtendedCallTypes { outgoing, incoming, powerDialer, deepLink, deepLinkSpy };

QString extendedStatusName(ExtendedCallStatuses status);
QString extendedTypeName(ExtendedCallTypes type);

class ExtendedCall {
public:
    ExtendedCallStatuses extendedStatus = ExtendedCallStatuses::progress;
    ExtendedCallTypes extendedType = ExtendedCallTypes::outgoing;
    QString id;
    QString uuid;
    QString number;
    std::optional<QString> clientId;
    // The agent's last reported state of the call's session.
    CallSessionStates callState = CallSessionStates::none;
    // The microphone of the call is off: set by the muted report, cleared by
    // the unmuted one. A later report (an unhold that completes after a
    // mute) leaves it as it is.
    bool isMuted = false;
    // The call is on hold at our side: set by the hold report, cleared by
    // the unhold one; a mute report in between leaves it.
    bool isHeld = false;
    qint64 callStart = 0;  // ms since the epoch; 0: not started
    std::optional<QString> clientName;
    std::optional<CRMCallData> crmCallData;
    // Why the call failed, as an English key ("Busy", "Not found", ...),
    // empty for an ordinary end; translated where it is shown.
    QString endReason;
    // Why the far end refused the last transfer of this call, as endReason
    // (or kTransferConsultedHungUp); empty when none was refused since the
    // call last changed.
    QString transferRefusal;
    // Where a transfer of this call took it (the number), once the far end
    // told it took place; empty otherwise.
    QString transferredTo;
    // Answered here and waiting for the agent's confirmation: no second
    // answer is offered.
    bool isAnswering = false;

    // Seconds since callStart (rounded) as a duration text.
    QString duration(qint64 nowMs = -1) const;
    QString getName(const QString& fallback) const;
    QString getOrganizations(const QString& fallback) const;
    bool isOutgoingType() const { return extendedType == ExtendedCallTypes::outgoing; }
    bool isIncomingType() const { return extendedType == ExtendedCallTypes::incoming; }
    bool isNotSpyType() const { return extendedType != ExtendedCallTypes::deepLinkSpy; }
    bool isHold() const { return isHeld || callState == CallSessionStates::hold; }
    bool isDialingStatus() const {
        return extendedStatus == ExtendedCallStatuses::connecting ||
               extendedStatus == ExtendedCallStatuses::init;
    }

    static QString newUuid();
};

// The refusal of an attended transfer whose consulted party hung up first.
inline constexpr const char* kTransferConsultedHungUp =
    QT_TRANSLATE_NOOP("softdesk", "Transfer failed: the colleague hung up");

// What the call screen says of the last refused transfer of a call (empty
// when there is none).
QString getTransferRefusalText(const ExtendedCall* call);

// The short reason of a failed call from the agent's final report (its SIP
// status, cause text and who ended it); empty for an ordinary end.
QString callEndReason(std::optional<int> code, const QString& cause, const QString& originator);

// The translated status text of a call ("Connecting", "Ringing", "Talking",
// "On hold", "Muted", the reason of a failure, "Ended") and its timer text.
QString getExtendedStatusText(const ExtendedCall* call);
QString getDurationText(const ExtendedCall* call, qint64 nowMs = -1);

}  // namespace softdesk
