/*
 * Derives one VoIPState from another and answers questions about the calls in it. Calls sit in a
 * CallMap, a list of id and call pairs in insertion order; the state refers to two of them, calls
 * and callingCalls, and copyWith fills the second only with calls found in the first. copyWith
 * edits these maps in place before it copies the plain fields, so the old and the new state share
 * the same calls. The queries hand out those same call objects, and a change made through a result
 * shows everywhere.
 */
#include "bloc/voip/voip_state.h"

#include <QtGlobal>

#include <algorithm>

namespace softdesk {

// QT_TRANSLATE_NOOP only marks the text for extraction and returns it untranslated, so the caller
// must translate it in the "softdesk" context. The switch has no default, which lets the compiler
// warn when a new error lacks a text.
const char* voIPErrorText(VoIPError error) {
    switch (error) {
    case VoIPError::connectToSpyError:
        return QT_TRANSLATE_NOOP("softdesk", "Failed to connect to the dialog, please try again");
    case VoIPError::spyCallExistError:
        return QT_TRANSLATE_NOOP("softdesk", "Finish the call before starting to listen to a new one");
    case VoIPError::transferFailed:
        return QT_TRANSLATE_NOOP("softdesk", "The transfer failed: both calls go on");
    case VoIPError::transferFailedOneCallLeft:
        return QT_TRANSLATE_NOOP("softdesk", "The transfer failed: the remaining call goes on");
    case VoIPError::transferNotStarted: return QT_TRANSLATE_NOOP("softdesk", "The transfer could not start");
    case VoIPError::transferUnderWay:
        return QT_TRANSLATE_NOOP("softdesk", "Another transfer is still under way");
    }
    return "";
}

QString kamailioTransportStatusName(KamailioTransportStatus status) {
    switch (status) {
    case KamailioTransportStatus::connecting: return QStringLiteral("connecting");
    case KamailioTransportStatus::connected: return QStringLiteral("connected");
    case KamailioTransportStatus::disconnected: return QStringLiteral("disconnected");
    }
    return {};
}

QString kamailioRegistrationStatusName(KamailioRegistrationStatus status) {
    // Any status other than registered reads as "failed", including one added to the enum later.
    return status == KamailioRegistrationStatus::registered ? QStringLiteral("registered")
                                                            : QStringLiteral("failed");
}

CallPtr CallMap::get(const QString& id) const {
    for (const auto& [key, call] : _entries) {
        if (key == id) return call;
    }
    return nullptr;
}

// A known id keeps its place and only its call is replaced: with a, b stored, inserting a again
// gives a, b and not b, a. The order matters because the searches by number and type return the
// first match.
void CallMap::insert(const QString& id, CallPtr call) {
    for (auto& entry : _entries) {
        if (entry.first == id) {
            entry.second = std::move(call);
            return;
        }
    }
    _entries.emplace_back(id, std::move(call));
}

void CallMap::remove(const QString& id) {
    std::erase_if(_entries, [&](const auto& e) { return e.first == id; });
}

QStringList CallMap::keys() const {
    QStringList out;
    for (const auto& e : _entries)
        out << e.first;
    return out;
}

VoIPState VoIPState::initState(std::optional<User> user) {
    VoIPState s;
    s.user = std::move(user);
    return s;
}

// Although const, this changes the calls and maps that the current state also refers to, so read
// any earlier value you need before calling it. The order counts: edits, removals, the insertion
// into callingCalls, then the plain fields.
VoIPState VoIPState::copyWith(const VoIPStateChanges& c) const {
    if (c.id) {
        if (CallPtr call = calls->get(*c.id)) {
            if (c.extendedStatus) call->extendedStatus = *c.extendedStatus;
            if (c.extendedType) call->extendedType = *c.extendedType;
            if (c.crmCallData) call->crmCallData = c.crmCallData;
            if (c.clientName) call->clientName = c.clientName;
            if (c.number) call->number = *c.number;
            if (c.callStart) call->callStart = *c.callStart;
            // Tests the type after the edit above, so a change that turns the call into a
            // listen-in call already follows the listen-in rule for its client id.
            if (call->extendedType == ExtendedCallTypes::deepLinkSpy) {
                // A listen-in call keeps the client id of its link.
                if (!call->clientId || call->clientId->isEmpty()) call->clientId = c.clientId;
            } else if (c.clientId) {
                call->clientId = c.clientId;
            }
        }
    }
    if (c.endedCallId) {
        calls->remove(*c.endedCallId);
        callingCalls->remove(*c.endedCallId);
    }
    if (c.endedCallingCallId) callingCalls->remove(*c.endedCallingCallId);
    if (c.callingCallId) {
        // Looks in calls after the removals: if endedCallId and callingCallId are both "a",
        // nothing is inserted. With endedCallingCallId "a" instead, the call is taken out and put
        // back.
        if (CallPtr call = calls->get(*c.callingCallId)) callingCalls->insert(*c.callingCallId, call);
    }

    VoIPState s = *this;
    if (c.kamailioTransportStatus) s.kamailioTransportStatus = *c.kamailioTransportStatus;
    if (c.kamailioRegistrationStatus) s.kamailioRegistrationStatus = *c.kamailioRegistrationStatus;
    if (c.user) s.user = c.user;
    if (c.isAutoRouteToCallView) s.isAutoRouteToCallView = *c.isAutoRouteToCallView;
    // An absent value keeps the old one, so endedCallId goes on naming the last ended call until
    // another ends.
    if (c.endedCallId) s.endedCallId = c.endedCallId;
    if (c.isCloseCallView) s.isCloseCallView = *c.isCloseCallView;
    if (c.previousActiveCallId) s.previousActiveCallId = *c.previousActiveCallId;
    if (c.activeCallsSessionTime) s.activeCallsSessionTime = *c.activeCallsSessionTime;
    if (c.extendedType) s.extendedType = *c.extendedType;
    if (c.awaitedCallId) s.awaitedCallId = c.awaitedCallId;
    if (c.awaitedIOSDeclineCallId) s.awaitedIOSDeclineCallId = c.awaitedIOSDeclineCallId;
    if (c.spyClientId) s.spyClientId = c.spyClientId;
    if (c.spyClientNumber) s.spyClientNumber = c.spyClientNumber;
    // Copied without a test, unlike the other fields: a change that sets no error clears the
    // previous one.
    s.voIPError = c.voIPError;
    // An id that calls does not hold makes activeCall null. Removing a call through endedCallId
    // does not touch activeCall, so the change must also pass activeCallId when the active call
    // ends.
    if (c.activeCallId) s.activeCall = calls->get(*c.activeCallId);
    return s;
}

CallMap VoIPState::getWaitingCalls() const {
    CallMap out;
    for (const auto& [id, call] : calls->entries()) {
        // Leaves out only calls in progress that are not on hold; a held call stays in, as does
        // one with any other status.
        if (call->extendedStatus == ExtendedCallStatuses::progress && !call->isHold()) continue;
        out.insert(id, call);
    }
    return out;
}

CallMap VoIPState::getWaitingCallsWithoutActive() const {
    CallMap out;
    for (const auto& [id, call] : calls->entries()) {
        // Compares pointers, not ids. With no active call, every held call is returned; unlike
        // getWaitingCalls, a call that is not on hold is left out whatever its status.
        if (call->isHold() && call != activeCall) out.insert(id, call);
    }
    return out;
}

CallPtr VoIPState::getCallByNumber(const QString& number) const {
    for (const auto& [id, call] : calls->entries()) {
        // An exact string match, so "+100" does not find "100". If two calls share a number, the
        // one inserted first wins.
        if (call->number == number) return call;
    }
    return nullptr;
}

CallPtr VoIPState::getSpyCall() const {
    for (const auto& [id, call] : calls->entries()) {
        if (call->extendedType == ExtendedCallTypes::deepLinkSpy) return call;
    }
    return nullptr;
}

// Compares map pointers first, which spares the deep comparison for states made by copyWith, as
// they share their maps. A change to a call alone therefore leaves the two states equal. A new
// field of VoIPState has to be added here by hand.
bool VoIPState::operator==(const VoIPState& o) const {
    return kamailioTransportStatus == o.kamailioTransportStatus &&
           kamailioRegistrationStatus == o.kamailioRegistrationStatus &&
           (callingCalls == o.callingCalls || *callingCalls == *o.callingCalls) &&
           (calls == o.calls || *calls == *o.calls) && user == o.user &&
           isAutoRouteToCallView == o.isAutoRouteToCallView && endedCallId == o.endedCallId &&
           activeCall == o.activeCall && previousActiveCallId == o.previousActiveCallId &&
           activeCallsSessionTime == o.activeCallsSessionTime && extendedType == o.extendedType &&
           isCloseCallView == o.isCloseCallView && awaitedCallId == o.awaitedCallId &&
           spyClientId == o.spyClientId && spyClientNumber == o.spyClientNumber && voIPError == o.voIPError &&
           awaitedIOSDeclineCallId == o.awaitedIOSDeclineCallId && awaitedNumber == o.awaitedNumber &&
           callMediaReports == o.callMediaReports;
}

}  // namespace softdesk
