/*
 * Keeps the messenger list in step with the server by sending nearly every change through one load
 * handler. Broadcasts from the shell become events of this bloc; those that bring dialogs end in a
 * load event that carries the data, while an empty load event makes the handler fetch it. The
 * result is emitted as a loaded, error or no-id state, and the badge goes back to the shell after
 * a fetch. The id of the open chat is held both here and in the shell, and the two are set and
 * cleared together. Closing first cancels the subscription, then releases that id.
 */
#include "bloc/messenger/messenger_bloc.h"

#include "bloc/core/core_bloc.h"
#include "bloc/messenger/chat_message.h"
#include "repositories/messenger_api_repository.h"
#include "repositories/user_repository.h"

#include <algorithm>

namespace softdesk {

namespace {

bool holdsDialog(const std::vector<MessengerDialog>& dialogs, const QString& id) {
    return std::any_of(dialogs.begin(), dialogs.end(),
                       [&id](const MessengerDialog& d) { return d.id == id; });
}

}  // namespace

MessengerBloc::MessengerBloc(UserRepository* userRepository, MessengerAPIRepository* messengerRepository,
                             EventsRepository* eventsRepository, CoreBloc* coreBloc)
    : AbstractEventsBloc<MessengerState>(eventsRepository, QStringLiteral("MessengerBloc"),
                                         MessengerLoadingState{}),
      _messengerRepository(messengerRepository),
      _coreBloc(coreBloc),
      _user(userRepository ? userRepository->getUser() : std::nullopt) {
    // Worked out once from the user read at construction, so an id stored later is not noticed by
    // this instance.
    _isTarnActivated = _user && _user->tarnId && !_user->tarnId->isEmpty();
    on<MessengerLoadEvent>(&MessengerBloc::_onMessengerLoadEvent, Transformer::Droppable);
    onIf<MessengerGetFreeDialogEvent, MessengerLoadedState>(&MessengerBloc::_onMessengerGetFreeDialogEvent,
                                                            Transformer::Droppable);
    on<MessengerOpenDialogChatEvent>(&MessengerBloc::_onMessengerOpenDialogChatEvent, Transformer::Droppable);
    on<MessengerCloseDialogChatEvent>(&MessengerBloc::_onMessengerCloseDialogChatEvent,
                                      Transformer::Droppable);
    on<MessengerNoTarnIdEvent>(&MessengerBloc::_onMessengerNoTarnIdEvent, Transformer::Droppable);
    onIf<MessengerUpdateDialogsWithoutManagerEvent, MessengerLoadedState>(
        &MessengerBloc::_onMessengerUpdateDialogsWithoutManagerEvent, Transformer::Droppable);
    on<MessengerGetFreeDialogWSSEvent>(&MessengerBloc::_onMessengerGetFreeDialogWSSEvent);
    on<MessengerCloseDialogWSSEvent>(&MessengerBloc::_onMessengerCloseDialogWSSEvent);
    on<MessengerChatMessageWSSEvent>(&MessengerBloc::_onMessengerChatMessageWSSEvent);
    _subscribe();
}

MessengerBloc::~MessengerBloc() { _unsubscribe(); }

void MessengerBloc::_subscribe() {
    if (!_coreBloc) return;
    // The listener holds a guarded pointer, since a broadcast may arrive when this object is
    // closed or already destroyed; no event may be added then.
    QPointer<MessengerBloc> self(this);
    _subscription = _coreBloc->coreEvents().listen([self](const CoreBroadcastEvent& broadcast) {
        if (!self || self->isClosed()) return;
        // This broadcast brings just a count and has no dialogs to convert, so it is handled ahead
        // of the try block and does not cause a load.
        if (const auto* e = std::get_if<NewDialogNotificationWSSCoreEvent>(&broadcast)) {
            self->add(MessengerUpdateDialogsWithoutManagerEvent{e->dialogsWithoutManagerCount});
            return;
        }
        try {
            if (const auto* e = std::get_if<DialogTakenNotificationWSSCoreEvent>(&broadcast)) {
                self->add(MessengerGetFreeDialogWSSEvent{messengerDialogsOf(e->dialogs),
                                                         e->dialogsWithoutManagerCount});
            } else if (const auto* e = std::get_if<DialogClosedNotificationWSSCoreEvent>(&broadcast)) {
                // Converted into a local first, because the check for the open dialog has to read
                // the list before it is moved into the event.
                std::vector<MessengerDialog> dialogs = messengerDialogsOf(e->dialogs);
                // The chat of a dialog that is gone must not keep the shell's
                // toasts of that id muted.
                if (!self->_openedDialogId.isEmpty() && !holdsDialog(dialogs, self->_openedDialogId))
                    self->_forgetOpenedDialog();
                self->add(MessengerCloseDialogWSSEvent{std::move(dialogs), e->dialogsWithoutManagerCount});
            } else if (const auto* e = std::get_if<ChatMessageWSSCoreEvent>(&broadcast)) {
                self->add(MessengerChatMessageWSSEvent{messengerDialogsOf(e->dialogs),
                                                       e->dialogsWithoutManagerCount});
            }
        } catch (...) {
            // A dialog the shell passed on cannot be read: fetch the list instead.
            log.e("MessengerBloc:coreEvents", ErrorInfo::fromCurrentException());
            // With neither dialogs nor count in the event, the load handler requests both from the
            // server.
            self->add(MessengerLoadEvent{});
        }
    });
}

void MessengerBloc::_unsubscribe() {
    // Zero stands for "not subscribed", which makes a second call harmless: the destructor repeats
    // this after close() has already done it.
    if (_coreBloc && _subscription) _coreBloc->coreEvents().cancel(_subscription);
    _subscription = 0;
}

void MessengerBloc::_forgetOpenedDialog() {
    // The shell's id is cleared only if it still equals ours. If this list opened "A" and the
    // shell now holds "B", "B" stays and just the local copy is emptied.
    if (_coreBloc && !_openedDialogId.isEmpty() && _coreBloc->openedDialogId == _openedDialogId)
        _coreBloc->openedDialogId.clear();
    _openedDialogId.clear();
}

void MessengerBloc::onInternetOnline() {
    AbstractEventsBloc<MessengerState>::onInternetOnline();
    add(MessengerLoadEvent{});
}

QCoro::Task<> MessengerBloc::close() {
    // Done before the base class closes, so that no broadcast adds an event to a bloc that is
    // shutting down.
    _unsubscribe();
    // The list is gone, so no chat of it stays open.
    _forgetOpenedDialog();
    auto closeTask = AbstractEventsBloc<MessengerState>::close();
    co_await std::move(closeTask);
}

// Parts missing from the event are fetched and parts present are used as they are. A missing user
// ends in the error state, and a user without the id is passed on to the no-id event; neither case
// reaches the network.
QCoro::Task<> MessengerBloc::_onMessengerLoadEvent(MessengerLoadEvent event, E emitter) {
    const QString tag = QStringLiteral("MessengerBloc:_onMessengerLoadEvent");
    log.d(tag);
    if (!_user) {
        log.e(tag, ErrorInfo("no user is stored"));
        emitter(MessengerErrorState{QStringLiteral("No user is signed in")});
        co_return;
    }
    if (!_isTarnActivated) {
        add(MessengerNoTarnIdEvent{_user->id});
        co_return;
    }
    // A list already on show stays visible while it refreshes; the loading state appears only when
    // there is no loaded list to keep.
    if (!stateIsExactly<MessengerLoadedState>(state())) emitter(MessengerLoadingState{});
    try {
        const bool fetched = !event.dialogs || !event.dialogsWithoutManager;
        // Both requests start before either is awaited.
        std::optional<QCoro::Task<int>> queued;
        std::optional<QCoro::Task<std::vector<MessengerDialog>>> open;
        if (!event.dialogsWithoutManager) queued.emplace(_messengerRepository->getDialogsWithoutManager());
        if (!event.dialogs) open.emplace(_messengerRepository->getOpenedDialogsByManager());
        // These defaults last only until the awaits below: a part absent from the event has a
        // request pending that overwrites its 0 or empty list.
        int dialogsWithoutManager = event.dialogsWithoutManager.value_or(0);
        std::vector<MessengerDialog> dialogs = event.dialogs.value_or(std::vector<MessengerDialog>{});
        if (queued) {
            const int got = co_await std::move(*queued);
            dialogsWithoutManager = got;
        }
        if (open) {
            std::vector<MessengerDialog> got = co_await std::move(*open);
            dialogs = std::move(got);
        }
        // The bloc may have closed during the awaits, and nothing may be emitted after that.
        if (emitter.isDone()) co_return;
        // Counted before the next line moves the dialogs away.
        const int badge = messengerBadgeCount(dialogsWithoutManager, dialogs);
        emitter(MessengerLoadedState{dialogsWithoutManager, std::move(dialogs)});
        // What came with the event the shell has counted already.
        if (fetched && _coreBloc && !_coreBloc->isClosed()) _coreBloc->add(DialogsWSSCoreEvent{badge});
    } catch (...) {
        const ErrorInfo failure = ErrorInfo::fromCurrentException();
        log.e(tag, failure);
        if (!emitter.isDone()) emitter(MessengerErrorState{failure.text});
    }
}

// Success emits no state of its own; a failure replaces the list with the error state.
QCoro::Task<> MessengerBloc::_onMessengerGetFreeDialogEvent(MessengerGetFreeDialogEvent, E emitter) {
    const QString tag = QStringLiteral("MessengerBloc:_onMessengerGetFreeDialogEvent");
    log.d(tag);
    try {
        // The list follows when the server's dialog-taken event comes back
        // through the shell.
        auto task = _messengerRepository->assignFreeDialogToManager();
        const QString dialogId = co_await task;
        log.d(tag + " assigned: " + dialogId);
    } catch (...) {
        const ErrorInfo failure = ErrorInfo::fromCurrentException();
        log.e(tag, failure);
        if (!emitter.isDone()) emitter(MessengerErrorState{failure.text});
    }
}

// Records the id here as well as in the shell, so that _forgetOpenedDialog() can later tell
// whether the shell's id came from this list.
QCoro::Task<> MessengerBloc::_onMessengerOpenDialogChatEvent(MessengerOpenDialogChatEvent event, E) {
    log.d("MessengerBloc:_onMessengerOpenDialogChatEvent " + event.dialogId);
    _openedDialogId = event.dialogId;
    if (_coreBloc) _coreBloc->openedDialogId = event.dialogId;
    co_return;
}

// Unlike _forgetOpenedDialog(), this clears the shell's id without comparing it, then fetches the
// list afresh because the event carries no data.
QCoro::Task<> MessengerBloc::_onMessengerCloseDialogChatEvent(MessengerCloseDialogChatEvent, E) {
    log.d("MessengerBloc:_onMessengerCloseDialogChatEvent");
    _openedDialogId.clear();
    if (_coreBloc) _coreBloc->openedDialogId.clear();
    add(MessengerLoadEvent{});
    co_return;
}

QCoro::Task<> MessengerBloc::_onMessengerNoTarnIdEvent(MessengerNoTarnIdEvent event, E emitter) {
    log.d("MessengerBloc:_onMessengerNoTarnIdEvent");
    // The field called projectId holds the user's id, as the load handler fills it.
    emitter(MessengerNoTarnIdState{event.projectId});
    co_return;
}

QCoro::Task<> MessengerBloc::_onMessengerUpdateDialogsWithoutManagerEvent(
    MessengerUpdateDialogsWithoutManagerEvent event, E emitter) {
    log.d("MessengerBloc:_onMessengerUpdateDialogsWithoutManagerEvent");
    // The state is checked again here because the count can only be put into a list that is
    // loaded; otherwise the event has no effect.
    if (const auto* loaded = std::get_if<MessengerLoadedState>(&state()))
        emitter(loaded->copyWith(event.dialogsWithoutManager));
    co_return;
}

QCoro::Task<> MessengerBloc::_onMessengerGetFreeDialogWSSEvent(MessengerGetFreeDialogWSSEvent event, E) {
    log.d("MessengerBloc:_onMessengerGetFreeDialogWSSEvent");
    // Both values go along, so the load handler sends no request and reports no badge to the
    // shell. The close and message handlers below rely on the same thing.
    add(MessengerLoadEvent{std::move(event.dialogs), event.dialogsWithoutManager});
    co_return;
}

QCoro::Task<> MessengerBloc::_onMessengerCloseDialogWSSEvent(MessengerCloseDialogWSSEvent event, E) {
    log.d("MessengerBloc:_onMessengerCloseDialogWSSEvent");
    add(MessengerLoadEvent{std::move(event.dialogs), event.dialogsWithoutManager});
    co_return;
}

QCoro::Task<> MessengerBloc::_onMessengerChatMessageWSSEvent(MessengerChatMessageWSSEvent event, E) {
    log.d("MessengerBloc:_onMessengerChatMessageWSSEvent");
    add(MessengerLoadEvent{std::move(event.dialogs), event.dialogsWithoutManager});
    co_return;
}

QStringList MessengerBloc::addresses() const {
    return _messengerRepository ? _messengerRepository->messengerAddresses() : QStringList();
}

}  // namespace softdesk
