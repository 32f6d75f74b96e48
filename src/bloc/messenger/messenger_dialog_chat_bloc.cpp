/*
 * Runs one messenger chat: each handler awaits a repository call and then emits a new chat state,
 * unless the bloc has closed meanwhile. Loading is the centre of it, as pushes, a restored
 * connection, client changes and failed actions lead back to a load event. A load without a CRM
 * search updates just the dialog of a loaded chat, and the first load builds the whole state.
 * Sending, closing and transferring share _settle(), which sorts the outcome, and failures of
 * these and the other actions end in _fail(). The CRM client found last is remembered between
 * loads.
 */
#include "bloc/messenger/messenger_dialog_chat_bloc.h"

#include "bloc/messenger/chat_dialog_actions.h"
#include "repositories/contact_book_repository.h"
#include "repositories/messenger_api_repository.h"
#include "repositories/mini_crm_repository.h"
#include "repositories/user_repository.h"
#include "services/helpers/check_helpers.h"
#include "services/helpers/transformer_helper.h"

#include <QCoreApplication>
#include <QPointer>

#include <stdexcept>

namespace softdesk {

namespace {

const QString kChatTag = QStringLiteral("MessengerDialogChatBloc:");

// The client lists `number` among its phones (digits compared).
bool chatClientHasPhone(const Client& client, const QString& number) {
    const QString digits = TransformerHelper::clearedPhoneNumber(number);
    // Without this, a number with no digits would match any stored phone that also has none.
    if (digits.isEmpty()) return false;
    for (const ClientContact& phone : client.contactDirections.phones)
        if (TransformerHelper::clearedPhoneNumber(phone.value) == digits) return true;
    return false;
}

// An action the service answered with false did not happen: the user is
// told and the chat reloads instead of waiting for something that never comes.
QString refusedText() {
    return QCoreApplication::translate("MessengerDialogChatBloc", "Unexpected error occurred");
}

// Throws instead of returning an empty user, so that callers get the missing user through the same
// path as a failed request.
User requireChatUser(UserRepository* users) {
    std::optional<User> user = users ? users->getUser() : std::nullopt;
    if (!user) throw std::runtime_error("no user is stored");
    return *user;
}

}  // namespace

MessengerDialogChatBloc::MessengerDialogChatBloc(QString dialogId, QString phone,
                                                 UserRepository* userRepository,
                                                 MessengerAPIRepository* messengerRepository,
                                                 EventsRepository* eventsRepository,
                                                 MiniCrmRepository* miniCrmRepository)
    : AbstractEventsBloc<MessengerDialogChatState>(
          eventsRepository, QStringLiteral("MessengerDialogChatBloc"), MessengerDialogChatLoadingState{}),
      _dialogId(std::move(dialogId)),
      _phone(std::move(phone)),
      _userRepository(userRepository),
      _messengerRepository(messengerRepository),
      _miniCrmRepository(miniCrmRepository) {
    using B = MessengerDialogChatBloc;
    on<MessengerDialogChatLoadEvent>(&B::_onMessengerDialogChatLoadEvent);
    onIf<MessengerDialogChatLoadHistoryEvent, MessengerDialogChatLoadedState>(
        &B::_onMessengerDialogChatLoadHistoryEvent);
    on<MessengerDialogChatSendMessageEvent>(&B::_onMessengerDialogChatSendMessageEvent);
    on<MessengerDialogChatCloseDialogEvent>(&B::_onMessengerDialogChatCloseDialogEvent);
    on<MessengerDialogChatTransferDialogEvent>(&B::_onMessengerDialogChatTransferDialogEvent);
    on<MessengerDialogChatRequestPhoneNumberEvent>(&B::_onMessengerDialogChatRequestPhoneNumberEvent);
    on<MessengerDialogChatCreateEntityInCRMEvent>(&B::_onMessengerDialogChatCreateEntityInCRMEvent);
    on<MessengerDialogChatRequestContactDetailsEvent>(&B::_onMessengerDialogChatRequestContactDetailsEvent);
}

// Logs even when the bloc has closed, but then stops. The error state is emitted before the reload
// is queued, so the page gets to see the failure, and `unsentText` lets it put the typed message
// back.
void MessengerDialogChatBloc::_fail(const QString& tag, const ErrorInfo& failure, E& emitter, bool reload,
                                    std::optional<QString> unsentText) {
    log.e(tag, failure);
    if (emitter.isDone()) return;
    emitter(MessengerDialogChatErrorState{failure.text, std::move(unsentText)});
    if (reload) add(MessengerDialogChatLoadEvent{});
}

// Tells three outcomes apart. Accepted emits `done`, or nothing when it is absent; an exception
// reloads only if `reloadAfterFailure` is set; a refusal without an exception always reloads. A
// send that throws therefore leaves the error without a reload, while a refused send brings the
// chat back.
void MessengerDialogChatBloc::_settle(const QString& tag, const ChatDialogActionOutcome& outcome, E& emitter,
                                      std::optional<MessengerDialogChatState> done, bool reloadAfterFailure,
                                      std::optional<QString> unsentText) {
    if (outcome.accepted) {
        if (done && !emitter.isDone()) emitter(std::move(*done));
        return;
    }
    if (outcome.failure) {
        ErrorInfo failure;
        // The stored exception is thrown again because ErrorInfo::fromCurrentException() needs one
        // that is being handled.
        try {
            std::rethrow_exception(outcome.failure);
        } catch (...) {
            failure = ErrorInfo::fromCurrentException();
        }
        _fail(tag, failure, emitter, reloadAfterFailure, std::move(unsentText));
        return;
    }
    // Refused: said, and the chat shows what the server holds.
    _fail(tag, ErrorInfo(refusedText()), emitter, true, std::move(unsentText));
}

void MessengerDialogChatBloc::onInternetOnline() {
    AbstractEventsBloc<MessengerDialogChatState>::onInternetOnline();
    add(MessengerDialogChatLoadEvent{});
}

void MessengerDialogChatBloc::onChatMessage(MessengerWSSDialogChat chat) {
    log.d(kChatTag + "onChatMessage " + chat.dialogId);
    // The pushed chat serves only as a signal: its content is not used, and the dialog is fetched
    // again. Pushes for other dialogs are ignored.
    if (chat.dialogId == _dialogId) add(MessengerDialogChatLoadEvent{});
}

void MessengerDialogChatBloc::onReceivedClientData(QString dialogId, std::optional<QString> phone) {
    log.d(kChatTag + "onReceivedClientData " + dialogId);
    if (dialogId != _dialogId) return;
    const auto* loaded = std::get_if<MessengerDialogChatLoadedState>(&state());
    // The CRM is searched only in a loaded chat, without a CRM integration and with a valid
    // number. In every other case a plain load picks up the new data.
    if (loaded && !loaded->crmIntegrationExists && phone && checkNumberIsValid(*phone)) {
        add(MessengerDialogChatLoadEvent{false, true, phone});
    } else {
        add(MessengerDialogChatLoadEvent{});
    }
}

void MessengerDialogChatBloc::followClientsOf(ContactBookRepository* book) {
    if (!book) return;
    // With `this` as the context object, Qt drops the connection when the bloc is destroyed. The
    // isClosed() check covers the time between closing and destruction.
    QObject::connect(book->changes(), &ContactBookChanges::clientsChanged, this, [this] {
        log.d(kChatTag + "followClientsOf clients changed");
        const auto* loaded = std::get_if<MessengerDialogChatLoadedState>(&state());
        // No number is given, so the load handler falls back on the page's phone and then on the
        // dialog's.
        if (!isClosed() && loaded && !loaded->crmIntegrationExists)
            add(MessengerDialogChatLoadEvent{false, true, std::nullopt});
    });
}

void MessengerDialogChatBloc::onReceivedPhoneNumber(QString dialogId, QString phone) {
    if (dialogId != _dialogId) {
        log.d(kChatTag + "onReceivedPhoneNumber dialogId don't match");
        return;
    }
    log.d(kChatTag + "onReceivedPhoneNumber " + dialogId);
    const auto* loaded = std::get_if<MessengerDialogChatLoadedState>(&state());
    // Unlike onReceivedClientData(), there is no plain load as a fallback: a chat that is not
    // loaded, or has an integration, ignores the number.
    if (loaded && !loaded->crmIntegrationExists) add(MessengerDialogChatLoadEvent{false, true, phone});
}

QCoro::Task<> MessengerDialogChatBloc::_onMessengerDialogChatLoadEvent(MessengerDialogChatLoadEvent event,
                                                                       E emitter) {
    const QString tag = kChatTag + "_onMessengerDialogChatLoadEvent";
    log.d(tag);
    std::optional<ErrorInfo> failure;
    try {
        if (event.isLoading) emitter(MessengerDialogChatLoadingState{});
        auto fetch = _messengerRepository->getOpenedDialog(_dialogId);
        MessengerDialogChat dialog = co_await fetch;
        if (emitter.isDone()) co_return;
        // Starts from the client of an earlier lookup, so a load without a search still knows
        // them.
        std::optional<Client> found = _clientMiniCrm;
        if (event.isSearchInMiniCrm) {
            QString search;
            // The number is chosen in this order: the event's, the one the page was opened with,
            // the dialog's own. If all are empty, the lookup is skipped.
            if (event.phone) {
                search = *event.phone;
            } else if (!_phone.isEmpty()) {
                search = _phone;
            } else {
                search = dialog.phone;
            }
            if (!search.isEmpty()) {
                auto lookUp = _miniCrmRepository->getClientsList(search);
                const ClientsData clients = co_await lookUp;
                if (emitter.isDone()) co_return;
                // A lookup that finds nobody keeps the client known already,
                // unless that client was the one of this very number: then
                // it is gone from the CRM (or no longer has the number).
                if (!clients.clients.empty())
                    _clientMiniCrm = clients.clients.front();
                else if (_clientMiniCrm && chatClientHasPhone(*_clientMiniCrm, search))
                    _clientMiniCrm.reset();
                found = _clientMiniCrm;
                // The state is read after the awaits, as it may have changed during them. `dialog`
                // is moved only inside this branch, which returns, so it is still whole for the
                // full build below.
                if (const auto* loaded = std::get_if<MessengerDialogChatLoadedState>(&state())) {
                    MessengerDialogChatLoadedState next =
                        loaded->copyWith({.clientMiniCrm = found, .dialog = std::move(dialog)});
                    // Passing an empty client to copyWith() counts as "not given" and keeps the
                    // old one, so a client that is gone has to be cleared by hand.
                    if (!found) next.clientMiniCrm.reset();
                    emitter(std::move(next));
                    co_return;
                }
            }
        } else if (const auto* loaded = std::get_if<MessengerDialogChatLoadedState>(&state())) {
            // Only the dialog is replaced, so the history loaded so far survives a refresh caused
            // by a new message.
            emitter(loaded->copyWith({.dialog = std::move(dialog)}));
            co_return;
        }
        const User user = requireChatUser(_userRepository);
        if (!user.tarnId || user.tarnId->isEmpty()) throw std::runtime_error("the user has no messenger id");
        QString clientName;
        // The CRM name is used only while the integration is off. Otherwise `fio` is shown, or
        // `client` when that is empty: an empty `fio` with client "Guest 12" gives "Guest 12".
        if (found && !user.crmIntegrationEnabled) {
            clientName = found->fullName;
        } else {
            clientName = dialog.fio.isEmpty() ? dialog.client : dialog.fio;
        }
        MessengerDialogChatLoadedState loaded;
        // Paging back starts from the current dialog; each history page that arrives then moves
        // this id further into the past.
        loaded.previousDialogId = _dialogId;
        loaded.manager = makeChatUser(*user.tarnId, QStringLiteral("Manager"));
        loaded.client = makeChatUser(_dialogId, clientName);
        loaded.clientMiniCrm = found;
        loaded.dialog = std::move(dialog);
        loaded.crmIntegrationEnabled = user.crmIntegrationEnabled;
        loaded.crmIntegrationExists = user.crmIntegrationExists;
        emitter(std::move(loaded));
        co_return;
    } catch (...) {
        failure = ErrorInfo::fromCurrentException();
    }
    log.e(tag, *failure);
    if (emitter.isDone()) co_return;
    // Through the loading state, so that a second failure is shown again.
    emitter(MessengerDialogChatLoadingState{});
    emitter(MessengerDialogChatErrorState{failure->text});
}

QCoro::Task<> MessengerDialogChatBloc::_onMessengerDialogChatLoadHistoryEvent(
    MessengerDialogChatLoadHistoryEvent event, E emitter) {
    const QString tag = kChatTag + "_loadHistoryMessengerDialogChatEvent";
    log.d(tag);
    std::optional<ErrorInfo> failure;
    try {
        // An empty id means there is nothing earlier. It is written to the state without asking
        // the server.
        if (event.dialogId.isEmpty()) {
            if (const auto* loaded = std::get_if<MessengerDialogChatLoadedState>(&state()))
                emitter(loaded->copyWith({.previousDialogId = QString()}));
            co_return;
        }
        auto fetch = _messengerRepository->getOpenedDialogHistory(event.clientId, event.dialogId);
        std::optional<MessengerHistoryDialogChat> earlier = co_await fetch;
        if (emitter.isDone()) co_return;
        // Looked up only after the await: the chat may have left the loaded state by then, and the
        // page is dropped in that case.
        const auto* loaded = std::get_if<MessengerDialogChatLoadedState>(&state());
        if (!loaded) co_return;
        if (!earlier) {
            emitter(loaded->copyWith({.previousDialogId = QString()}));
            co_return;
        }
        // Works on a copy, since the state is read-only here. Older dialogs go to the end: if
        // history holds 20 and 10 arrives, it becomes 20, 10 and the next id is 10.
        QList<MessengerHistoryDialogChat> history = loaded->history;
        // Taken before the move on the next line empties `earlier`.
        const QString earlierId = earlier->id;
        history.append(std::move(*earlier));
        emitter(loaded->copyWith({.history = std::move(history), .previousDialogId = earlierId}));
        co_return;
    } catch (...) {
        failure = ErrorInfo::fromCurrentException();
    }
    _fail(tag, *failure, emitter, true);
}

QCoro::Task<> MessengerDialogChatBloc::_onMessengerDialogChatSendMessageEvent(
    MessengerDialogChatSendMessageEvent event, E emitter) {
    const QString tag = kChatTag + "_onMessengerDialogChatSendMessageEvent";
    log.d(tag);
    // The message shows once the server pushes it back.
    auto send = runChatDialogAction(
        [this, text = event.text] { return _messengerRepository->sendMessage(_dialogId, text); });
    const ChatDialogActionOutcome outcome = co_await send;
    // No state is emitted on success. On failure the text travels in the error state so that it is
    // not lost.
    _settle(tag, outcome, emitter, std::nullopt, false, event.text);
}

QCoro::Task<> MessengerDialogChatBloc::_onMessengerDialogChatCloseDialogEvent(
    MessengerDialogChatCloseDialogEvent, E emitter) {
    const QString tag = kChatTag + "_closeDialogMessengerDialogChatEvent";
    log.d(tag);
    // The loading state replaces the chat during the request, which is why a failure here has to
    // reload it.
    emitter(MessengerDialogChatLoadingState{});
    auto closing = runChatDialogAction([this] { return _messengerRepository->closeDialog(_dialogId); });
    const ChatDialogActionOutcome outcome = co_await closing;
    _settle(tag, outcome, emitter, MessengerDialogChatUpdateState{false}, true);
}

QCoro::Task<> MessengerDialogChatBloc::_onMessengerDialogChatTransferDialogEvent(
    MessengerDialogChatTransferDialogEvent event, E emitter) {
    const QString tag = kChatTag + "_onMessengerDialogChatTransferDialogEvent";
    log.d(tag);
    emitter(MessengerDialogChatLoadingState{});
    // The user is read inside the action, so a missing one is thrown there and not in the handler
    // itself. The event is captured by value for the action's own use.
    auto transfer = runChatDialogAction([this, event] {
        const User user = requireChatUser(_userRepository);
        return _messengerRepository->transferDialog(event.dialogId, event.message, user.id,
                                                    event.toManagerId);
    });
    const ChatDialogActionOutcome outcome = co_await transfer;
    _settle(tag, outcome, emitter, MessengerDialogChatUpdateState{true}, true);
}

// Success changes nothing in the state, and a failure is reported without a reload.
QCoro::Task<> MessengerDialogChatBloc::_onMessengerDialogChatRequestPhoneNumberEvent(
    MessengerDialogChatRequestPhoneNumberEvent event, E emitter) {
    const QString tag = kChatTag + "_requestPhoneNumberMessengerDialogChatEvent";
    log.d(tag);
    std::optional<ErrorInfo> failure;
    try {
        auto request = _messengerRepository->requestPhoneNumber(_dialogId, event.text);
        co_await request;
        co_return;
    } catch (...) {
        failure = ErrorInfo::fromCurrentException();
    }
    _fail(tag, *failure, emitter, false);
}

QCoro::Task<> MessengerDialogChatBloc::_onMessengerDialogChatCreateEntityInCRMEvent(
    MessengerDialogChatCreateEntityInCRMEvent event, E emitter) {
    const QString tag = kChatTag + "_onMessengerDialogChatCreateEntityInCRMEvent";
    log.d(tag);
    std::optional<ErrorInfo> failure;
    try {
        // Reset to false first, so that a second success in the same chat is again a change from
        // false to true.
        if (const auto* loaded = std::get_if<MessengerDialogChatLoadedState>(&state()))
            emitter(loaded->copyWith({.isSuccessCreateEntityInCrm = false}));
        auto fill = _messengerRepository->fillUpMessengerData(event.dialog, event.phone);
        co_await fill;
        if (emitter.isDone()) co_return;
        // Fetched anew, because the pointer taken before the await may refer to a state that has
        // since been replaced.
        if (const auto* loaded = std::get_if<MessengerDialogChatLoadedState>(&state()))
            emitter(loaded->copyWith({.isSuccessCreateEntityInCrm = true}));
        co_return;
    } catch (...) {
        failure = ErrorInfo::fromCurrentException();
    }
    _fail(tag, *failure, emitter, false);
}

QCoro::Task<> MessengerDialogChatBloc::_onMessengerDialogChatRequestContactDetailsEvent(
    MessengerDialogChatRequestContactDetailsEvent, E emitter) {
    const QString tag = kChatTag + "_onMessengerDialogChatRequestContactDetailsEvent";
    log.d(tag);
    std::optional<ErrorInfo> failure;
    try {
        auto request = _messengerRepository->requestContactDetails(_dialogId);
        const bool asked = co_await request;
        if (emitter.isDone()) co_return;
        // An answer of false is stored in the state as it is, and does not go through the refusal
        // path of _settle(). Only an exception leads to the error state.
        if (const auto* loaded = std::get_if<MessengerDialogChatLoadedState>(&state()))
            emitter(loaded->copyWith({.isSuccessRequestContactDetails = asked}));
        co_return;
    } catch (...) {
        failure = ErrorInfo::fromCurrentException();
    }
    _fail(tag, *failure, emitter, false);
}

// Joins the hosts of both services, as a load may need either; a null repository adds none.
QStringList MessengerDialogChatBloc::addresses() const {
    return (_messengerRepository ? _messengerRepository->messengerAddresses() : QStringList()) +
           (_miniCrmRepository ? _miniCrmRepository->addresses() : QStringList());
}

}  // namespace softdesk
