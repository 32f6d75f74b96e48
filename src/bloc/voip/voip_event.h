/*
 * Carries what has happened to a call, or what is to be done about one, as plain data with no
 * behaviour beyond construction and comparison. A call is named by its id or number and not by a
 * pointer, so an event can outlive the call it speaks of, and its handler has to look the call up
 * again. Equality covers the whole content of an event, which makes two events without fields
 * equal whenever their types match. Several events share the same fields, so the type itself
 * carries the meaning.
 */
#pragma once

// Every event of the call engine, as value types. The events derived from
// CallVoIPEvent come from the engine's own SIP listener; events with
// "Control" in their names are commands on calls that exist.

#include "bloc/voip/voip_state.h"

namespace softdesk {

// Has no equality operator, so a defaulted one in a derived event would be deleted; that is why
// the derived events write theirs out over id and number. A field added here must be added to each
// of those comparisons by hand. There is no virtual function either: copying a derived event into
// a CallVoIPEvent keeps the two strings but loses which event it was.
struct CallVoIPEvent {
    QString id;
    QString number;
};

struct TickCallVoipEvent {
    bool operator==(const TickCallVoipEvent&) const = default;
};
struct ReconnectVoIPEvent {
    bool operator==(const ReconnectVoIPEvent&) const = default;
};
// The computer woke from sleep.
struct WokeUpVoIPEvent {
    bool operator==(const WokeUpVoIPEvent&) const = default;
};
struct CloseCallViewVoIPEvent {
    // A default-constructed event carries false, so a sender that wants true must set it; the type
    // alone does not tell which of the two is meant.
    bool isCloseCallView = false;
    bool operator==(const CloseCallViewVoIPEvent&) const = default;
};
struct IncomeCallVoIPEvent : CallVoIPEvent {
    IncomeCallVoIPEvent() = default;
    // Declaring this constructor suppresses the implicit default one, hence the defaulted line
    // above it. The strings are taken by value and moved, so a temporary is not copied. Both
    // parameters are QString: swapping id and number still compiles.
    IncomeCallVoIPEvent(QString i, QString n) {
        id = std::move(i);
        number = std::move(n);
    }
    bool operator==(const IncomeCallVoIPEvent& o) const { return id == o.id && number == o.number; }
};
struct ConnectingCallVoIPEvent : CallVoIPEvent {
    ConnectingCallVoIPEvent() = default;
    ConnectingCallVoIPEvent(QString i, QString n) {
        id = std::move(i);
        number = std::move(n);
    }
    bool operator==(const ConnectingCallVoIPEvent& o) const { return id == o.id && number == o.number; }
};
struct ProgressCallVoIPEvent : CallVoIPEvent {
    ProgressCallVoIPEvent() = default;
    ProgressCallVoIPEvent(QString i, QString n) {
        id = std::move(i);
        number = std::move(n);
    }
    bool operator==(const ProgressCallVoIPEvent& o) const { return id == o.id && number == o.number; }
};
struct DeclineCallVoIPEvent : CallVoIPEvent {
    DeclineCallVoIPEvent() = default;
    DeclineCallVoIPEvent(QString i, QString n) {
        id = std::move(i);
        number = std::move(n);
    }
    bool operator==(const DeclineCallVoIPEvent& o) const { return id == o.id && number == o.number; }
};
// Carries no reason for the end, so two ends of the same call and number compare equal.
struct EndCallVoIPEvent : CallVoIPEvent {
    EndCallVoIPEvent() = default;
    EndCallVoIPEvent(QString i, QString n) {
        id = std::move(i);
        number = std::move(n);
    }
    bool operator==(const EndCallVoIPEvent& o) const { return id == o.id && number == o.number; }
};
// Has the same fields as UnmuteCallVoipEvent, so only the type tells them apart. The command to
// mute is MuteCallControlVoipEvent.
struct MuteCallVoipEvent : CallVoIPEvent {
    MuteCallVoipEvent() = default;
    MuteCallVoipEvent(QString i, QString n) {
        id = std::move(i);
        number = std::move(n);
    }
    bool operator==(const MuteCallVoipEvent& o) const { return id == o.id && number == o.number; }
};
struct UnmuteCallVoipEvent : CallVoIPEvent {
    UnmuteCallVoipEvent() = default;
    UnmuteCallVoipEvent(QString i, QString n) {
        id = std::move(i);
        number = std::move(n);
    }
    bool operator==(const UnmuteCallVoipEvent& o) const { return id == o.id && number == o.number; }
};
struct AcceptCallControlVoIPEvent {
    QString id{};
    // Part of the comparison: accepting call "7" with the flag set is not equal to accepting call
    // "7" without it.
    bool fromPlatformCallScreen = false;
    bool operator==(const AcceptCallControlVoIPEvent&) const = default;
};
struct DeclineCallControlVoIPEvent {
    QString id{};
    // The engine refuses the call by its rules (busy, the call limit, the
    // settings), which is a missed call. Otherwise the user declined it,
    // which is not. Both are answered with 486.
    bool refusal = false;
    bool operator==(const DeclineCallControlVoIPEvent&) const = default;
};
struct EndCallControlVoIPEvent {
    QString id{};
    bool fromPlatformCallScreen = false;
    bool operator==(const EndCallControlVoIPEvent&) const = default;
};
struct MuteCallControlVoipEvent {
    QString id{};
    bool fromPlatformCallScreen = false;
    bool operator==(const MuteCallControlVoipEvent&) const = default;
};
struct UnmuteCallControlVoipEvent {
    QString id{};
    bool fromPlatformCallScreen = false;
    bool operator==(const UnmuteCallControlVoipEvent&) const = default;
};
struct HoldCallControlVoipEvent {
    QString id{};
    // A hold of the other call, decided when another call became active:
    // by the time it runs this call may be the active one again (two calls
    // answered together), and the active call is never held this way.
    bool unlessActive = false;
    // Includes unlessActive, so a plain hold and a conditional hold of the same call are different
    // events.
    bool operator==(const HoldCallControlVoipEvent&) const = default;
};
struct UnholdCallControlVoipEvent {
    QString id{};
    bool operator==(const UnholdCallControlVoipEvent&) const = default;
};
struct ChangeActiveControlVoipEvent {
    QString id{};
    bool operator==(const ChangeActiveControlVoipEvent&) const = default;
};
struct BusyCallControlVoipEvent {
    QString id{};
    ExtendedCallTypes type = ExtendedCallTypes::outgoing;
    bool operator==(const BusyCallControlVoipEvent&) const = default;
};
struct AutoAcceptCallVoIPEvent {
    QString id{};
    bool operator==(const AutoAcceptCallVoIPEvent&) const = default;
};
struct AutoDeclineCallVoIPEvent {
    QString id{};
    bool operator==(const AutoDeclineCallVoIPEvent&) const = default;
};
struct AutoCallVoIPEvent {
    QString number{};
    bool operator==(const AutoCallVoIPEvent&) const = default;
};
struct ClearAutoAcceptCallVoIPEvent {
    bool operator==(const ClearAutoAcceptCallVoIPEvent&) const = default;
};
struct OutgoingCallVoIPEvent : CallVoIPEvent {
    OutgoingCallVoIPEvent() = default;
    OutgoingCallVoIPEvent(QString i, QString n) {
        id = std::move(i);
        number = std::move(n);
    }
    bool operator==(const OutgoingCallVoIPEvent& o) const { return id == o.id && number == o.number; }
};
// The field order differs from SpyCallTheNumberVoipEvent: here the second string is the client id,
// there it is the spy id and the client id comes last. Positional initialisation with the wrong
// order compiles, as both are QString.
struct CallTheNumberVoipEvent {
    QString number{};
    QString clientId{};
    ExtendedCallTypes type = ExtendedCallTypes::outgoing;
    bool operator==(const CallTheNumberVoipEvent&) const = default;
};
struct SpyCallTheNumberVoipEvent {
    QString number{};
    QString spyId{};
    // VoIPState::getSpyCall finds a call by this type, and copyWith protects the client id of a
    // call that has it; a call given another type gets neither.
    ExtendedCallTypes type = ExtendedCallTypes::deepLinkSpy;
    QString clientId{};
    bool operator==(const SpyCallTheNumberVoipEvent&) const = default;
};
// Names only a number: the call to be transferred is not part of the event.
// AttendedTransferTheNumberVoipEvent carries a call id instead.
struct BlindTransferVoipEvent {
    QString number{};
    bool operator==(const BlindTransferVoipEvent&) const = default;
};
struct AttendedTransferTheNumberVoipEvent {
    QString id{};
    bool operator==(const AttendedTransferTheNumberVoipEvent&) const = default;
};
struct TransportDisconnectedEvent {
    bool operator==(const TransportDisconnectedEvent&) const = default;
};
struct TransportConnectedEvent {
    bool operator==(const TransportConnectedEvent&) const = default;
};
struct TransportConnectingEvent {
    bool operator==(const TransportConnectingEvent&) const = default;
};
struct TransportRegistrationStatusChangedEvent {
    // Starts as failed, so an event built without a status cannot pass for a successful
    // registration.
    KamailioRegistrationStatus status = KamailioRegistrationStatus::failed;
    bool operator==(const TransportRegistrationStatusChangedEvent&) const = default;
};
struct SetClientDataFromTelephonyEvent {
    QString number{};
    QString clientId{};
    QString from{};
    QString to{};
    bool operator==(const SetClientDataFromTelephonyEvent&) const = default;
};
struct GetCrmDataByNumberVoIPEvent {
    QString id{};
    QString number{};
    bool operator==(const GetCrmDataByNumberVoIPEvent&) const = default;
};
// Addressed by number and not by call id, so the event cannot tell two calls with the same number
// apart.
struct SetCrmDataToCallVoIPEvent {
    QString number{};
    CRMCallData crmCallData{};
    bool operator==(const SetCrmDataToCallVoIPEvent&) const = default;
};
struct SetClientNameToCallVoIPEvent {
    QString number{};
    QString clientName{};
    bool operator==(const SetClientNameToCallVoIPEvent&) const = default;
};
struct SetActiveCallNumberAfterTransferEvent {
    QString caller{};
    QString originClid{};
    bool operator==(const SetActiveCallNumberAfterTransferEvent&) const = default;
};
struct SendDTMFVoipEvent {
    QString tones{};
    // The call the tones are for: they play only while it is the talking
    // active call (empty: the active call).
    QString id{};
    bool operator==(const SendDTMFVoipEvent&) const = default;
};
struct SetVoIPErrorEvent {
    // Empty means no error, which lets the same event type report an error or the absence of one.
    std::optional<VoIPError> voIPError{};
    bool operator==(const SetVoIPErrorEvent&) const = default;
};
struct EndAllCallsVoIPEvent {
    bool operator==(const EndAllCallsVoIPEvent&) const = default;
};
struct EndSpyCallEvent {
    bool operator==(const EndSpyCallEvent&) const = default;
};
struct AutoRouteToCallViewEvent {
    bool isAutoRouteToCallView = false;
    bool operator==(const AutoRouteToCallViewEvent&) const = default;
};

}  // namespace softdesk
