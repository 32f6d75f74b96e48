/*
 * Translates reports of the SIP agent, timer ticks and deep links into events, and keeps one
 * record per call in the state. A report first changes the call's record in place, then adds
 * events by direction, whose handlers move the state on. Sound, ring notices and the missed-call
 * notice follow from sets of call ids, so several calls can ring at once without disturbing each
 * other. One timer decides when a lost registration leads to a restart of the agent, which is put
 * off while calls or unsent BYEs remain. The agent is connected at the end of construction and
 * must be disposed of before the engine goes away.
 */
#include "bloc/voip/voip_bloc.h"
#include "bloc/voip/voip_bloc_helpers.h"

#include "app/deep_linking/app_deep_linking.h"
#include "app/mobile_call_screen/mobile_call_screen.h"
#include "env/env.h"
#include "models/call_text_helpers.h"
#include "repositories/settings_repository.h"
#include "repositories/sipua_repository.h"
#include "repositories/telephony_data_store_repository.h"
#include "repositories/user_repository.h"
#include "services/helpers/outside_text.h"

#include <QCoreApplication>
#include <QDateTime>

namespace softdesk {

namespace {
using voip_bloc_helpers::nowMs;
using voip_bloc_helpers::trVoip;
// Log text for a SIP cause. Code 486 with reason "Busy Here" gives "486 Busy Here"; a missing code
// gives "none", so that it can't be mistaken for a code of zero.
QString causeText(std::optional<int> code, const QString& reason) {
    return (code ? QString::number(*code) : QStringLiteral("none")) +
           (reason.isEmpty() ? QString() : " " + reason);
}
}  // namespace

// The initial state already holds the stored user, so the user repository has to be usable before
// the body runs. The members of the collaborators are optional and tested for null before use,
// while the repositories are used unconditionally.
VoIPBloc::VoIPBloc(SIPUARepository* sipuaRepository, UserRepository* userRepository,
                   SettingsRepository* settingsRepository, TelephonyDataStoreRepository* telephonyDataStore,
                   VoIPCollaborators collaborators, VoIPTimings timings)
    : AbstractInternetBloc<VoIPState>(QStringLiteral("VoIPBloc"),
                                      VoIPState::initState(userRepository->getUser())),
      _sipua(sipuaRepository),
      _userRepository(userRepository),
      _settingsRepository(settingsRepository),
      _telephonyData(telephonyDataStore),
      _c(std::move(collaborators)),
      _timings(timings) {
    if (_c.player)
        _c.player->setRingtoneVolume(
            _settingsRepository->getSettings().notificationsAndSoundsSettings.ringtoneVolumeLevel);
    log.d("VoIPBloc:constructor");
    // The card and the call bars read a live call's party from the store.
    _telephonyData->setLiveParties(this, [this] {
        // Built anew from the records at each request, so a call whose number has changed is
        // listed under its current one.
        QStringList numbers;
        for (const auto& entry : state().calls->entries())
            numbers << entry.second->number;
        return numbers;
    });

    // The handlers are bound before the agent is connected further down, so a report that arrives
    // during the connection already finds its handler.
    on<TickCallVoipEvent>(&VoIPBloc::_tickCallVoipEvent);
    on<ReconnectVoIPEvent>(&VoIPBloc::_reconnectVoIPEvent);
    on<WokeUpVoIPEvent>(&VoIPBloc::_wokeUpVoIPEvent);
    on<CloseCallViewVoIPEvent>(&VoIPBloc::_closeCallViewVoIPEvent);
    on<IncomeCallVoIPEvent>(&VoIPBloc::_incomeCallVoIPEvent);
    on<ConnectingCallVoIPEvent>(&VoIPBloc::_connectingCallVoIPEvent);
    on<ProgressCallVoIPEvent>(&VoIPBloc::_progressCallVoIPEvent);
    on<DeclineCallVoIPEvent>(&VoIPBloc::_declineCallVoIPEvent);
    on<EndCallVoIPEvent>(&VoIPBloc::_endCallVoIPEvent);
    on<MuteCallVoipEvent>(&VoIPBloc::_muteCallVoipEvent);
    on<UnmuteCallVoipEvent>(&VoIPBloc::_unmuteCallVoipEvent);
    on<AcceptCallControlVoIPEvent>(&VoIPBloc::_acceptCallControlVoIPEvent);
    on<DeclineCallControlVoIPEvent>(&VoIPBloc::_declineCallControlVoIPEvent);
    on<EndCallControlVoIPEvent>(&VoIPBloc::_endCallControlVoIPEvent);
    on<MuteCallControlVoipEvent>(&VoIPBloc::_muteCallControlVoipEvent);
    on<UnmuteCallControlVoipEvent>(&VoIPBloc::_unmuteCallControlVoipEvent);
    on<HoldCallControlVoipEvent>(&VoIPBloc::_holdCallControlVoipEvent);
    on<UnholdCallControlVoipEvent>(&VoIPBloc::_unholdCallControlVoipEvent);
    on<ChangeActiveControlVoipEvent>(&VoIPBloc::_changeActiveControlVoipEvent);
    on<BusyCallControlVoipEvent>(&VoIPBloc::_busyCallControlVoipEvent);
    on<AutoAcceptCallVoIPEvent>(&VoIPBloc::_autoAcceptCallVoIPEvent);
    on<AutoDeclineCallVoIPEvent>(&VoIPBloc::_autoDeclineCallVoIPEvent);
    on<AutoCallVoIPEvent>(&VoIPBloc::_autoCallVoIPEvent);
    on<ClearAutoAcceptCallVoIPEvent>(&VoIPBloc::_clearAutoAcceptCallVoIPEvent);
    on<OutgoingCallVoIPEvent>(&VoIPBloc::_outgoingCallVoIPEvent);
    on<CallTheNumberVoipEvent>(&VoIPBloc::_callTheNumberVoipEvent);
    on<SpyCallTheNumberVoipEvent>(&VoIPBloc::_spyCallTheNumberVoipEvent);
    on<BlindTransferVoipEvent>(&VoIPBloc::_blindTransferVoipEvent);
    on<AttendedTransferTheNumberVoipEvent>(&VoIPBloc::_attendedTransferVoipEvent);
    on<TransportDisconnectedEvent>(&VoIPBloc::_transportDisconnectedEvent);
    on<TransportConnectedEvent>(&VoIPBloc::_transportConnectedEvent);
    on<TransportConnectingEvent>(&VoIPBloc::_transportConnectingEvent);
    on<TransportRegistrationStatusChangedEvent>(&VoIPBloc::_transportRegistrationStatusChangedEvent);
    on<SetClientDataFromTelephonyEvent>(&VoIPBloc::_setClientDataFromTelephonyEvent);
    on<GetCrmDataByNumberVoIPEvent>(&VoIPBloc::_getCrmDataByNumberVoIPEvent);
    on<SetCrmDataToCallVoIPEvent>(&VoIPBloc::_setCrmDataToCallVoIPEvent);
    on<SetClientNameToCallVoIPEvent>(&VoIPBloc::_setClientNameToCallVoIPEvent);
    on<SetActiveCallNumberAfterTransferEvent>(&VoIPBloc::_setActiveCallNumberAfterTransferEvent);
    on<SendDTMFVoipEvent>(&VoIPBloc::_sendDTMFVoipEvent);
    on<SetVoIPErrorEvent>(&VoIPBloc::_setVoIPErrorEvent);
    on<EndAllCallsVoIPEvent>(&VoIPBloc::_endAllCalls);
    on<EndSpyCallEvent>(&VoIPBloc::_endSpyCallEvent);
    on<AutoRouteToCallViewEvent>(&VoIPBloc::_autoRouteToCallViewEvent);

    // A default Qt timer may be off by up to 5 percent. The dialling limit is counted in ticks, so
    // that error would add up over a long ring.
    _ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&_ticker, &QTimer::timeout, this, [this] { _onTick(); });
    // Single shot: each start() replaces a pending countdown, so the view closes a full delay
    // after the latest stop of the ticker.
    _closeCallViewTimer.setSingleShot(true);
    QObject::connect(&_closeCallViewTimer, &QTimer::timeout, this, [this] {
        if (!isClosed()) add(CloseCallViewVoIPEvent{true});
    });
    // The timeout counts only while a transfer is still pending; one dropped in the meantime
    // leaves nothing to time out.
    _transferTimer.setSingleShot(true);
    QObject::connect(&_transferTimer, &QTimer::timeout, this, [this] {
        if (!isClosed() && _transfer) _transferTimedOut();
    });
    // The branches run from the strongest reason to wait to none. While unregistered, live calls,
    // held requests or a REGISTER under way each start the countdown again; only when none of them
    // applies is the agent restarted. The order matters because the restart ends whatever calls
    // are left.
    _conflictRegistrationTimer.setSingleShot(true);
    QObject::connect(&_conflictRegistrationTimer, &QTimer::timeout, this, [this] {
        if (!isClosed() && !_sipua->isRegistered() && !state().calls->isEmpty()) {
            // A restart would drop live calls without a BYE. The agent keeps
            // them over the outage and registers again when the server is
            // back; the restart waits until no call is left.
            log.d("VoIPBloc:registrationStateChanged:_conflictRegistrationTimer: live calls, restart later");
            // The timer is single shot, so waiting longer means starting it again; without this
            // the restart would be forgotten once the calls end.
            _conflictRegistrationTimer.start(_timings.conflictRegistrationMs);
        } else if (!isClosed() && !_sipua->isRegistered() && _sipua->hasHeldRequests()) {
            // Nor the BYEs of calls ended meanwhile, which the agent sends
            // once its connection is back.
            log.d("VoIPBloc:registrationStateChanged:_conflictRegistrationTimer: BYEs wait, restart later");
            _conflictRegistrationTimer.start(_timings.conflictRegistrationMs);
        } else if (!isClosed() && _sipua->isRegistering()) {
            // The connection is back and its REGISTER is out: not a failure
            // yet. Its answer, or its lack, is reported and decides.
            log.d("VoIPBloc:registrationStateChanged:_conflictRegistrationTimer: registering, check later");
            _conflictRegistrationTimer.start(_timings.conflictRegistrationMs);
        } else if (!isClosed() && !_sipua->isRegistered()) {
            log.d("VoIPBloc:registrationStateChanged:_conflictRegistrationTimer: add ReconnectVoIPEvent");
            add(ReconnectVoIPEvent{});
        } else {
            // Registered again, or closed. The timer stays stopped until another failed
            // registration, failed restart or wake starts it.
            log.d("VoIPBloc:registrationStateChanged:_conflictRegistrationTimer: skip ReconnectVoIPEvent");
        }
    });

    // Comes after the handlers and timers are set up, since reports may use both.
    _sipua->connect(this);

    // The deep-link service keeps these for the life of the process; each
    // does nothing once this engine is closed or gone.
    QPointer<VoIPBloc> self(this);
    appDeepLinking().addVoIPHandler(
        std::make_shared<AppDeepLinking::VoIPHandler>([self](const QString& number) {
            if (self) startTask(self->handleCallLink(number), QStringLiteral("VoIPBloc:handleCallLink"));
        }));
    appDeepLinking().addVoIPSpyCallHandler(std::make_shared<AppDeepLinking::VoIPSpyCallHandler>(
        [self](const QString& number, const QString& spyId, const std::optional<QString>& clientId) {
            // A link without a client id passes an empty string, which handleSpyLink takes as "no
            // client".
            if (self)
                startTask(self->handleSpyLink(number, spyId, clientId.value_or(QString())),
                          QStringLiteral("VoIPBloc:handleSpyLink"));
        }));
}

// The store holds a callback that captures this object, so it has to be released here even if
// close() never ran. The agent is disposed of only when close() has not already done so.
VoIPBloc::~VoIPBloc() {
    _telephonyData->releaseLiveParties(this);
    if (!isClosed()) _sipua->dispose(this);
}

// ---- helpers ---------------------------------------------------------------

std::optional<User> VoIPBloc::_storedUser() const { return _userRepository->getUser(); }

QString VoIPBloc::_clientIdOf(const QString& number) const {
    return _telephonyData->getTelephonyData(number).clientId;
}

// An engine built without a power dialler counts as one whose dialler is not started, so callers
// need no null test of their own.
bool VoIPBloc::_powerDialerStarted() const {
    return _c.powerDialer && _c.powerDialer->isPowerDialerStarted();
}

// Derives the single sound to play from the two sets of ids: any ringing call wins over any
// ring-back. With one call ringing in and another being dialled the ringtone plays; once the first
// id is removed, the ring-back takes over. Callers change the sets first and then call this.
void VoIPBloc::_updateCallSound() {
    if (!_c.player) return;
    const CallSound wanted = !_ringingIds.isEmpty()    ? CallSound::ringtone
                             : !_ringBackIds.isEmpty() ? CallSound::ringBack
                                                       : CallSound::none;
    // A second ringing call must not restart a ringtone that is already playing.
    if (wanted == _sound) return;
    // The busy tone plays once and ends by itself.
    if (wanted == CallSound::none && _sound == CallSound::busy) return;
    _sound = wanted;
    switch (wanted) {
    case CallSound::ringtone: {
        const Settings settings = _settingsRepository->getSettings();
        // The settings are read at each start, so a changed volume or ringtone takes effect with
        // the next ring.
        _c.player->setRingtoneVolume(settings.notificationsAndSoundsSettings.ringtoneVolumeLevel);
        _c.player->play(settings.notificationsAndSoundsSettings.ringtoneFileName, true);
        break;
    }
    case CallSound::ringBack:
        startTask(_c.player->playAsset(QStringLiteral("ringing.mp3"), true),
                  QStringLiteral("VoIPBloc:_updateCallSound"));
        break;
    case CallSound::none:
    // The wanted sound is never busy here; that case stands beside none to complete the switch.
    case CallSound::busy: _c.player->stop(); break;
    }
}

// ---- SIP listener ----------------------------------------------------------

void VoIPBloc::registrationStateChanged(const SIPUARegistrationReport& st) {
    // Every state other than registered is treated as a failure, including an unregistration.
    log.d("VoIPBloc:registrationStateChanged: state:" + sipuaStateName(st.state) +
          " cause:" + causeText(st.statusCode, st.reason));
    if (isClosed()) {
        log.w("VoIPBloc:registrationStateChanged: ignore sipua event due to bloc is closed");
        return;
    }
    if (st.state == SIPUARegistrationStates::registered) {
        // Cancels a restart left pending by an earlier failure; otherwise it would have to find
        // out for itself that it is no longer needed.
        _conflictRegistrationTimer.stop();
        add(TransportRegistrationStatusChangedEvent{KamailioRegistrationStatus::registered});
        return;
    }
    add(TransportRegistrationStatusChangedEvent{KamailioRegistrationStatus::failed});
    // 409 is a conflict over the account, which another try would not settle: the session is
    // signed out and this path starts no restart timer. Without a sign-out collaborator only the
    // failed status remains.
    if (st.statusCode == 409) {
        if (_c.signOut)
            startTask(_conflictSignOut(_c.signOut), QStringLiteral("VoIPBloc:registrationStateChanged"));
        return;
    }
    // Each further failure starts the countdown afresh, so the restart comes a full delay after
    // the last report and gives the agent time to recover by itself.
    _conflictRegistrationTimer.start(_timings.conflictRegistrationMs);
}

// The shared pointer is taken by value: the coroutine's frame keeps the sign-out object alive
// across the await, whatever happens to the engine that started it.
QCoro::Task<> VoIPBloc::_conflictSignOut(std::shared_ptr<VoIPSignOut> signOut) {
    // The session's status goes out before the server is told: the route
    // closes this engine and its scope meanwhile.
    try {
        auto conflictLogoutTask = signOut->conflictLogout();
        co_await std::move(conflictLogoutTask);
    } catch (...) {
        // The account is in use elsewhere: the session must end here even
        // when the server's logout call fails.
        log.e("VoIPBloc:registrationStateChanged: logout", ErrorInfo::fromCurrentException());
        // Ends the session on this device alone, so a failed server call cannot leave the user
        // signed in with an account that is refused.
        signOut->conflictLogoutLocally();
    }
}

void VoIPBloc::transportStateChanged(const SIPUATransportReport& st) {
    log.d("VoIPBloc:transportStateChanged:state:" + sipuaStateName(st.state) + ", cause:" + st.reason);
    if (isClosed()) {
        log.w("VoIPBloc:transportStateChanged: ignore sipua event due to bloc is closed");
        return;
    }
    switch (st.state) {
    case SIPUATransportStates::connected: add(TransportConnectedEvent{}); break;
    case SIPUATransportStates::disconnected:
        // A connection the agent closed itself, as in a restart, is no outage and leaves the
        // displayed transport status unchanged.
        if (!st.closedLocally) add(TransportDisconnectedEvent{});
        break;
    case SIPUATransportStates::connecting: add(TransportConnectingEvent{}); break;
    default: break;
    }
}

void VoIPBloc::onNewMessage(const SIPUAMessageReport& request) {
    // Messages are only logged; no event or state comes from them.
    log.d("VoIPBloc:onNewMessage: msg:" + request.method + " " + request.requestUri);
}

bool VoIPBloc::hasCallRecord(const QString& id) const { return state().calls->contains(id); }

// Writes the outcome of a refused transfer into the call's record and touches nothing else of the
// call. A closed engine or an unknown id makes it a no-op.
void VoIPBloc::transferRefused(const QString& id, std::optional<int> statusCode) {
    log.d("VoIPBloc:transferRefused id:" + id +
          " status:" + (statusCode ? QString::number(*statusCode) : "none"));
    if (isClosed()) return;
    const CallPtr record = state().calls->get(id);
    if (!record) return;
    // The call goes on; its screen says the transfer did not happen, and why.
    // A transferee that found the consulted party gone answers with the
    // status of its own failed call (404, 481): what happened is the hang-up.
    if (id == std::exchange(_consultedHungUpOn, {})) {
        // The test empties _consultedHungUpOn whether or not it matches, so one hang-up explains
        // at most one refusal.
        record->transferRefusal = QString::fromLatin1(kTransferConsultedHungUp);
    } else {
        record->transferRefusal = callEndReason(statusCode, {}, QStringLiteral("remote"));
        // An empty text would read as "no refusal" on the record, so a status without a reason of
        // its own still gets a word.
        if (record->transferRefusal.isEmpty()) record->transferRefusal = QStringLiteral("Failed");
    }
    // The record was changed through a shared pointer, which by itself notifies nobody; publishing
    // a state with a new time makes the screens read it again.
    publish(state().copyWith({.activeCallsSessionTime = nowMs()}));
}

// The number comes first, then the display name, then a translated placeholder. A caller who sends
// no number but the name "Reception" is therefore recorded with "Reception" as the number, and the
// result is never left empty by missing caller data.
QString VoIPBloc::_getCallRemoteNumber(const SIPUACallReport& report) const {
    log.d("VoIPBloc:_getCallRemoteNumber");
    if (!report.remoteNumber.isEmpty()) return report.remoteNumber;
    if (!report.remoteDisplayName.isEmpty()) return report.remoteDisplayName;
    return trVoip("Unknown");
}

// Entry point for all reports of a call. The record is created or updated here directly, so the
// events added afterwards, and the direction handlers called at the end, find it up to date.
void VoIPBloc::callStateChanged(const SIPUACallReport& st) {
    log.d("VoIPBloc:callStateChanged: calls:" + QString::number(state().calls->size()) +
          " state:" + callSessionStateName(st.state));
    if (isClosed()) return;
    const QString& id = st.id;
    const CallPtr existing = state().calls->get(id);
    // A known call keeps the number in its record, whatever later reports say. This way a number
    // set during the call, for instance after a transfer, is not overwritten by the original
    // party.
    const QString number = existing ? existing->number : _getCallRemoteNumber(st);

    if (st.state == CallSessionStates::callInitiation) {
        add(SetClientDataFromTelephonyEvent{number, {}, {}, {}});
        auto record = std::make_shared<ExtendedCall>();
        record->extendedStatus = ExtendedCallStatuses::progress;
        // An outgoing report does not say what kind of call it is. The type is taken from the
        // state, which therefore has to be set before the agent is told to dial.
        record->extendedType = st.direction == SIPUACallDirections::incoming ? ExtendedCallTypes::incoming
                                                                             : state().extendedType;
        record->id = id;
        // Tells this call from a later one that reuses the same id; the ring bound compares it
        // before it gives a call up.
        record->uuid = ExtendedCall::newUuid();
        record->number = number;
        record->callStart = nowMs();
        // Inserted before the handlers below run: the call limit counts this record, and the ring
        // bound looks it up.
        state().calls->insert(id, record);
    }
    if (CallPtr record = state().calls->get(id)) {
        record->callState = st.state;
        if (st.state == CallSessionStates::muted) record->isMuted = true;
        if (st.state == CallSessionStates::unmuted) record->isMuted = false;
        // A later change of the call replaces the news of a refused transfer.
        if (st.state == CallSessionStates::hold || st.state == CallSessionStates::unhold ||
            st.state == CallSessionStates::muted || st.state == CallSessionStates::unmuted)
            record->transferRefusal.clear();
        if (st.state == CallSessionStates::ended || st.state == CallSessionStates::failed) {
            // Set before the end event is added, while the cause is still at hand; the event
            // carries only id and number.
            record->endReason = callEndReason(st.causeCode, st.cause, st.originator);
            // The end of the leg being replaced matters to the transfer only if it came unasked.
            // An id in _hangingUp is already being ended from this side.
            if (_transfer && id == _transfer->replacedId && !_hangingUp.contains(id)) _transferLegEnded(st);
        }
        // Hold is recorded from the agent's report, so isHeld reflects what the agent did and not
        // merely what was requested.
        if (st.state == CallSessionStates::hold) record->isHeld = true;
        if (st.state == CallSessionStates::unhold) record->isHeld = false;
        if (st.state == CallSessionStates::muted || st.state == CallSessionStates::unmuted ||
            st.state == CallSessionStates::hold || st.state == CallSessionStates::unhold) {
            // The records changed in place: without a new state the screens
            // would show it only at the next tick.
            VoIPState s = state();
            // The copied state still points to the same records, so a counter is raised to make it
            // differ from the previous one.
            ++s.callMediaReports;
            publish(s);
        }
    }

    if (st.state == CallSessionStates::progress) {
        if (CallPtr record = state().calls->get(id))
            record->extendedStatus = ExtendedCallStatuses::connecting;
        // Added for both directions. That is why the progress case of _outgoingCall deals with the
        // ring-back tone alone.
        add(ConnectingCallVoIPEvent{id, number});
    }
    // Mute changes end here, as they mean the same in either direction. Hold changes go on to the
    // direction handlers, which ignore them.
    if (st.state == CallSessionStates::muted) {
        add(MuteCallVoipEvent{id, number});
        return;
    }
    if (st.state == CallSessionStates::unmuted) {
        add(UnmuteCallVoipEvent{id, number});
        return;
    }
    switch (st.direction) {
    case SIPUACallDirections::incoming: _incomingCall(id, number, st); break;
    case SIPUACallDirections::outgoing: _outgoingCall(id, number, st); break;
    }
}

// Decides on a new incoming call in a fixed order: user offline, too many calls, busy by settings,
// a decline already awaited, and only then ringing or automatic acceptance. The first match ends
// the decision, so an awaited acceptance does not override the call limit or the decline settings.
void VoIPBloc::_incomingCall(const QString& id, const QString& number, const SIPUACallReport& st) {
    log.d("VoIPBloc:_incomingCall: id:" + id + " number:" + number +
          " state:" + callSessionStateName(st.state));
    switch (st.state) {
    case CallSessionStates::callInitiation: {
        const std::optional<User> user = _storedUser();
        // A user who is not online, or not stored at all, gets the call declined without the
        // missed-call notice that the two refusals below show.
        if (!user || user->appStatus != AppStatus::online) {
            log.d("VoIPBloc:DeclineCallControlVoIPEvent: offline user");
            add(DeclineCallControlVoIPEvent{id, true});
            return;
        }
        // The new call's record is already in the list. With a limit of 3 and three live calls the
        // size is 4, so the fourth is refused; a test with >= would refuse the third.
        if (state().calls->size() > kMaxCalls) {
            log.d("VoIPBloc:DeclineCallControlVoIPEvent: count off calls more than " +
                  QString::number(kMaxCalls));
            add(DeclineCallControlVoIPEvent{id, true});
            _notifyRefused(number);
            return;
        }
        if (_isDeclineCall()) {
            log.d(
                "VoIPBloc:DeclineCallControlVoIPEvent:settings decline inbound is true or power dialer is a "
                "priority");
            add(DeclineCallControlVoIPEvent{id, true});
            _notifyRefused(number);
            return;
        }
        log.d("VoIPBloc:_incomingCall: callId: " + id +
              ", declineId: " + state().awaitedIOSDeclineCallId.value_or(""));
        if (state().awaitedIOSDeclineCallId && id == *state().awaitedIOSDeclineCallId) {
            log.d("VoIPBloc:_incomingCall decline auto call");
            // 486 is Busy Here: to the caller it looks like an ordinary busy line.
            _sipua->terminate(id, 486);
            state().callingCalls->remove(id);
            VoIPState s = state();
            // Used up by this one match, so it cannot decline another call.
            s.awaitedIOSDeclineCallId.reset();
            publish(s);
            return;
        }
        if (!state().awaitedCallId) {
            // Paused before the ring starts, so the dialler does not place a further call while
            // the user is deciding.
            if (_powerDialerStarted()) _c.powerDialer->setPause(true);
            _ringingIds.insert(id);
            _updateCallSound();
            _startTicker();
            // Kept apart from _ringingIds, which only drives the sound and may outlast the ring by
            // a short delay. This set records that nobody has taken the call yet, and is settled
            // once in _ringOver.
            _ringingUnanswered.insert(id);
            _startRingBound(state().calls->get(id));
            add(IncomeCallVoIPEvent{id, number});
        } else {
            _startTicker();
            if (id == *state().awaitedCallId) {
                log.d("VoIPBloc:_incomingCall accept auto call");
            } else {
                // A call with another id is accepted as well; the two cases differ only in what is
                // logged.
                log.d("VoIPBloc:_incomingCall accept auto call but id mismatching id:" + id +
                      " awaitedCallId:" + *state().awaitedCallId);
            }
            add(AcceptCallControlVoIPEvent{id, false});
            // The wait is over after one call, so the next one rings normally.
            add(ClearAutoAcceptCallVoIPEvent{});
        }
        return;
    }
    case CallSessionStates::ended:
    case CallSessionStates::failed: {
        QPointer<VoIPBloc> self(this);
        // The end event below goes out at once, but the id stays in _ringingIds until this delay
        // is over, so the ringtone runs on for that long. The sound is then derived afresh, and
        // another call that is still ringing keeps it playing.
        QTimer::singleShot(_timings.ringtoneStopDelayMs, this, [self, id] {
            if (!self) return;
            self->_ringingIds.remove(id);
            self->_updateCallSound();
        });
        add(EndCallVoIPEvent{id, number});
        return;
    }
    case CallSessionStates::confirmed:
        // An answered call falls silent immediately, without the delay used when a call ends,
        // since the tone would play over the conversation.
        _ringingIds.remove(id);
        _updateCallSound();
        // Passes false because the call was taken: the notice is withdrawn and no missed call is
        // reported.
        _ringOver(id, number, false);
        add(ProgressCallVoIPEvent{id, number});
        return;
    default: return;
    }
}

void VoIPBloc::_notifyRefused(const QString& number) {
    log.d("VoIPBloc:_notifyRefused");
    // A call refused because the user is busy never rings: without this the
    // user would not know it came (a do-not-disturb presence asks for quiet).
    if (!_c.desktop) return;
    // The number is supplied by the caller, so it goes through OutsideText with a length limit
    // before it appears on the desktop.
    startTask(_c.desktop->notify(trVoip("Dear Manager"),
                                 trVoip("Missed call from") + ' ' +
                                     OutsideText::shown(number, OutsideText::kMaxNumberLength)),
              QStringLiteral("VoIPBloc:_notifyRefused"));
}

void VoIPBloc::incomingCallRefused(const SIPUARefusedCallReport& report) {
    log.d("VoIPBloc:incomingCallRefused status:" + QString::number(report.statusCode));
    if (isClosed()) return;
    // A call the agent refused before it rang leaves the trace of one the
    // engine refused while the user was busy: the notice (kept quiet under
    // do not disturb, as then) and the ended call that makes the history
    // reload with its missed-call entry.
    SIPUACallReport caller;
    // Only the two fields that _getCallRemoteNumber reads are filled, so a refused call is named
    // by the same fallback as one that rang.
    caller.remoteNumber = report.remoteNumber;
    caller.remoteDisplayName = report.remoteDisplayName;
    const QString number = _getCallRemoteNumber(caller);
    const std::optional<User> user = _storedUser();
    if (user && user->appStatus == AppStatus::online) _notifyRefused(number);
    // Never the id of a live call: its record stays.
    if (!state().calls->contains(report.id))
        publish(state().copyWith({.endedCallId = report.id, .voIPError = state().voIPError}));
    // Requested for each refusal, including those that showed no notice or published no state.
    if (_c.callHistory) _c.callHistory->refreshMyCalls();
}

// Settles a ring exactly once. The removal reports whether the id was still waiting, so whoever
// comes first decides between answered and missed, and a later call for the same ring does
// nothing.
void VoIPBloc::_ringOver(const QString& id, const QString& number, bool missed) {
    if (!_ringingUnanswered.remove(id)) return;
    log.d("VoIPBloc:_ringOver id:" + id + (missed ? " missed" : ""));
    // The notice of the ring goes with it; a ring nobody took is told of as
    // a refused one is (the user's own decline is no missed call).
    if (_c.desktop) _c.desktop->withdrawCallNotice(id);
    if (missed) _notifyRefused(number);
}

// Limits how long an incoming call may ring. The timer is not cancelled when the call is answered
// or ends; when it fires it checks whether the same call is still unanswered.
void VoIPBloc::_startRingBound(const CallPtr& record) {
    if (!record) return;
    QPointer<VoIPBloc> self(this);
    QTimer::singleShot(_timings.ringBoundMs, this, [self, id = record->id, uuid = record->uuid] {
        if (!self || self->isClosed() || !self->_ringingUnanswered.contains(id)) return;
        const CallPtr call = self->state().calls->get(id);
        // The uuid guards against a later call under the same id. A call that is just being
        // answered is spared, although its id may still be in the unanswered set.
        if (!call || call->uuid != uuid || call->isAnswering) return;
        log.w("VoIPBloc:_startRingBound id:" + id, "the call rang past its bound: given up");
        // Temporarily Unavailable: nobody answered. Its end is a missed call.
        if (!self->_sipua->terminate(id, 480)) self->add(EndCallVoIPEvent{id, call->number});
    });
}

// Combines two settings. With both on, a started dialler or a busy user declines; with priority
// alone only the dialler counts; with decline alone only being busy counts; with neither the call
// rings.
bool VoIPBloc::_isDeclineCall() {
    const QString activeId = state().activeCall ? state().activeCall->id : QString();
    log.d("VoIPBloc:_isDeclineCall: id:" + activeId);
    try {
        const Settings settings = _settingsRepository->getSettings();
        const bool declineInbound = settings.voIPSettings.declineInbound;
        const bool isPriority = settings.powerDialerSettings.isPriority;
        const CallPtr active = state().activeCall;
        // A call in progress makes the user busy in either direction, but one that is still
        // dialling does so only when it is not incoming. A call that merely rings in that status
        // therefore does not shut out a second one.
        const bool busy = active && (active->extendedStatus == ExtendedCallStatuses::progress ||
                                     (active->isDialingStatus() && !active->isIncomingType()));
        if (declineInbound && isPriority) {
            log.d("VoIPBloc:_isDeclineCall: declineInboundVoip && declineInboundPowerDialer");
            return _powerDialerStarted() || busy;
        }
        if (isPriority) {
            log.d("VoIPBloc:_isDeclineCall: declineInboundPowerDialer");
            return _powerDialerStarted();
        }
        if (declineInbound) {
            log.d("VoIPBloc:_isDeclineCall: declineInboundVoip");
            return busy;
        }
    } catch (...) {
        log.e("VoIPBloc:_isDeclineCall: id:" + activeId, ErrorInfo::fromCurrentException());
    }
    // Reached when neither setting is on, and also after an exception: if the settings cannot be
    // read, the call is let through instead of being lost.
    return false;
}

// Follows a dialled call from start to end. It adds the events for each stage and keeps the id in
// _ringBackIds only while the local ring-back tone is wanted.
void VoIPBloc::_outgoingCall(const QString& id, const QString& number, const SIPUACallReport& st) {
    log.d("VoIPBloc:_outgoingCall: id:" + id + " number:" + number +
          " state:" + callSessionStateName(st.state));
    // Only a call of type outgoing pauses a started dialler; calls of the other types leave it
    // running.
    const CallPtr record = state().calls->get(id);
    if (_powerDialerStarted() && record && record->extendedType == ExtendedCallTypes::outgoing)
        _c.powerDialer->setPause(true);
    if (_c.player)
        _c.player->setRingtoneVolume(
            _settingsRepository->getSettings().notificationsAndSoundsSettings.ringtoneVolumeLevel);
    switch (st.state) {
    case CallSessionStates::callInitiation:
        _startTicker();
        add(OutgoingCallVoIPEvent{id, number});
        return;
    case CallSessionStates::progress:
        // On 180 Ringing the far end only signals that it rings, so the tone is made locally. With
        // 183 Session Progress the audio may come from the far end itself, and a local tone would
        // play over it. A call that goes from 180 to 183 thus loses its local tone.
        if (st.provisionalCode == 180) {
            _ringBackIds.insert(id);
            _updateCallSound();
        } else if (st.provisionalCode == 183) {
            _ringBackIds.remove(id);
            _updateCallSound();
        }
        return;
    case CallSessionStates::connecting: add(ConnectingCallVoIPEvent{id, number}); return;
    case CallSessionStates::confirmed:
        _ringBackIds.remove(id);
        _updateCallSound();
        // Starts the tick count again from zero at the answer, so the time spent dialling is not
        // carried into the conversation.
        _startTicker();
        add(ProgressCallVoIPEvent{id, number});
        return;
    case CallSessionStates::ended:
    case CallSessionStates::failed:
        _ringBackIds.remove(id);
        // Only a 486 sent by the far side means that the other party is busy. One of local origin
        // is handled as an ordinary end.
        if (st.causeCode == 486 && st.originator == QLatin1String("remote")) {
            // The busy handler's sound replaces the ring-back.
            appMobileCallScreen().rejectIncomingCall();
            add(BusyCallControlVoipEvent{id, state().extendedType});
        } else if (state().extendedType == ExtendedCallTypes::deepLinkSpy &&
                   (st.causeCode == 404 || st.causeCode == 603)) {
            _updateCallSound();
            // For a spy call, 404 and 603 mean that the connection to the call could not be made.
            // The error is added before the end, while the call's record still exists.
            add(SetVoIPErrorEvent{VoIPError::connectToSpyError});
            add(EndCallVoIPEvent{id, number});
        } else {
            _updateCallSound();
            add(EndCallVoIPEvent{id, number});
        }
        return;
    default: return;
    }
}

// ---- ticker and call-screen close ------------------------------------------

void VoIPBloc::_startTicker() {
    // Restarts the count in every case, also when the ticker is already running: a new call gets
    // the full dialling limit and not the remainder of the previous one.
    log.d("VoIPBloc:_startTicker");
    _ticker.stop();
    bool ok = false;
    // The duration is stored as text. "45" gives 45 ticks, while text that is not a whole number,
    // such as "abc", falls back to 30.
    const int limit = _settingsRepository->getSettings().powerDialerSettings.dialingDuration.toInt(&ok);
    _dialingLimit = ok ? limit : 30;
    _dialingDeadline = _dialingLimit;
    _tickNumber = 0;
    _ticker.start(_timings.tickerMs);
}

// Drives the call clock and the dialler's limit. With a limit of 30, ticks 0 to 29 pass and tick
// 30 ends a dialler call that is still dialling, provided the ticker was not restarted in between.
void VoIPBloc::_onTick() {
    const int n = _tickNumber++;
    const CallPtr active = state().activeCall;
    // While a call of type outgoing is active the deadline moves along with the count: at tick 12
    // with a limit of 30 it becomes 42. The limit therefore never ends such a call, and the next
    // call of another type gets the full span.
    if (_powerDialerStarted() && active && active->extendedType == ExtendedCallTypes::outgoing)
        _dialingDeadline = n + _dialingLimit;
    if (_powerDialerStarted() && active && active->isDialingStatus() && n >= _dialingDeadline) {
        // Stopped before the end is requested, so that the following ticks do not request it
        // again.
        _ticker.stop();
        add(EndCallControlVoIPEvent{active->id, false});
        return;
    }
    if (!isClosed()) add(TickCallVoipEvent{});
}

void VoIPBloc::_stopTicker() {
    log.d("VoIPBloc:_stopTicker");
    _ticker.stop();
    // Stopping the ticker also starts the countdown that closes the call view, which leaves the
    // final state of the call on screen for a moment.
    _closeCallViewTimer.start(_timings.closeCallViewMs);
}

QCoro::Task<> VoIPBloc::_tickCallVoipEvent(TickCallVoipEvent, E emitter) {
    // The new time is the whole change: it makes the screens redraw their running durations.
    emitter(state().copyWith({.activeCallsSessionTime = nowMs()}));
    co_return;
}

QCoro::Task<> VoIPBloc::_closeCallViewVoIPEvent(CloseCallViewVoIPEvent e, E emitter) {
    log.d(QStringLiteral("VoIPBloc:_closeCallViewVoIPEvent:") + (e.isCloseCallView ? "true" : "false"));
    // An event with either value cancels the pending automatic close, so a view opened meanwhile
    // is not shut by an older countdown.
    _closeCallViewTimer.stop();
    emitter(state().copyWith({.isCloseCallView = e.isCloseCallView}));
    co_return;
}

// ---- registration and transport --------------------------------------------

QCoro::Task<> VoIPBloc::_transportConnectingEvent(TransportConnectingEvent, E emitter) {
    log.d("VoIPBloc:_transportConnectingEvent");
    emitter(state().copyWith({.kamailioTransportStatus = KamailioTransportStatus::connecting}));
    co_return;
}

QCoro::Task<> VoIPBloc::_transportDisconnectedEvent(TransportDisconnectedEvent, E emitter) {
    log.d("VoIPBloc:_transportDisconnectedEvent");
    // Only the status changes. Live calls stay in the state, as the agent may get its connection
    // back.
    emitter(state().copyWith({.kamailioTransportStatus = KamailioTransportStatus::disconnected}));
    co_return;
}

QCoro::Task<> VoIPBloc::_transportConnectedEvent(TransportConnectedEvent, E emitter) {
    log.d("VoIPBloc:_transportConnectedEvent");
    emitter(state().copyWith({.kamailioTransportStatus = KamailioTransportStatus::connected}));
    // A number requested before the connection was up is dialled now. It is then cleared, or every
    // reconnection would dial it again.
    if (state().awaitedNumber) {
        add(CallTheNumberVoipEvent{*state().awaitedNumber, {}, ExtendedCallTypes::outgoing});
        VoIPState s = state();
        s.awaitedNumber.reset();
        emitter(s);
    }
    if (_initialNumberHandled) co_return;
    // Set before the number is asked for, so the start-up number gets a single chance in the
    // engine's life, even when there is none. Later reconnections leave at the test above.
    _initialNumberHandled = true;
    if (_c.initialNumber) {
        if (const auto number = _c.initialNumber())
            add(CallTheNumberVoipEvent{*number, {}, ExtendedCallTypes::outgoing});
    }
}

QCoro::Task<> VoIPBloc::_transportRegistrationStatusChangedEvent(TransportRegistrationStatusChangedEvent e,
                                                                 E emitter) {
    log.d("VoIPBloc:_transportRegistrationStatusChangedEvent status: " +
          kamailioRegistrationStatusName(e.status));
    emitter(state().copyWith({.kamailioRegistrationStatus = e.status}));
    co_return;
}

void VoIPBloc::_endCallsLocally() {
    // The stopped agent ends its calls without telling us (we are no longer
    // its listener): end them here, or they would stay in the state.
    // No transfer outlives its calls; their ends are no outcome of it.
    _dropTransfer("the agent restarts");
    // Each end takes its id out of _hangingUp when it runs: until then none
    // of these calls is resumed or held by the end of another.
    const auto all = std::vector(state().calls->entries());
    for (const auto& [id, call] : all)
        _hangingUp.insert(id);
    // A separate loop, so every id is marked before the first end is added.
    for (const auto& [id, call] : all)
        add(EndCallVoIPEvent{id, call->number});
    // Their sounds end with them.
    _ringingIds.clear();
    _ringBackIds.clear();
    // Called once after both sets are empty, so the sound goes straight to silence instead of
    // changing from ringtone to ring-back on the way.
    _updateCallSound();
}

QCoro::Task<> VoIPBloc::_reconnectVoIPEvent(ReconnectVoIPEvent, E emitter) {
    log.d("VoIPBloc:_reconnectVoIPEvent");
    // The old agent is detached first, so its reports cannot mix with the ends added next. Those
    // ends are added before the new agent connects and can report calls of its own.
    _sipua->dispose(this);
    _endCallsLocally();
    try {
        _sipua->connect(this);
    } catch (...) {
        // No agent now: the shell shows the lost registration, and the
        // restart is tried again on the rule of a failed registration.
        log.e("VoIPBloc:_reconnectVoIPEvent", ErrorInfo::fromCurrentException());
        emitter(state().copyWith({.kamailioRegistrationStatus = KamailioRegistrationStatus::failed}));
        // With no agent there will be no registration report to start this timer, so it is started
        // by hand; otherwise the engine would stay offline after one failed attempt.
        if (!isClosed()) _conflictRegistrationTimer.start(_timings.conflictRegistrationMs);
    }
    co_return;
}

QCoro::Task<> VoIPBloc::_wokeUpVoIPEvent(WokeUpVoIPEvent, E) {
    log.d("VoIPBloc:_wokeUpVoIPEvent calls: " + QString::number(state().calls->size()));
    // With no calls and no requests waiting a full restart costs nothing, and it replaces a
    // connection that may have died during sleep.
    if (state().calls->isEmpty() && !_sipua->hasHeldRequests()) {
        add(ReconnectVoIPEvent{});
        co_return;
    }
    // A restart would end live calls without a word. The agent keeps them:
    // it reconnects and registers again by itself, a call whose media did
    // not survive the sleep ends with a BYE and its reason, and the restart
    // waits until no call and no BYE is left. The network is likely back
    // with the wake: the agent need not wait out its back-off.
    _sipua->reconnectNow(QStringLiteral("wake"));
    // The fallback in case reconnecting brings no registration. A successful one stops the timer
    // in registrationStateChanged.
    if (!_sipua->isRegistered()) _conflictRegistrationTimer.start(_timings.conflictRegistrationMs);
}

// ---- links -----------------------------------------------------------------

bool VoIPBloc::_linkMayCall(const char* tag) {
    // A closed engine refuses silently; only the call limit is explained to the user. The tag
    // serves the log alone.
    if (isClosed()) return false;
    // A link obeys the call limit like every other control, and says why
    // it was not dialled as the dial pad does. The window is not raised
    // for it: the desktop tells.
    if (state().disableOutgoingCall()) {
        log.w(QStringLiteral("VoIPBloc:%1: You have reached maximum active calls").arg(tag));
        if (_c.desktop)
            startTask(_c.desktop->notify(
                          QCoreApplication::translate("softdesk", "The link was not dialled"),
                          QCoreApplication::translate("softdesk", "You have reached maximum active calls")),
                      QStringLiteral("VoIPBloc:_linkMayCall"));
        return false;
    }
    return true;
}

QCoro::Task<> VoIPBloc::handleCallLink(QString number) {
    // Checked before the window is raised, so a link that cannot be dialled does not bring the
    // application to the front.
    if (!_linkMayCall("handleCallLink")) co_return;
    // The deep-link service hands over cleaned values; links reach the agent
    // only through the tight character set all the same.
    if (!AppDeepLinking::isSafeNumber(number)) {
        log.w("VoIPBloc:handleCallLink: unsafe number dropped");
        co_return;
    }
    // Raising the window suspends this coroutine, and the engine may be destroyed before it
    // resumes. The guarded pointer is then null and has to be tested before any member is touched.
    QPointer<VoIPBloc> self(this);
    if (_c.desktop) {
        auto shown = _c.desktop->showWindow();
        co_await std::move(shown);
    }
    // Other calls may have come up while the window was raised.
    if (!self || !self->_linkMayCall("handleCallLink")) co_return;
    // The call is added ahead of the change to the call view, so the request to dial precedes the
    // request to show it.
    add(CallTheNumberVoipEvent{number, {}, ExtendedCallTypes::outgoing});
    add(AutoRouteToCallViewEvent{true});
}

QCoro::Task<> VoIPBloc::handleSpyLink(QString number, QString spyId, QString clientId) {
    if (!_linkMayCall("handleSpyLink")) co_return;
    // The number and the spy id are checked in every case, the client id only when it is present.
    // One unacceptable value drops the whole link, since dialling with the rest could reach the
    // wrong call.
    if (!AppDeepLinking::isSafeNumber(number) || !AppDeepLinking::isSafeId(spyId) ||
        (!clientId.isEmpty() && !AppDeepLinking::isSafeId(clientId))) {
        log.w("VoIPBloc:handleSpyLink: unsafe values dropped");
        co_return;
    }
    QPointer<VoIPBloc> self(this);
    if (_c.desktop) {
        auto shown = _c.desktop->showWindow();
        co_await std::move(shown);
    }
    if (!self || !self->_linkMayCall("handleSpyLink")) co_return;
    // The deepLinkSpy type is what _outgoingCall later looks for in the state to report 404 or 603
    // as a failed spy connection.
    add(SpyCallTheNumberVoipEvent{number, spyId, ExtendedCallTypes::deepLinkSpy, clientId});
    add(AutoRouteToCallViewEvent{true});
}

// ---- lifecycle -------------------------------------------------------------

void VoIPBloc::onPausedLifecycle() {
    // Pausing only adds a log line to the base behaviour; calls and timers are left running.
    AbstractInternetBloc<VoIPState>::onPausedLifecycle();
    log.d("VoIPBloc:onPausedLifecycle: " +
          (state().activeCall ? extendedStatusName(state().activeCall->extendedStatus) : QString()));
}

void VoIPBloc::onDetachedLifecycle() {
    AbstractInternetBloc<VoIPState>::onDetachedLifecycle();
    log.d("VoIPBloc:onDetachedLifecycle: " +
          (state().activeCall ? extendedStatusName(state().activeCall->extendedStatus) : QString()));
}

QCoro::Task<> VoIPBloc::close() {
    log.d("VoIPBloc:close");
    // The agent goes first, so no report can start a sound or timer again while the rest is being
    // taken down.
    _sipua->dispose(this);
    _ticker.stop();
    _conflictRegistrationTimer.stop();
    _closeCallViewTimer.stop();
    _dropTransfer("the engine closes");
    // The set is emptied before its notices are withdrawn. A ring bound that fires later finds no
    // id and does nothing.
    for (const QString& id : std::exchange(_ringingUnanswered, {}))
        if (_c.desktop) _c.desktop->withdrawCallNotice(id);
    // The stopped agent reports no more ends: no ring-tone outlives the engine.
    _ringingIds.clear();
    _ringBackIds.clear();
    _updateCallSound();
    _telephonyData->releaseLiveParties(this);
    // The cached party data belongs to this engine's calls and is dropped with them, after the
    // live-party callback has been released.
    _telephonyData->clear();
    // The base class closes last, after the agent, the timers and the pending transfer have
    // stopped producing work for it.
    auto closeTask = AbstractInternetBloc<VoIPState>::close();
    co_await std::move(closeTask);
}

// Stops the agent and waits for it for a limited time, for use when the process is about to end.
// Unlike close(), it leaves the timers, sounds and stored data as they are.
void VoIPBloc::shutdown(int timeoutMs) {
    log.d("VoIPBloc:shutdown");
    _sipua->dispose(this);
    _sipua->waitForStopped(timeoutMs);
}

}  // namespace softdesk
