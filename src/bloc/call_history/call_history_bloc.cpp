/*
 * Turns load requests, engine states and returning connectivity into the loading, loaded and error
 * states of the call history. A load event shows the loading state, awaits the two lists one after
 * the other and publishes them together with the signed-in user. Callbacks given to the repository
 * may bring newer lists later; they come back as events and replace one list inside a loaded
 * state. The engine subscription asks for a new load when the ended-call id changes.
 */
#include "bloc/call_history/call_history_bloc.h"

#include "api/api_exception.h"
#include "bloc/voip/voip_bloc.h"
#include "repositories/call_history_repository.h"
#include "repositories/user_repository.h"

#include <QPointer>

#include <stdexcept>

namespace softdesk {

CallHistoryBloc::CallHistoryBloc(CallHistoryRepository* callHistoryRepository, UserRepository* userRepository,
                                 VoIPBloc* voipBloc)
    : AbstractInternetBloc<CallHistoryState>(QStringLiteral("CallHistoryBloc"), CallHistoryLoadingState{}),
      _callHistoryRepository(callHistoryRepository),
      _userRepository(userRepository),
      _voipBloc(voipBloc) {
    on<CallHistoryLoadEvent>(&CallHistoryBloc::_onCallHistoryLoadEvent);
    on<CallHistoryDeferredUpdateMyCallsListEvent>(
        &CallHistoryBloc::_onCallHistoryDeferredUpdateMyCallsListEvent);
    on<CallHistoryDeferredUpdateMissedCallsListEvent>(
        &CallHistoryBloc::_onCallHistoryDeferredUpdateMissedCallsListEvent);
    // The engine's current state is not replayed: only what it publishes from now on.
    if (_voipBloc)
        _voipSubscription =
            QObject::connect(_voipBloc, &BlocBase::stateChanged, this, [this] { _onVoIPState(); });
}

// Dropping a connection twice is harmless in Qt, so this works whether or not removeListeners ran
// before.
CallHistoryBloc::~CallHistoryBloc() { QObject::disconnect(_voipSubscription); }

void CallHistoryBloc::removeListeners() {
    AbstractInternetBloc<CallHistoryState>::removeListeners();
    QObject::disconnect(_voipSubscription);
}

void CallHistoryBloc::onInternetOnline() {
    AbstractInternetBloc<CallHistoryState>::onInternetOnline();
    add(CallHistoryLoadEvent{});
}

// Compares the whole optional, so an id that appears, differs or is cleared counts as a change.
// For the states none, "a", "a", "b" the first sets the memory, the second and fourth request a
// load, and the repeated "a" does nothing.
void CallHistoryBloc::_onVoIPState() {
    if (isClosed() || !_voipBloc) return;
    const std::optional<QString> ended = _voipBloc->state().endedCallId;
    // The first state seen only sets the memory, whatever it carries.
    const bool changed = _latestEndedCallId && *_latestEndedCallId != ended;
    // Stored before the load is requested, so the next engine state is compared with this one.
    _latestEndedCallId = ended;
    if (changed) add(CallHistoryLoadEvent{});
}

// The lists are fetched in sequence, so a server failure in either one ends the load with an error
// state and no partial result is shown.
QCoro::Task<> CallHistoryBloc::_onCallHistoryLoadEvent(CallHistoryLoadEvent,
                                                       Emitter<CallHistoryState> emitter) {
    log.d("CallHistoryBloc:_onCallHistoryLoadEvent");
    emitter(CallHistoryLoadingState{});
    // Deferred lists reach the controller only while it is open.
    QPointer<CallHistoryBloc> self(this);
    std::vector<MyCall> myCalls;
    std::vector<MissedCall> missedCalls;
    try {
        QCoro::Task<std::vector<MyCall>> mine =
            _callHistoryRepository->getCachedMyCallsList([self](const std::vector<MyCall>& calls) {
                if (self && !self->isClosed()) self->add(CallHistoryDeferredUpdateMyCallsListEvent{calls});
            });
        myCalls = co_await std::move(mine);
        // The handler may have been finished while it was suspended; emitting after that is not
        // allowed, so this is checked after each await.
        if (emitter.isDone()) co_return;
        QCoro::Task<std::vector<MissedCall>> missed =
            _callHistoryRepository->getCachedMissedCallsList([self](const std::vector<MissedCall>& calls) {
                if (self && !self->isClosed())
                    self->add(CallHistoryDeferredUpdateMissedCallsListEvent{calls});
            });
        missedCalls = co_await std::move(missed);
        if (emitter.isDone()) co_return;
    } catch (const ApiException& e) {
        // Server failures only; a missing user or settings record is no
        // server failure and leaves the loading state as it is.
        log.e("CallHistoryBloc:_onCallHistoryLoadEvent", ErrorInfo::fromCurrentException());
        if (!emitter.isDone()) emitter(CallHistoryErrorState{e.toString()});
        co_return;
    }
    // Read after the awaits, so the state carries the user as of the moment of publishing. The
    // throw lies outside the try block and so does not become an error state.
    std::optional<User> user = _userRepository->getUser();
    if (!user) throw std::runtime_error("CallHistoryBloc:_onCallHistoryLoadEvent: nobody is signed in");
    emitter(CallHistoryLoadedState{std::move(myCalls), std::move(missedCalls), std::move(*user)});
}

QCoro::Task<> CallHistoryBloc::_onCallHistoryDeferredUpdateMyCallsListEvent(
    CallHistoryDeferredUpdateMyCallsListEvent e, Emitter<CallHistoryState> emitter) {
    log.d("CallHistoryBloc:_onCallHistoryDeferredUpdateMyCallsListEvent");
    // Points into the current state. That holds because nothing suspends between here and the
    // emit, and copyWith builds a separate value before the state is replaced.
    const auto* loaded = std::get_if<CallHistoryLoadedState>(&state());
    // A list that arrives during loading or after an error has no loaded state to merge into and
    // is dropped.
    if (!loaded) co_return;
    std::optional<User> user = _userRepository->getUser();
    if (!user) co_return;
    // The missed list is left out of the call and so stays as it is; the user is refreshed along
    // with the list.
    emitter(loaded->copyWith(std::move(*user), std::move(e.myCallsList)));
}

QCoro::Task<> CallHistoryBloc::_onCallHistoryDeferredUpdateMissedCallsListEvent(
    CallHistoryDeferredUpdateMissedCallsListEvent e, Emitter<CallHistoryState> emitter) {
    log.d("CallHistoryBloc:_onCallHistoryDeferredUpdateMissedCallsListEvent");
    const auto* loaded = std::get_if<CallHistoryLoadedState>(&state());
    if (!loaded) co_return;
    std::optional<User> user = _userRepository->getUser();
    if (!user) co_return;
    // The explicit none stands in the place of my calls and keeps them; the argument order matters
    // here.
    emitter(loaded->copyWith(std::move(*user), std::nullopt, std::move(e.missedCallsList)));
}

}  // namespace softdesk
