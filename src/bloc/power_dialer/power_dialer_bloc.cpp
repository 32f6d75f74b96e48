/*
 * Runs a dialling campaign one row at a time. A start event takes a row from the service, emits a
 * started state and asks the call engine to dial; the end of that call starts a countdown whose
 * last tick adds the next start event. Server events and the public methods mostly add events, and
 * the handlers store the user's flags and emit states. Between events the object keeps the running
 * countdown and a row that was taken but not dialled, and both must be dropped or used up before
 * the flow goes on. The last row ends the campaign instead of starting a countdown.
 */
#include "bloc/power_dialer/power_dialer_bloc.h"

#include "base/app_logs.h"
#include "repositories/power_dialer_repository.h"
#include "repositories/settings_repository.h"
#include "repositories/telephony_data_store_repository.h"
#include "repositories/user_repository.h"

#include <stdexcept>

namespace softdesk {

namespace {

// What the log may say of a row: its id and the digit count, not the number.
QString rowText(const PowerDialer& row) {
    // A row with id 7 and a number of 11 characters reads "id:7 digits:11 last:false"; a missing
    // id reads "id:none".
    return "id:" + (row.id ? QString::number(*row.id) : QStringLiteral("none")) +
           " digits:" + QString::number(row.phoneNumber.size()) +
           " last:" + (row.isLastNumber ? "true" : "false");
}

}  // namespace

// The first state is a loaded one built from defaults, with nothing read from the user store; the
// stored flags come in with a load event.
PowerDialerBloc::PowerDialerBloc(PowerDialerRepository* powerDialerRepository, UserRepository* userRepository,
                                 TelephonyDataStoreRepository* telephonyDataStore,
                                 SettingsRepository* settingsRepository, EventsRepository* eventsRepository,
                                 PowerDialerTimings timings)
    : AbstractEventsBloc<PowerDialerState>(eventsRepository, QStringLiteral("PowerDialerBloc"),
                                           PowerDialerLoadedState{}),
      _repository(powerDialerRepository),
      _userRepository(userRepository),
      _telephonyData(telephonyDataStore),
      _settingsRepository(settingsRepository),
      _timings(timings) {
    on<PowerDialerLoadEvent>(&PowerDialerBloc::_onPowerDialerLoadEvent);
    on<PowerDialerStartEvent>(&PowerDialerBloc::_onPowerDialerStartEvent);
    on<PowerPowerDialerHasNewNumbersEvent>(&PowerDialerBloc::_onPowerPowerDialerHasNewNumbersEvent);
    on<PowerDialerStaffWasAddedToPowerDialerEvent>(
        &PowerDialerBloc::_onPowerDialerStaffWasAddedToPowerDialerEvent);
    on<PowerDialerStaffWasRemovedFromPowerDialerEvent>(
        &PowerDialerBloc::_onPowerDialerStaffWasRemovedFromPowerDialerEvent);
    on<PowerDialerClearDataEvent>(&PowerDialerBloc::_onPowerDialerClearDataEvent);
    on<PowerDialerCallEndedEvent>(&PowerDialerBloc::_onPowerDialerCallEndedEvent);
    on<PowerDialerSetTimeForTimerEvent>(&PowerDialerBloc::_onPowerDialerSetTimeForTimerEvent);
    on<PowerDialerSetTimerValueEvent>(&PowerDialerBloc::_onPowerDialerSetTimerValueEvent);
    on<PowerDialerSetPauseEvent>(&PowerDialerBloc::_onPowerDialerSetPauseEvent);
}

// Covers destruction while a countdown is running; when close has already cancelled it, this does
// nothing.
PowerDialerBloc::~PowerDialerBloc() { _cancelCountdown(); }

// ---- the faces the engine and the shell see ---------------------------------

bool PowerDialerBloc::isPowerDialerStarted() const {
    // Loading counts as started here, unlike in isRunning: while a row is being fetched, this
    // gives true and isRunning gives false. With error and loading answered first, the loaded
    // state remains, so `s` is used without a null check.
    if (std::holds_alternative<PowerDialerErrorState>(state())) return false;
    if (std::holds_alternative<PowerDialerLoadingState>(state())) return true;
    const PowerDialerLoadedState* s = loaded();
    return s->hasAccessToPowerDialer && s->campaignsHasNumbersForPowerDialer && s->isStarted && !s->isPaused;
}

bool PowerDialerBloc::isRunning() const {
    const PowerDialerLoadedState* s = loaded();
    return s && s->hasAccessToPowerDialer && s->campaignsHasNumbersForPowerDialer && s->isStarted &&
           !s->isPaused;
}

// False as long as no row is known, which includes the loading and error states.
bool PowerDialerBloc::isLastNumber() const {
    const PowerDialerLoadedState* s = loaded();
    return s && s->powerDialerData && s->powerDialerData->isLastNumber;
}

void PowerDialerBloc::setPause(bool paused) {
    if (!isClosed()) add(PowerDialerSetPauseEvent{paused});
}

void PowerDialerBloc::callEnded(const QString& failure) {
    if (isClosed()) return;
    // Without media no row can be called: the dialer stops rather than use
    // up the campaign's rows one after another.
    if (failure == QLatin1String("No media")) {
        // The reason travels with the pause, so the paused state can tell why the dialer stopped.
        // The text is matched whole: any other failure, or an empty one, counts as an ordinary end
        // of a call and leads to the countdown.
        add(PowerDialerSetPauseEvent{true, failure});
        return;
    }
    add(PowerDialerCallEndedEvent{_voip.data(), failure});
}

void PowerDialerBloc::start() {
    if (!isClosed()) add(PowerDialerStartEvent{_voip.data()});
}

void PowerDialerBloc::load() {
    if (!isClosed()) add(PowerDialerLoadEvent{});
}

void PowerDialerBloc::onInternetOnline() {
    // The base class reacts to the connection first; the load after it reads the stored flags into
    // the state again.
    AbstractEventsBloc<PowerDialerState>::onInternetOnline();
    add(PowerDialerLoadEvent{});
}

QCoro::Task<> PowerDialerBloc::close() {
    log.d("PowerDialerBloc:close");
    // Stopped before the base class closes, so that no tick adds an event while the close is being
    // awaited.
    _cancelCountdown();
    auto closeTask = AbstractEventsBloc<PowerDialerState>::close();
    co_await std::move(closeTask);
}

void PowerDialerBloc::_cancelCountdown() {
    if (!_countdown) return;
    // The last tick calls this from the timer's own timeout handler, so the timer must not be
    // deleted on the spot: that would destroy the running lambda with its captures. `release`
    // empties the member at once, and the event loop deletes the timer later.
    _countdown->stop();
    _countdown.release()->deleteLater();
}

QCoro::Task<> PowerDialerBloc::_storeFlags(std::optional<bool> hasNumbers, std::optional<bool> hasAccess) {
    // The whole user is read, changed and written back. A flag passed as nullopt keeps its stored
    // value, so a caller can change one without knowing the other. Without a user it throws, and
    // the exception reaches whoever awaits the task.
    std::optional<User> user = _userRepository->getUser();
    if (!user) throw std::runtime_error("PowerDialerBloc: no user is stored");
    if (hasNumbers) user->campaignsHasNumbersForPowerDialer = *hasNumbers;
    if (hasAccess) user->hasAccessToPowerDialer = *hasAccess;
    auto store = _userRepository->setUser(*user);
    co_await std::move(store);
}

// Server events name the SIP login they are meant for, and those for another login are logged and
// dropped. A missing user throws instead of counting as a mismatch. `tag` serves only the log and
// the error text.
bool PowerDialerBloc::_isOurs(const char* tag, const QString& sipName) const {
    log.d(QStringLiteral("PowerDialerBloc:") + tag);
    const std::optional<User> user = _userRepository->getUser();
    if (!user) throw std::runtime_error(std::string("PowerDialerBloc:") + tag + ": no user is stored");
    if (sipName == user->qvdSip) return true;
    log.d(QStringLiteral("PowerDialerBloc:") + tag + " for another SIP login, ignored");
    return false;
}

// ---- server events -----------------------------------------------------------

void PowerDialerBloc::onPowerDialerHasNewNumbers(QString sipName) {
    if (!_isOurs("_onPowerDialerHasNewNumbers", sipName)) return;
    // This store is not awaited. The handler of the event added next stores the flags itself
    // before it emits, so the new state does not depend on this task being done.
    startTask(_storeFlags(true, std::nullopt), QStringLiteral("PowerDialerBloc:_onPowerDialerHasNewNumbers"));
    add(PowerPowerDialerHasNewNumbersEvent{true});
}

void PowerDialerBloc::onStaffWasAddedToPowerDialer(QString sipName) {
    if (!_isOurs("_onStaffWasAddedToPowerDialer", sipName)) return;
    // Only the access flag is passed here; the handler of the added event sets the numbers flag as
    // well.
    startTask(_storeFlags(std::nullopt, true),
              QStringLiteral("PowerDialerBloc:_onStaffWasAddedToPowerDialer"));
    add(PowerDialerStaffWasAddedToPowerDialerEvent{});
}

void PowerDialerBloc::onStaffWasRemovedFromPowerDialer(QString sipName) {
    if (!_isOurs("_onStaffWasRemovedFromPowerDialer", sipName)) return;
    startTask(_storeFlags(std::nullopt, false),
              QStringLiteral("PowerDialerBloc:_onStaffWasRemovedFromPowerDialer"));
    add(PowerDialerLoadEvent{});
}

// ---- handlers ------------------------------------------------------------------

void PowerDialerBloc::_standPaused(E& emitter, const std::optional<PowerDialer>& row) {
    // A countdown left running would add a start event and undo the pause.
    _cancelCountdown();
    if (const PowerDialerLoadedState* s = loaded()) {
        // A loaded state keeps the fields not named here, the access flags among them.
        PowerDialerLoadedChanges c{.isPaused = true, .isTimer = false, .isStarted = false};
        c.powerDialerData = row;
        emitter(s->copyWith(c));
        return;
    }
    // The start handler may call this after it has emitted loading, and then there is no loaded
    // state to copy. The flags come from the stored user instead; a missing user throws, and the
    // start handler's catch turns that into the error state.
    const std::optional<User> user = _userRepository->getUser();
    if (!user) throw std::runtime_error("no user is stored");
    PowerDialerLoadedState paused;
    paused.isPaused = true;
    paused.campaignsHasNumbersForPowerDialer = user->campaignsHasNumbersForPowerDialer;
    paused.hasAccessToPowerDialer = user->hasAccessToPowerDialer;
    paused.powerDialerData = row;
    emitter(paused);
}

QCoro::Task<> PowerDialerBloc::_onPowerDialerLoadEvent(PowerDialerLoadEvent, E emitter) {
    log.d("PowerDialerBloc:_onPowerDialerLoadEvent");
    try {
        const std::optional<User> user = _userRepository->getUser();
        // A refresh of the two flags and nothing else: a running dialer keeps its row, timer and
        // pause. With no stored user, or outside the loaded state, nothing is emitted.
        if (const PowerDialerLoadedState* s = loaded(); user && s) {
            emitter(s->copyWith({.campaignsHasNumbersForPowerDialer = user->campaignsHasNumbersForPowerDialer,
                                 .hasAccessToPowerDialer = user->hasAccessToPowerDialer}));
        }
    } catch (...) {
        log.e("PowerDialerBloc:_onPowerDialerLoadEvent", ErrorInfo::fromCurrentException());
        emitter(PowerDialerErrorState{});
    }
    co_return;
}

QCoro::Task<> PowerDialerBloc::_onPowerDialerStartEvent(PowerDialerStartEvent e, E emitter) {
    log.d("PowerDialerBloc:_onPowerDialerStartEvent");
    // The handler is suspended while a row is fetched, and the engine may go or close in that
    // time, so each use below checks the guarded pointer again.
    QPointer<VoIPBloc> voip(e.voip);
    try {
        // A row still waiting to be dialled comes before the campaign's end.
        const bool wasLast = !_undialledRow && isLastNumber();
        if (voip && !voip->isClosed()) voip->add(EndSpyCallEvent{});
        // `wasLast` has to be read before loading is emitted, because isLastNumber gives false
        // without a loaded state. The event added here stores that no numbers are left, and no
        // further row is asked for.
        if (wasLast) {
            add(PowerPowerDialerHasNewNumbersEvent{false});
            co_return;
        }
        // At the call limit no row is taken: the service would move past a
        // row nobody dialled, and the dialer would stand started with no
        // call whose end could move it on. It stands paused, so Start
        // tries again once a call has ended.
        if (voip && !voip->isClosed() && voip->state().disableOutgoingCall()) {
            log.w("PowerDialerBloc:_onPowerDialerStartEvent", "the call limit is reached: no row is taken");
            _standPaused(emitter, std::nullopt);
            co_return;
        }
        // From here on there is no loaded state to copy, which is why the code below has a second
        // way of building one from the stored user.
        emitter(PowerDialerLoadingState{});
        _cancelCountdown();
        // An empty row has no id and is not dialable, so the loop runs and fetches one. A row that
        // waited has passed the dialable check already and skips the loop.
        PowerDialer row;
        // A row taken while the limit was reached is dialled first.
        if (_undialledRow) row = *std::exchange(_undialledRow, std::nullopt);
        // A row the engine could not dial (no id, no digits) is skipped with
        // a warning; the service has moved past it, so the next one is asked.
        for (int skipped = 0; !row.isDialable(); ++skipped) {
            auto fetch = _repository->getPowerDialerData();
            row = co_await std::move(fetch);
            if (emitter.isDone()) co_return;
            if (row.isDialable()) break;
            log.w("PowerDialerBloc:_onPowerDialerStartEvent",
                  "campaign row skipped, no id or no digits: " + rowText(row));
            // After an undialable last row there is nothing more to ask for, so the campaign ends
            // here just as it does after a last row that was called.
            if (row.isLastNumber) {
                add(PowerPowerDialerHasNewNumbersEvent{false});
                co_return;
            }
            // Bounds the run of bad rows: with a limit of 3, the third one throws and no fourth is
            // fetched. The throw ends in the error state.
            if (skipped + 1 >= kMaxSkippedRows) throw std::runtime_error("no dialable campaign row");
        }
        log.d("PowerDialerBloc:_onPowerDialerStartEvent row " + rowText(row));
        // Calls may have reached the limit while the row was on its way: the
        // row is kept for the next Start, and the dialer stands paused.
        if (voip && !voip->isClosed() && voip->state().disableOutgoingCall()) {
            log.w("PowerDialerBloc:_onPowerDialerStartEvent", "the call limit was reached: the row waits");
            // Even the campaign's last row is not lost this way: the next start finds
            // `_undialledRow` set, so `wasLast` is false and the row is dialled before the
            // campaign ends.
            _undialledRow = row;
            _standPaused(emitter, row);
            co_return;
        }
        // The name is stored under the row's number before the call is placed, so it is there when
        // the call begins. A row without a name stores nothing.
        if (!row.fio.isEmpty()) {
            TelephonyData data;
            data.name = row.fio;
            data.to = row.phoneNumber;
            _telephonyData->setTelephonyData(row.phoneNumber, data);
        }
        // Started before the call is placed: a call that fails at once
        // reports its end to a running dialer, which then moves on.
        if (const PowerDialerLoadedState* s = loaded()) {
            // Taken when the state has become loaded again since loading was emitted; its access
            // flags are kept. The failure text is emptied, so the new call does not show the
            // reason of an earlier one.
            emitter(s->copyWith({.isPaused = false,
                                 .isTimer = false,
                                 .isStarted = true,
                                 .powerDialerData = row,
                                 .lastCallFailure = QString()}));
        } else {
            const std::optional<User> user = _userRepository->getUser();
            if (!user) throw std::runtime_error("no user is stored");
            PowerDialerLoadedState started;
            started.isStarted = true;
            started.campaignsHasNumbersForPowerDialer = user->campaignsHasNumbersForPowerDialer;
            started.hasAccessToPowerDialer = user->hasAccessToPowerDialer;
            started.powerDialerData = row;
            emitter(started);
        }
        if (voip && !voip->isClosed() && !voip->state().disableOutgoingCall())
            voip->add(CallTheNumberVoipEvent{row.phoneNumber, QString(), ExtendedCallTypes::powerDialer});
    } catch (...) {
        log.e("PowerDialerBloc:_onPowerDialerStartEvent", ErrorInfo::fromCurrentException());
        // A failure can surface after the await, when the emitter may already be done, so that is
        // checked before the error state is emitted.
        if (!emitter.isDone()) emitter(PowerDialerErrorState{});
    }
}

QCoro::Task<> PowerDialerBloc::_onPowerPowerDialerHasNewNumbersEvent(PowerPowerDialerHasNewNumbersEvent e,
                                                                     E emitter) {
    log.d("PowerDialerBloc:_onPowerPowerDialerHasNewNumbersEvent");
    try {
        // Stored before the state is emitted: if the store fails, the error state follows and no
        // state disagrees with what is stored. Access is set to true whichever value `hasNumbers`
        // has.
        auto store = _storeFlags(e.hasNumbers, true);
        co_await std::move(store);
        if (emitter.isDone()) co_return;
        // A new state, not a copy: the row, the timer and the failure text of the finished
        // campaign go. With the old row gone, isLastNumber is false again, and a later start with
        // new numbers is not taken for the campaign's end.
        PowerDialerLoadedState s;
        s.campaignsHasNumbersForPowerDialer = e.hasNumbers;
        s.hasAccessToPowerDialer = true;
        emitter(s);
    } catch (...) {
        log.e("PowerDialerBloc:_onPowerPowerDialerHasNewNumbersEvent", ErrorInfo::fromCurrentException());
        if (!emitter.isDone()) emitter(PowerDialerErrorState{});
    }
}

QCoro::Task<> PowerDialerBloc::_onPowerDialerStaffWasAddedToPowerDialerEvent(
    PowerDialerStaffWasAddedToPowerDialerEvent, E emitter) {
    log.d("PowerDialerBloc:_onPowerDialerStaffWasAddedToPowerDialerEvent");
    try {
        // Both flags are set, so an added user counts as having numbers too, without waiting for a
        // separate event about them.
        auto store = _storeFlags(true, true);
        co_await std::move(store);
        if (emitter.isDone()) co_return;
        PowerDialerLoadedState s;
        s.campaignsHasNumbersForPowerDialer = true;
        s.hasAccessToPowerDialer = true;
        emitter(s);
    } catch (...) {
        log.e("PowerDialerBloc:_onPowerDialerStaffWasAddedToPowerDialerEvent",
              ErrorInfo::fromCurrentException());
        if (!emitter.isDone()) emitter(PowerDialerErrorState{});
    }
}

QCoro::Task<> PowerDialerBloc::_onPowerDialerStaffWasRemovedFromPowerDialerEvent(
    PowerDialerStaffWasRemovedFromPowerDialerEvent, E emitter) {
    log.d("PowerDialerBloc:_onPowerDialerStaffWasRemovedFromPowerDialerEvent");
    // Dropped ahead of the store, so the waiting row is gone even if storing fails, and no later
    // start can dial it.
    _undialledRow.reset();
    try {
        auto store = _storeFlags(std::nullopt, false);
        co_await std::move(store);
        if (emitter.isDone()) co_return;
        // Clearing the access flag is enough to make isRunning false, whatever the started and
        // paused flags say; the other fields stay as they were.
        if (const PowerDialerLoadedState* s = loaded()) {
            emitter(s->copyWith({.hasAccessToPowerDialer = false}));
        } else {
            emitter(PowerDialerLoadedState{});
        }
    } catch (...) {
        log.e("PowerDialerBloc:_onPowerDialerStaffWasRemovedFromPowerDialerEvent",
              ErrorInfo::fromCurrentException());
        if (!emitter.isDone()) emitter(PowerDialerErrorState{});
    }
}

QCoro::Task<> PowerDialerBloc::_onPowerDialerClearDataEvent(PowerDialerClearDataEvent, E) {
    log.d("PowerDialerBloc:_onPowerDialerClearDataEvent");
    co_return;
}

QCoro::Task<> PowerDialerBloc::_onPowerDialerCallEndedEvent(PowerDialerCallEndedEvent e, E emitter) {
    log.d("PowerDialerBloc:_onPowerDialerCallEndedEvent");
    try {
        const PowerDialerLoadedState* s = loaded();
        // A call's end makes sense only for a loaded state, which holds the row that was called.
        // In any other state the throw leads to the error state.
        if (!s) throw std::runtime_error("a call ended outside the loaded state");
        // After the last row there is nothing to count down to, so the campaign's end is announced
        // at once.
        if (s->powerDialerData && s->powerDialerData->isLastNumber) {
            add(PowerPowerDialerHasNewNumbersEvent{false});
            co_return;
        }
        // The pause is stored as text. "15" gives 15, while an empty text or "15s" fails to
        // convert and ends in the error state instead of dialling on with a pause of 0.
        const QString text = _settingsRepository->getSettings().powerDialerSettings.timeoutBetweenCalls;
        bool ok = false;
        const int total = text.toInt(&ok);
        if (!ok) throw std::runtime_error("timeoutBetweenCalls is not a whole number: " + text.toStdString());
        // A failed row waits the same pause as any other: the bar says why.
        emitter(s->copyWith({.lastCallFailure = e.failure}));
        // The time first: the countdown never shows (nor reads as a new
        // start at) the 0 left from the call's start.
        add(PowerDialerSetTimeForTimerEvent{total});
        add(PowerDialerSetTimerValueEvent{true});

        // A second call end during a countdown replaces the first timer; two running side by side
        // would each add a start event.
        _cancelCountdown();
        _countdown = std::make_unique<QTimer>();
        _countdown->setTimerType(Qt::PreciseTimer);
        QTimer* timer = _countdown.get();
        QPointer<VoIPBloc> voip(e.voip);
        // The lambda is not mutable and could not change a plain captured int, so the count sits
        // behind a shared pointer that lives as long as the connection.
        auto ticks = std::make_shared<int>(0);
        QObject::connect(timer, &QTimer::timeout, this, [this, timer, voip, ticks, total] {
            // Guards against a tick from a timer that has been cancelled or replaced, and against
            // adding events to a closed bloc.
            if (isClosed() || _countdown.get() != timer) return;
            const int n = ++*ticks;
            // With a total of 5, the ticks report 4, 3, 2, 1 and 0, and the fifth one also clears
            // the timer flag and asks for the next row.
            add(PowerDialerSetTimeForTimerEvent{total - n});
            if (n >= total) {
                _cancelCountdown();
                add(PowerDialerSetTimerValueEvent{false});
                add(PowerDialerStartEvent{voip.data()});
            }
        });
        // `total` is counted in ticks, not measured as time: `countdownTick` sets how long each
        // step takes, and the countdown lasts as many steps as the setting says.
        timer->start(_timings.countdownTick);
    } catch (...) {
        log.e("PowerDialerBloc:_onPowerDialerCallEndedEvent", ErrorInfo::fromCurrentException());
        if (!emitter.isDone()) emitter(PowerDialerErrorState{});
    }
    co_return;
}

QCoro::Task<> PowerDialerBloc::_onPowerDialerSetTimeForTimerEvent(PowerDialerSetTimeForTimerEvent e,
                                                                  E emitter) {
    log.d("PowerDialerBloc:_onPowerDialerSetTimeForTimerEvent");
    // A time that arrives outside the loaded state is dropped, so a late tick cannot replace the
    // loading state of a start already under way.
    if (const PowerDialerLoadedState* s = loaded()) emitter(s->copyWith({.timeToCall = e.seconds}));
    co_return;
}

QCoro::Task<> PowerDialerBloc::_onPowerDialerSetTimerValueEvent(PowerDialerSetTimerValueEvent e, E emitter) {
    log.d("PowerDialerBloc:_onPowerDialerSetTimerValueEvent");
    // The same rule holds for the timer flag: it changes a loaded state and is ignored in the
    // others.
    if (const PowerDialerLoadedState* s = loaded()) emitter(s->copyWith({.isTimer = e.isTimer}));
    co_return;
}

QCoro::Task<> PowerDialerBloc::_onPowerDialerSetPauseEvent(PowerDialerSetPauseEvent e, E emitter) {
    log.d("PowerDialerBloc:_onPowerDialerSetPauseEvent");
    if (const PowerDialerLoadedState* s = loaded()) {
        // Checked while `_countdown` is still set; cancelling first would leave the timer flag on.
        // The flag is cleared through its own event, not in the change below.
        if (_countdown) add(PowerDialerSetTimerValueEvent{false});
        PowerDialerLoadedChanges c{.isPaused = true};
        // An empty failure, as from a pause asked for by hand, leaves the text of the last failed
        // call in place.
        if (!e.failure.isEmpty()) c.lastCallFailure = e.failure;
        emitter(s->copyWith(c));
    }
    // Outside the condition, so the countdown stops in the loading and error states as well, and
    // its last tick cannot start another call.
    _cancelCountdown();
    co_return;
}

}  // namespace softdesk
