// The call engine's handlers of calls that ring, are dialled, are confirmed
// and end, and of the commands on calls that exist.

#include "app/mobile_call_screen/mobile_call_screen.h"
#include "bloc/voip/voip_bloc.h"
#include "bloc/voip/voip_bloc_helpers.h"
#include "models/call_text_helpers.h"
#include "repositories/scout_info_repository.h"
#include "repositories/settings_repository.h"
#include "repositories/sipua_repository.h"
#include "repositories/telephony_data_store_repository.h"
#include "repositories/user_repository.h"
#include "services/helpers/check_helpers.h"
#include "services/helpers/outside_text.h"

#include <QCoreApplication>
#include <QDateTime>

namespace softdesk {

namespace {
using voip_bloc_helpers::nowMs;
using voip_bloc_helpers::trVoip;
std::optional<QString> idOf(const CallPtr& call) { return call ? std::optional(call->id) : std::nullopt; }
}  // namespace

// ---- incoming and outgoing -------------------------------------------------

QCoro::Task<> VoIPBloc::_incomeCallVoIPEvent(IncomeCallVoIPEvent e, E emitter) {
    log.d("VoIPBloc:_incomeCallVoIPEvent");
    if (_c.desktop) {
        // A desktop that fails does not keep the call from ringing.
        try {
            auto notifyTask =
                _c.desktop->notifyCall(e.id, trVoip("Dear Manager"),
                                       trVoip("You have an incoming call") + ' ' + trVoip("from") + ' ' +
                                           OutsideText::shown(e.number, OutsideText::kMaxNumberLength));
            co_await std::move(notifyTask);
        } catch (...) {
            log.e("VoIPBloc:_incomeCallVoIPEvent: notify", ErrorInfo::fromCurrentException());
        }
        if (emitter.isDone()) co_return;
        try {
            auto showWindowTask = _c.desktop->showWindow();
            co_await std::move(showWindowTask);
        } catch (...) {
            log.e("VoIPBloc:_incomeCallVoIPEvent: showWindow", ErrorInfo::fromCurrentException());
        }
        if (emitter.isDone()) co_return;
    }
    add(CloseCallViewVoIPEvent{false});
    const CallPtr active = state().activeCall;
    if (active && (active->extendedStatus == ExtendedCallStatuses::ended ||
                   active->extendedStatus == ExtendedCallStatuses::busy))
        add(ChangeActiveControlVoipEvent{e.id});
    VoIPStateChanges c;
    c.id = e.id;
    c.callingCallId = e.id;
    if (!active) c.activeCallId = e.id;
    c.previousActiveCallId = idOf(active);
    c.number = e.number;
    c.clientId = _clientIdOf(e.number);
    c.extendedType = ExtendedCallTypes::incoming;
    c.extendedStatus = ExtendedCallStatuses::connecting;
    c.user = _storedUser();
    emitter(state().copyWith(c));
    add(GetCrmDataByNumberVoIPEvent{e.id, e.number});
}

QCoro::Task<> VoIPBloc::_callTheNumberVoipEvent(CallTheNumberVoipEvent e, E emitter) {
    log.d("VoIPBloc:_callTheNumberVoipEvent " + extendedTypeName(e.type));
    add(SetClientDataFromTelephonyEvent{e.number, e.clientId, {}, {}});
    add(CloseCallViewVoIPEvent{false});
    add(EndSpyCallEvent{});
    emitter(state().copyWith({.extendedType = e.type}));
    _sipua->callTo(e.number);
    co_return;
}

QCoro::Task<> VoIPBloc::_outgoingCallVoIPEvent(OutgoingCallVoIPEvent e, E emitter) {
    log.d("VoIPBloc:_outgoingCallVoIPEvent");
    const CallPtr active = state().activeCall;
    if (active && active->extendedStatus == ExtendedCallStatuses::progress)
        add(HoldCallControlVoipEvent{active->id, true});
    QString clientId;
    QString number;
    if (state().extendedType == ExtendedCallTypes::deepLinkSpy) {
        clientId = state().spyClientId.value_or(QString());
        number = state().spyClientNumber.value_or(QString());
    } else {
        clientId = _clientIdOf(e.number);
        number = e.number;
    }
    add(CloseCallViewVoIPEvent{false});
    VoIPStateChanges c;
    c.id = e.id;
    c.activeCallId = e.id;
    c.callingCallId = e.id;
    c.previousActiveCallId = idOf(active);
    c.number = number;
    c.clientId = clientId;
    c.extendedType = state().extendedType;
    c.extendedStatus = ExtendedCallStatuses::init;
    c.user = _storedUser();
    emitter(state().copyWith(c));
    if (state().calls->size() == 1) appMobileCallScreen().startCall();
    co_return;
}

QCoro::Task<> VoIPBloc::_connectingCallVoIPEvent(ConnectingCallVoIPEvent e, E emitter) {
    log.d("VoIPBloc:_connectingCallVoIPEvent");
    emitter(state().copyWith({.id = e.id, .extendedStatus = ExtendedCallStatuses::connecting}));
    co_return;
}

QCoro::Task<> VoIPBloc::_progressCallVoIPEvent(ProgressCallVoIPEvent e, E emitter) {
    log.d("VoIPBloc:_progressCallVoIPEvent");
    const CallPtr active = state().activeCall;
    if (active && active->id != e.id) add(HoldCallControlVoipEvent{active->id, true});
    add(UnmuteCallControlVoipEvent{e.id, false});
    VoIPStateChanges c;
    c.id = e.id;
    c.activeCallId = e.id;
    c.endedCallingCallId = e.id;
    c.clientId = _clientIdOf(e.number);
    c.callStart = nowMs();
    c.number = e.number;
    c.extendedStatus = ExtendedCallStatuses::progress;
    emitter(state().copyWith(c));
    if (_settingsRepository->getSettings().voIPSettings.declineInbound) _declineAllIncomingCall();
    co_return;
}

QString VoIPBloc::_nextActiveCallId() const {
    for (const auto& [id, call] : state().calls->entries()) {
        if (!_hangingUp.contains(id)) return id;
    }
    return {};
}

void VoIPBloc::_declineAllIncomingCall() {
    log.d("VoIPBloc:_declineAllIncomingCall");
    // A copy: a reject may end its call, and so change the live list, before
    // the loop is through.
    const auto all = std::vector(state().calls->entries());
    for (const auto& [id, call] : all) {
        if (call->isIncomingType() && call->isDialingStatus()) add(DeclineCallControlVoIPEvent{id, true});
    }
}

QCoro::Task<> VoIPBloc::_declineCallVoIPEvent(DeclineCallVoIPEvent, E) { co_return; }

QCoro::Task<> VoIPBloc::_endCallVoIPEvent(EndCallVoIPEvent e, E emitter) {
    log.d("VoIPBloc:_endCallVoIPEvent id: " + e.id +
          " callsCount: " + QString::number(state().calls->size()));
    // One end per call, whoever reports it (ending all calls, a local give
    // up, the agent): a second one would take the screen's call away.
    if (!state().calls->contains(e.id)) {
        log.d("VoIPBloc:_endCallVoIPEvent id: " + e.id + " has ended already");
        _hangingUp.remove(e.id);
        co_return;
    }
    const bool endedByUs = _hangingUp.remove(e.id);
    _blindTransfers.remove(e.id);
    // A ring we ended ourselves (ending all calls, a restart) is no miss.
    _ringOver(e.id, e.number, !endedByUs);
    // The replaced call's own end (not ours) waits for the transferee's
    // NOTIFY: only that tells whether the transfer took place.
    if (_transfer && (e.id == _transfer->referId || (e.id == _transfer->replacedId && endedByUs)))
        _dropTransfer("one of its calls ended");
    const CallPtr previousActive = state().activeCall;
    const bool wasActive = previousActive && previousActive->id == e.id;
    const bool otherTalking = !wasActive && previousActive && state().calls->contains(previousActive->id) &&
                              previousActive->id != e.id;
    VoIPStateChanges c;
    c.id = e.id;
    // A call that was not active ends without taking the screen from the
    // live active call.
    if (!otherTalking) c.activeCallId = e.id;
    c.number = e.number;
    c.voIPError = state().voIPError;
    c.extendedStatus = ExtendedCallStatuses::ended;
    c.activeCallsSessionTime = nowMs();
    emitter(state().copyWith(c));
    const CallPtr record = state().calls->get(e.id);
    emitter(state().copyWith({.endedCallId = e.id, .voIPError = state().voIPError}));
    const CallSessionStates lastState = record ? record->callState : CallSessionStates::ended;
    if (state().calls->isEmpty()) {
        _stopTicker();
        _powerDialerCallEndedEvent(record, lastState);
    } else if (!otherTalking) {
        // The ended call was the active one: the first remaining call takes
        // over, unless it is being hung up too (a transfer, ending all
        // calls): such a call is not resumed just before its BYE.
        if (const QString next = _nextActiveCallId(); next.isEmpty()) {
        } else if (_keepHeld && _keepHeld->endingId == e.id && next == _keepHeld->heldId) {
            // The transferee stays on hold: it is shown, not resumed.
            emitter(state().copyWith({.previousActiveCallId = e.id, .activeCallId = next}));
        } else {
            add(ChangeActiveControlVoipEvent{next});
        }
        _powerDialerCallEndedEvent(record, lastState);
    } else {
        _powerDialerCallEndedEvent(record, lastState);
    }
    if (_keepHeld && (_keepHeld->endingId == e.id || _keepHeld->heldId == e.id)) _keepHeld.reset();
    if (_c.callHistory) _c.callHistory->refreshMyCalls();
    appMobileCallScreen().endCall();
}

QCoro::Task<> VoIPBloc::_busyCallControlVoipEvent(BusyCallControlVoipEvent e, E emitter) {
    log.d("VoIPBloc:_busyCallControlVoipEvent");
    // The ring-tone of a call that rings wins over the busy tone.
    if (_c.player && _ringingIds.isEmpty()) {
        _sound = CallSound::busy;
        auto busy = _c.player->playAsset(QStringLiteral("busy.wav"), false);
        co_await busy;
        if (emitter.isDone()) co_return;
    } else {
        _updateCallSound();
    }
    emitter(state().copyWith(
        {.activeCallsSessionTime = nowMs(), .id = e.id, .extendedStatus = ExtendedCallStatuses::busy}));
    const CallPtr record = state().calls->get(e.id);
    emitter(state().copyWith({.endedCallId = e.id}));
    _hangingUp.remove(e.id);
    if (state().calls->isEmpty()) {
        _stopTicker();
    } else if (const QString next = _nextActiveCallId(); !next.isEmpty()) {
        add(ChangeActiveControlVoipEvent{next});
    }
    _powerDialerCallEndedEvent(record, CallSessionStates::failed);
    if (_c.callHistory) _c.callHistory->refreshMyCalls();
}

QCoro::Task<> VoIPBloc::_endAllCalls(EndAllCallsVoIPEvent, E) {
    log.d("VoIPBloc:_endAllCalls");
    const auto all = std::vector(state().calls->entries());
    for (const auto& [id, call] : all)
        _hangingUp.insert(id);
    // Each call's end reports it to the power dialer, once.
    for (const auto& [id, call] : all) {
        add(EndCallControlVoIPEvent{id, false});
        add(EndCallVoIPEvent{id, call->number});
    }
    co_return;
}

void VoIPBloc::_powerDialerCallEndedEvent(const CallPtr& call, CallSessionStates lastState) {
    log.d("VoIPBloc:_powerDialerCallEndedEvent call: " + (call ? call->id : QStringLiteral("null")) + ", " +
          callSessionStateName(lastState));
    if (!call || call->extendedType != ExtendedCallTypes::powerDialer || !_c.powerDialer) return;
    if (!_c.powerDialer->isRunning()) {
        log.e("VoIPBloc:_powerDialerCallEndedEvent: id:" + call->id, "the power dialer is not running");
        return;
    }
    // A failed row is followed by the same pause between calls as any
    // other, so the campaign is not run through in seconds, and the bar
    // tells why it failed.
    QString failure;
    if (lastState == CallSessionStates::failed) {
        // A call we gave up ourselves (cancelled) is no failure.
        failure = call->endReason;
        if (failure.isEmpty() && call->extendedStatus == ExtendedCallStatuses::busy)
            failure = QStringLiteral("Busy");
    }
    _c.powerDialer->callEnded(failure);
}

// ---- commands --------------------------------------------------------------

QCoro::Task<> VoIPBloc::_acceptCallControlVoIPEvent(AcceptCallControlVoIPEvent e, E emitter) {
    log.d("VoIPBloc:_acceptCallControlVoIPEvent " + e.id + " " +
          (e.fromPlatformCallScreen ? "true" : "false"));
    appMobileCallScreen().acceptIncomingCall();
    add(HoldCallControlVoipEvent{state().previousActiveCallId, true});
    add(UnmuteCallControlVoipEvent{e.id, false});
    add(EndSpyCallEvent{});
    const CallPtr record = state().calls->get(e.id);
    if (!record) co_return;
    // Until the agent confirms it, the call is answered: the screen and the
    // bars offer no second answer.
    record->isAnswering = true;
    _ringOver(e.id, record->number, false);
    _sipua->answer(e.id);
    emitter(state().copyWith({.activeCallsSessionTime = nowMs(), .callingCallId = e.id}));
    if (_powerDialerStarted()) _c.powerDialer->setPause(true);
}

QCoro::Task<> VoIPBloc::_declineCallControlVoIPEvent(DeclineCallControlVoIPEvent e, E emitter) {
    log.d("VoIPBloc:_declineCallControlVoIPEvent id:" + e.id + " ");
    const CallPtr record = state().calls->get(e.id);
    if (!record) {
        log.d("VoIPBloc:_declineCallControlVoIPEvent id:" + e.id + " doesn't exist in calls");
        co_return;
    }
    log.d("VoIPBloc:_declineCallControlVoIPEvent id:" + e.id +
          " callState: " + callSessionStateName(record->callState));
    // The user's own decline is no missed call; a refusal by the engine's
    // rules leaves its own trace where it is made.
    if (!e.refusal) _ringOver(e.id, record->number, false);
    try {
        if (!_sipua->terminate(e.id, 486)) throw std::runtime_error("the agent refused to end the call");
        appMobileCallScreen().rejectIncomingCall();
        emitter(state().copyWith({.endedCallingCallId = e.id}));
    } catch (...) {
        log.e("VoIPBloc:_declineCallControlVoIPEvent: id:" + e.id +
                  " calls:" + QString::number(state().calls->size()),
              ErrorInfo::fromCurrentException());
        add(EndCallVoIPEvent{e.id, record->number});
    }
}

QCoro::Task<> VoIPBloc::_endCallControlVoIPEvent(EndCallControlVoIPEvent e, E) {
    log.d("VoIPBloc:_endCallControlVoIPEvent id: " + e.id);
    const CallPtr record = state().calls->get(e.id);
    if (!record) {
        log.d("VoIPBloc:_endCallControlVoIPEvent id:" + e.id + " doesn't exist in calls");
        co_return;
    }
    log.d("VoIPBloc:_endCallControlVoIPEvent id:" + e.id +
          " callState: " + callSessionStateName(record->callState));
    _hangingUp.insert(e.id);
    try {
        const CallPtr active = state().activeCall;
        bool ok = false;
        if (!_sipua->hasCall(e.id)) {
            ok = false;
        } else if (!active || active->callState != CallSessionStates::confirmed) {
            if (!e.fromPlatformCallScreen) appMobileCallScreen().rejectIncomingCall();
            ok = _sipua->terminate(e.id, 486);
        } else {
            ok = _sipua->hangup(e.id);
        }
        if (!ok) throw std::runtime_error("the agent refused to end the call");
    } catch (...) {
        log.e("VoIPBloc:_endCallControlVoIPEvent: id:" + e.id +
                  " calls:" + QString::number(state().calls->size()),
              ErrorInfo::fromCurrentException());
        add(EndCallVoIPEvent{e.id, record->number});
    }
}

QCoro::Task<> VoIPBloc::_muteCallControlVoipEvent(MuteCallControlVoipEvent e, E emitter) {
    log.d("VoIPBloc:_muteCallControlVoipEvent");
    const CallPtr record = state().calls->get(e.id);
    if (!e.fromPlatformCallScreen && record) appMobileCallScreen().setMuted();
    if (record) _sipua->mute(e.id);
    emitter(state().copyWith({}));
    co_return;
}

QCoro::Task<> VoIPBloc::_unmuteCallControlVoipEvent(UnmuteCallControlVoipEvent e, E emitter) {
    log.d("VoIPBloc:_unmuteCallControlVoipEvent");
    const CallPtr record = state().calls->get(e.id);
    if (!e.fromPlatformCallScreen && record) appMobileCallScreen().setMuted();
    if (record) _sipua->unmute(e.id);
    emitter(state().copyWith({}));
    co_return;
}

QCoro::Task<> VoIPBloc::_muteCallVoipEvent(MuteCallVoipEvent, E) {
    log.d("VoIPBloc:_muteCallVoipEvent");
    // The microphone of the active call is off (the agent ignores a repeat).
    if (const CallPtr active = state().activeCall) _sipua->mute(active->id);
    co_return;
}

QCoro::Task<> VoIPBloc::_unmuteCallVoipEvent(UnmuteCallVoipEvent, E) {
    log.d("VoIPBloc:_unmuteCallVoipEvent");
    co_return;
}

QCoro::Task<> VoIPBloc::_holdCallControlVoipEvent(HoldCallControlVoipEvent e, E emitter) {
    log.d("VoIPBloc:_holdCallControlVoipEvent id:" + e.id);
    const CallPtr record = state().calls->get(e.id);
    const CallPtr active = state().activeCall;
    if (e.unlessActive && active && active->id == e.id) {
        log.d("VoIPBloc:_holdCallControlVoipEvent id:" + e.id + " is the active call again, not held");
    } else if (record && _sipua->isEstablished(e.id) && !_sipua->isOnLocalHold(e.id)) {
        if (!_sipua->hold(e.id))
            log.e("VoIPBloc:_holdCallControlVoipEvent: id:" + e.id +
                      " calls:" + QString::number(state().calls->size()),
                  "the agent refused to hold the call");
    }
    emitter(state().copyWith({}));
    co_return;
}

QCoro::Task<> VoIPBloc::_unholdCallControlVoipEvent(UnholdCallControlVoipEvent e, E emitter) {
    log.d("VoIPBloc:_unholdCallControlVoipEvent");
    const CallPtr record = state().calls->get(e.id);
    if (record && _sipua->isEstablished(e.id) && _sipua->isOnLocalHold(e.id)) {
        if (!_sipua->unhold(e.id))
            log.e("VoIPBloc:_unholdCallControlVoipEvent: id:" + e.id +
                      " calls:" + QString::number(state().calls->size()),
                  "the agent refused to resume the call");
    }
    emitter(state().copyWith({}));
    co_return;
}

QCoro::Task<> VoIPBloc::_changeActiveControlVoipEvent(ChangeActiveControlVoipEvent e, E emitter) {
    log.d("VoIPBloc:_changeActiveControlVoipEvent id: " + e.id);
    const int live = state().calls->size();
    if (live == 0) co_return;
    const CallPtr active = state().activeCall;
    if (live > 1 && active) {
        add(HoldCallControlVoipEvent{active->id, true});
        add(UnholdCallControlVoipEvent{e.id});
    } else if (live == 1) {
        add(UnholdCallControlVoipEvent{e.id});
    }
    const CallPtr target = state().calls->get(e.id);
    if (!target) {
        log.e("VoIPBloc:_changeActiveControlVoipEvent: id:" + e.id + " calls:" + QString::number(live),
              "no such call");
        co_return;
    }
    emitter(state().copyWith({.previousActiveCallId = idOf(active),
                              .activeCallId = e.id,
                              .id = e.id,
                              .clientId = _clientIdOf(target->number)}));
}

QCoro::Task<> VoIPBloc::_sendDTMFVoipEvent(SendDTMFVoipEvent e, E) {
    log.d("VoIPBloc:_sendDTMFVoipEvent");
    const CallPtr active = state().activeCall;
    if (!active || active->extendedStatus != ExtendedCallStatuses::progress) co_return;
    // A held call keeps status progress: its far end must not hear tones
    // meant for another call, nor tones typed while it waits.
    if (!e.id.isEmpty() && e.id != active->id) co_return;
    if (active->isHold() || _sipua->isOnLocalHold(active->id)) co_return;
    _sipua->sendDtmf(active->id, e.tones);
}

QCoro::Task<> VoIPBloc::_blindTransferVoipEvent(BlindTransferVoipEvent e, E) {
    log.d("VoIPBloc:_blindTransferVoipEvent");
    const CallPtr active = state().activeCall;
    // The power dialer hears of this call's end when it really ends (the
    // agent hangs up once the far end accepted the REFER); a refused
    // transfer leaves the call up, and the dialer must not dial over it.
    if (active) {
        active->transferRefusal.clear();
        // A refusal of this transfer is its own, not the news of an earlier one.
        if (active->id == _consultedHungUpOn) _consultedHungUpOn.clear();
        if (_sipua->blindTransfer(active->id, e.number)) _blindTransfers.insert(active->id, e.number);
    }
    co_return;
}

QCoro::Task<> VoIPBloc::_attendedTransferVoipEvent(AttendedTransferTheNumberVoipEvent e, E) {
    log.d("VoIPBloc:_attendedTransferVoipEvent");
    const CallPtr held = state().calls->get(e.id);
    const CallPtr active = state().activeCall;
    if (!held || !active || held == active || !state().calls->contains(active->id) ||
        !_sipua->hasCall(held->id) || !_sipua->hasCall(active->id)) {
        log.w("VoIPBloc:_attendedTransferVoipEvent: the two calls are not both up");
        add(SetVoIPErrorEvent{VoIPError::transferNotStarted});
        co_return;
    }
    if (_transfer && !_transfer->late) {
        log.w("VoIPBloc:_attendedTransferVoipEvent: a transfer is under way");
        add(SetVoIPErrorEvent{VoIPError::transferUnderWay});
        co_return;
    }
    // One the user was told had failed gives way to the new one.
    _dropTransfer("a new transfer starts");
    // The repository replaces an outgoing dialog whenever there is one (the
    // active call's when both are) and sends REFER on the other call.
    const bool activeOut = !active->isIncomingType();
    const QString referId = activeOut ? held->id : active->id;
    const QString replacedId = activeOut ? active->id : held->id;
    const std::optional<bool> referred = _sipua->attendedTransfer(held->id, active->id);
    if (!referred.has_value()) {
        add(SetVoIPErrorEvent{VoIPError::transferNotStarted});
        co_return;
    }
    // Both legs stay until the transferee tells the outcome: a NOTIFY with
    // a 2xx sipfrag, within the bound.
    _transfer = PendingTransfer{referId, replacedId, active->id, active->number};
    _consultedHungUpOn.clear();
    if (!*referred) {
        _transferFailed(QStringLiteral("the agent did not send the REFER"));
        co_return;
    }
    _transferTimer.start(_timings.transferOutcomeMs);
}

void VoIPBloc::referStateChanged(const SIPUAReferReport& report) {
    log.d("VoIPBloc:referStateChanged: id:" + report.id + " state:" + QString::number(int(report.state)) +
          " code:" + (report.statusCode ? QString::number(*report.statusCode) : QStringLiteral("none")));
    if (isClosed()) return;
    if (const auto blind = _blindTransfers.constFind(report.id); blind != _blindTransfers.cend()) {
        if (report.state == SIPUAReferStates::accepted) {
            _markTransferred(report.id, *blind);
            _blindTransfers.remove(report.id);
        } else if (report.state == SIPUAReferStates::requestFailed ||
                   report.state == SIPUAReferStates::failed) {
            _blindTransfers.remove(report.id);
        }
        return;
    }
    if (!_transfer || report.id != _transfer->referId) return;
    switch (report.state) {
    case SIPUAReferStates::requested:
    case SIPUAReferStates::progress: return;
    case SIPUAReferStates::accepted: _transferSucceeded(); return;
    case SIPUAReferStates::requestFailed:
    case SIPUAReferStates::failed:
        _transferFailed("refused with " + QString::number(report.statusCode.value_or(0)));
        return;
    }
}

void VoIPBloc::_transferSucceeded() {
    log.d("VoIPBloc:_transferSucceeded");
    _transferTimer.stop();
    _consultedHungUpOn.clear();
    const PendingTransfer t = *std::exchange(_transfer, std::nullopt);
    // Both legs say where the call went: to the party consulted.
    for (const QString& id : {t.referId, t.replacedId})
        _markTransferred(id, t.consultedNumber);
    // The two far ends talk to each other now: our legs still up end, and
    // neither is resumed while the other's end comes in.
    QStringList legs;
    for (const QString& id : {t.referId, t.replacedId})
        if (state().calls->contains(id) && !_hangingUp.contains(id)) legs << id;
    for (const QString& id : legs)
        _hangingUp.insert(id);
    for (const QString& id : legs)
        add(EndCallControlVoIPEvent{id, false});
    appMobileCallScreen().endAllCalls();
    _powerDialerCallEndedEvent(state().calls->get(t.activeId), CallSessionStates::ended);
}

void VoIPBloc::_markTransferred(const QString& id, const QString& number) {
    log.d("VoIPBloc:_markTransferred id:" + id);
    if (const CallPtr record = state().calls->get(id)) record->transferredTo = number;
}

void VoIPBloc::_transferFailed(const QString& why) {
    log.e("VoIPBloc:_attendedTransferVoipEvent", why);
    _transferTimer.stop();
    const PendingTransfer t = *std::exchange(_transfer, std::nullopt);
    if (t.late) return;  // the user was told when the bound passed
    // The calls still up go on as they were (nothing is hung up); the user
    // is told.
    _tellTransferFailed(t);
}

void VoIPBloc::_tellTransferFailed(const PendingTransfer& t) {
    const bool replacedGone =
        !state().calls->contains(t.replacedId) || (_keepHeld && _keepHeld->endingId == t.replacedId);
    add(SetVoIPErrorEvent{replacedGone || !state().calls->contains(t.referId)
                              ? VoIPError::transferFailedOneCallLeft
                              : VoIPError::transferFailed});
}

void VoIPBloc::_transferTimedOut() {
    log.e("VoIPBloc:_attendedTransferVoipEvent", QStringLiteral("no outcome within the bound"));
    // The user hears of it now; the subscription may still end with the
    // transferee's final NOTIFY, which settles the transfer even so.
    _tellTransferFailed(*_transfer);
    _transfer->late = true;
}

void VoIPBloc::_transferLegEnded(const SIPUACallReport& st) {
    log.d("VoIPBloc:_transferLegEnded id:" + st.id + " cause:" + st.cause + " originator:" + st.originator);
    // The transferee stays held while its other call goes, whatever the
    // outcome: the user resumes it, or the transfer ends it.
    _keepHeld = KeepHeld{_transfer->referId, _transfer->replacedId};
    // The far end's BYE is what a completed transfer looks like from here
    // too: the transferee's NOTIFY tells which it was. Any other end (media
    // lost, a refused re-INVITE, the connection) leaves nothing to replace.
    if (st.originator == QLatin1String("remote") && st.cause == QLatin1String("Bye") && !st.causeCode) {
        _consultedHungUpOn = _transfer->referId;
        return;
    }
    _transferFailed("the replaced call ended: " + st.cause);
}

void VoIPBloc::_dropTransfer(const char* why) {
    if (!_transfer) return;
    log.d(QStringLiteral("VoIPBloc:_dropTransfer: ") + why);
    _transferTimer.stop();
    _transfer.reset();
}

QCoro::Task<> VoIPBloc::_spyCallTheNumberVoipEvent(SpyCallTheNumberVoipEvent e, E emitter) {
    log.d("VoIPBloc:_spyCallTheNumberVoipEvent " + extendedTypeName(e.type));
    if (!std::any_of(e.spyId.begin(), e.spyId.end(), [](QChar c) { return c >= '0' && c <= '9'; })) {
        add(SetVoIPErrorEvent{VoIPError::connectToSpyError});
        co_return;
    }
    if (state().getSpyCall()) {
        add(SetVoIPErrorEvent{VoIPError::spyCallExistError});
        co_return;
    }
    emitter(state().copyWith({.extendedType = ExtendedCallTypes::deepLinkSpy,
                              .spyClientId = e.clientId,
                              .spyClientNumber = e.number}));
    add(CloseCallViewVoIPEvent{false});
    _sipua->callToSpy(e.spyId);
}

QCoro::Task<> VoIPBloc::_endSpyCallEvent(EndSpyCallEvent, E) {
    log.d("VoIPBloc:_endSpyCallEvent");
    if (const CallPtr spy = state().getSpyCall()) add(EndCallControlVoIPEvent{spy->id, false});
    co_return;
}

QCoro::Task<> VoIPBloc::_setVoIPErrorEvent(SetVoIPErrorEvent e, E emitter) {
    log.d("VoIPBloc:_setVoIPErrorEvent");
    emitter(state().copyWith({.voIPError = e.voIPError}));
    co_return;
}

QCoro::Task<> VoIPBloc::_autoRouteToCallViewEvent(AutoRouteToCallViewEvent e, E emitter) {
    log.d(QStringLiteral("VoIPBloc:_autoRouteToCallViewEvent: ") +
          (e.isAutoRouteToCallView ? "true" : "false"));
    emitter(state().copyWith({.isAutoRouteToCallView = e.isAutoRouteToCallView}));
    co_return;
}

QCoro::Task<> VoIPBloc::_setClientDataFromTelephonyEvent(SetClientDataFromTelephonyEvent e, E) {
    log.d("VoIPBloc:_setClientDataFromTelephonyEvent");
    _telephonyData->setTelephonyData(e.number, TelephonyData{e.clientId, e.from, e.to, e.number, {}, {}});
    co_return;
}

QCoro::Task<> VoIPBloc::_getCrmDataByNumberVoIPEvent(GetCrmDataByNumberVoIPEvent e, E emitter) {
    log.d("VoIPBloc:_getCrmDataByNumberVoIPEvent");
    if (e.number.size() <= 5 || checkNumberIsSip(e.number) || !_c.scoutInfoRepository) co_return;
    try {
        QCoro::Task<CRMCallData> lookup = _c.scoutInfoRepository->getCallerDataFromCRM(e.number);
        const CRMCallData card = co_await std::move(lookup);
        if (emitter.isDone()) co_return;
        if (const auto name = card.getClientName()) {
            add(SetCrmDataToCallVoIPEvent{e.number, card});
            add(SetClientNameToCallVoIPEvent{e.number, *name});
        }
    } catch (...) {
        log.e("VoIPBloc:_getCrmDataByNumberVoIPEvent: number:" + e.number, ErrorInfo::fromCurrentException());
    }
}

QCoro::Task<> VoIPBloc::_setCrmDataToCallVoIPEvent(SetCrmDataToCallVoIPEvent e, E) {
    log.d("VoIPBloc:_setCrmDataToCallVoIPEvent");
    const CallPtr call = state().getCallByNumber(e.number);
    if (!call) co_return;
    // A card the call already has keeps its names, id and organisations; a
    // newer one only brings the links it has.
    call->crmCallData = call->crmCallData ? call->crmCallData->copyWith(
                                                e.crmCallData.contact, e.crmCallData.deal, e.crmCallData.lead)
                                          : e.crmCallData;
}

QCoro::Task<> VoIPBloc::_setClientNameToCallVoIPEvent(SetClientNameToCallVoIPEvent e, E) {
    log.d("VoIPBloc:_setClientNameToCallVoIPEvent: number: " + e.number + ", clientName: " + e.clientName);
    if (const CallPtr call = state().getCallByNumber(e.number)) call->clientName = e.clientName;
    co_return;
}

QCoro::Task<> VoIPBloc::_setActiveCallNumberAfterTransferEvent(SetActiveCallNumberAfterTransferEvent e, E) {
    log.d("VoIPBloc:_setActiveCallNumberAfterTransferEvent");
    if (const CallPtr active = state().activeCall; active && active->number == e.caller)
        active->number = e.originClid;
    co_return;
}

QCoro::Task<> VoIPBloc::_autoAcceptCallVoIPEvent(AutoAcceptCallVoIPEvent e, E emitter) {
    log.d("VoIPBloc:_autoAcceptCallVoIPEvent id: " + e.id);
    add(AutoRouteToCallViewEvent{true});
    if (state().callingCalls->contains(e.id)) {
        add(AcceptCallControlVoIPEvent{e.id, false});
    } else {
        emitter(state().copyWith({.awaitedCallId = e.id}));
    }
    co_return;
}

QCoro::Task<> VoIPBloc::_autoDeclineCallVoIPEvent(AutoDeclineCallVoIPEvent e, E emitter) {
    log.d("VoIPBloc:_autoDeclineCallVoIPEvent id: " + e.id);
    if (state().callingCalls->contains(e.id)) {
        add(DeclineCallControlVoIPEvent{e.id});
    } else {
        emitter(state().copyWith({.awaitedIOSDeclineCallId = e.id}));
    }
    co_return;
}

QCoro::Task<> VoIPBloc::_autoCallVoIPEvent(AutoCallVoIPEvent e, E emitter) {
    log.d("VoIPBloc:_autoCallVoIPEvent id: " + e.number);
    if (state().kamailioTransportStatus == KamailioTransportStatus::connected) {
        add(CallTheNumberVoipEvent{e.number, {}, ExtendedCallTypes::outgoing});
    } else {
        VoIPState s = state();
        s.awaitedNumber = e.number;
        emitter(s);
    }
    co_return;
}

QCoro::Task<> VoIPBloc::_clearAutoAcceptCallVoIPEvent(ClearAutoAcceptCallVoIPEvent, E emitter) {
    log.d("VoIPBloc:_clearAutoAcceptCallVoIPEvent");
    VoIPState s = state();
    s.awaitedCallId.reset();
    emitter(s);
    co_return;
}

}  // namespace softdesk
