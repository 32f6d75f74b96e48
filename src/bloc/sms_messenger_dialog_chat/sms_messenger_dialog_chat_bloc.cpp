/*
 * Runs one SMS conversation as a chain of queued events, each handler publishing states through
 * its emitter. A load event first asks for the project's SMS integrations, then queues a second
 * event that resolves the dialog, collects the senders and publishes the loaded state. Starting a
 * dialog, a broadcast message, a failed action and a regained connection lead back into that chain
 * rather than patching the current state. The handlers share _dialogId, which the second step sets
 * and which decides whose broadcasts are accepted and what a reload asks for. Send, close and
 * transfer publish a loading state, await the service and finish in one common routine.
 */
#include "bloc/sms_messenger_dialog_chat/sms_messenger_dialog_chat_bloc.h"

#include "bloc/core/core_bloc.h"
#include "bloc/messenger/chat_dialog_actions.h"
#include "repositories/messenger_api_repository.h"
#include "repositories/mini_crm_repository.h"
#include "repositories/user_repository.h"

#include <QCoreApplication>

#include <stdexcept>

namespace softdesk {

namespace {

const QString kSmsChatTag = QStringLiteral("SMSMessengerDialogChatBloc:");
// Compared exactly with integrationName, so the case matters. An integration of this name brings
// an extra sender into the list offered to the user.
const QString kTurboSms = QStringLiteral("turbosms");

// The caught failure as logged and as shown.
struct Failure {
    ErrorInfo info;
    TranslatableError error;
    QString text;  // its text form
};

// Call only inside a catch block.
Failure currentFailure() {
    // The bare rethrow recovers the type of the exception in flight, so handlers can use a plain
    // catch-all and still get a typed message. With no exception in flight it would end the
    // process through std::terminate.
    try {
        throw;
    } catch (const std::exception& e) {
        return {ErrorInfo(e), TranslatableError::getErrorByException(e), QString::fromUtf8(e.what())};
    } catch (...) {
        // Whatever does not derive from std::exception has no what(), so the text taken by
        // ErrorInfo serves for both the translation and the comparison in meansNoIntegration.
        const ErrorInfo info = ErrorInfo::fromCurrentException();
        return {info, TranslatableError::getErrorByText(info.text), info.text};
    }
}

// An action the service answered with false did not happen.
Failure refused(const QString& what) {
    // The refusal text goes to the log side only; the user gets the general message, looked up in
    // the same translation context as the other errors.
    return {ErrorInfo(what),
            {QCoreApplication::translate("TranslatableError",
                                         "An error has occurred, please try again or contact "),
             true},
            what};
}

// The integrations query's way of saying that the project has none; the
// "Exception: " prefix may come with it or not.
bool meansNoIntegration(const QString& text) {
    // The whole text must match; a longer message that merely contains the phrase counts as an
    // ordinary failure.
    static const QString kNone = QStringLiteral("No integration found");
    return text == kNone || text == QStringLiteral("Exception: ") + kNone;
}

// Drops the plus sign, spaces, brackets and dashes: "+380 (50) 12" becomes "3805012". A text
// without digits gives an empty string, which sameNumber has to treat separately.
QString digitsOf(const QString& number) {
    QString out;
    for (const QChar c : number)
        if (c.isDigit()) out.append(c);
    return out;
}

// The same number however it is written ("+380 50 ..." and "38050...").
bool sameNumber(const QString& a, const QString& b) {
    // The first argument decides the way of comparing. With digits in it, only the digits count,
    // and a second text without digits cannot match. Without digits the texts must be equal, since
    // two different names would otherwise both shrink to "" and pass as one number. No country
    // code is added: "050 12" gives "05012" and does not match "+380 50 12", which gives
    // "3805012".
    const QString digits = digitsOf(a);
    return !digits.isEmpty() ? digits == digitsOf(b) : a == b;
}

// A missing repository and a missing user end in the same exception, so callers get a valid User
// or leave by their failure path.
User requireSmsChatUser(UserRepository* users) {
    std::optional<User> user = users ? users->getUser() : std::nullopt;
    if (!user) throw std::runtime_error("no user is stored");
    return *user;
}

}  // namespace

// Starts in the loading state and requests nothing by itself; the first load event has to come
// from outside.
SMSMessengerDialogChatBloc::SMSMessengerDialogChatBloc(QString phone, UserRepository* userRepository,
                                                       MessengerAPIRepository* messengerRepository,
                                                       EventsRepository* eventsRepository,
                                                       MiniCrmRepository* miniCrmRepository,
                                                       CoreBloc* coreBloc)
    : AbstractEventsBloc<SMSMessengerDialogChatState>(eventsRepository,
                                                      QStringLiteral("SMSMessengerDialogChatBloc"),
                                                      SMSMessengerDialogChatLoadingState{}),
      _phone(std::move(phone)),
      _userRepository(userRepository),
      _messengerRepository(messengerRepository),
      _miniCrmRepository(miniCrmRepository),
      _coreBloc(coreBloc) {
    // The user is read once here, and the flag keeps this answer for the life of the object. The
    // load handler reads the user again for the id but still goes by this flag.
    const std::optional<User> user = _userRepository ? _userRepository->getUser() : std::nullopt;
    _isTarnActivated = user && user->tarnId && !user->tarnId->isEmpty();
    using B = SMSMessengerDialogChatBloc;
    on<SMSMessengerDialogChatLoadEvent>(&B::_onSMSMessengerDialogChatLoadEvent);
    on<SMSMessengerDialogChatLoadOpenedDialogEvent>(&B::_onSMSMessengerLoadOpenedDialogEvent);
    on<SMSMessengerNoTarnIdEvent>(&B::_onMessengerNoTarnIdEvent);
    on<SMSMessengerInitiateDialogEvent>(&B::_onSMSMessengerInitiateDialogEvent);
    on<SMSMessengerDialogChatSendMessageEvent>(&B::_onSMSMessengerDialogChatSendMessageEvent);
    on<SMSMessengerDialogChatCloseDialogEvent>(&B::_onSMSMessengerDialogChatCloseDialogEvent);
    onIf<SMSMessengerDialogChatLoadHistoryEvent, SMSMessengerDialogChatLoadedState>(
        &B::_onSMSMessengerDialogChatLoadHistoryEvent);
    on<SMSMessengerDialogChatTransferDialogEvent>(&B::_onSMSMessengerDialogChatTransferDialogEvent);
    if (_coreBloc) {
        // The listener holds a guarded pointer instead of a bare this, so a broadcast that arrives
        // after destruction finds null and returns. The closed check covers the time between
        // close() and destruction.
        QPointer<SMSMessengerDialogChatBloc> self(this);
        _subscription = _coreBloc->coreEvents().listen([self](const CoreBroadcastEvent& broadcast) {
            const auto* e = std::get_if<ChatMessageWSSCoreEvent>(&broadcast);
            if (!e || !self || self->isClosed()) return;
            // Other dialogs' messages never reach this conversation.
            if (!self->_dialogId || *self->_dialogId != e->chat.dialogId) return;
            std::vector<MessengerDialog> dialogs;
            try {
                dialogs = messengerDialogsOf(e->dialogs);
            } catch (...) {
                // A list that cannot be converted does not stop the reload: dialogs stays empty,
                // and the handler takes an empty list as none given, so the load asks the service
                // for it.
                log.e(kSmsChatTag + "coreEvents", ErrorInfo::fromCurrentException());
            }
            self->add(SMSMessengerChatMessageWSSEvent{std::move(dialogs), e->chat});
        });
    }
    on<SMSMessengerChatMessageWSSEvent>(&B::_onSMSMessengerChatMessageWSSEvent);
}

// Covers an object destroyed without close(); after close() the second call finds the subscription
// already zero and does nothing.
SMSMessengerDialogChatBloc::~SMSMessengerDialogChatBloc() { _unsubscribe(); }

void SMSMessengerDialogChatBloc::_unsubscribe() {
    // _coreBloc is a guarded pointer, so if the shell's controller is destroyed first there is
    // nothing to cancel. Zero means no subscription, which makes repeated calls harmless.
    if (_coreBloc && _subscription) _coreBloc->coreEvents().cancel(_subscription);
    _subscription = 0;
}

void SMSMessengerDialogChatBloc::onInternetOnline() {
    AbstractEventsBloc<SMSMessengerDialogChatState>::onInternetOnline();
    // Reloads only once a dialog is known. The event carries no phone, so without an id it could
    // not find a dialog by number.
    if (_dialogId) add(SMSMessengerDialogChatLoadEvent{std::nullopt, _dialogId, std::nullopt});
}

QCoro::Task<> SMSMessengerDialogChatBloc::close() {
    // Unsubscribes before the base class closes, so that no broadcast queues an event while the
    // closing is awaited.
    _unsubscribe();
    auto closeTask = AbstractEventsBloc<SMSMessengerDialogChatState>::close();
    co_await std::move(closeTask);
}

// Asks by id alone. If _dialogId is still absent, the load has neither id nor number to search
// with and ends in the loaded state without a dialog.
void SMSMessengerDialogChatBloc::_reload() {
    add(SMSMessengerDialogChatLoadEvent{std::nullopt, _dialogId, std::nullopt});
}

void SMSMessengerDialogChatBloc::_fail(const QString& tag, const ErrorInfo& failure,
                                       const TranslatableError& error, E& emitter, bool reload,
                                       std::optional<QString> unsentText) {
    // Logs before looking at the emitter, so a failure is recorded even when its handler can no
    // longer publish. In that case there is no reload either.
    log.e(tag, failure);
    if (emitter.isDone()) return;
    emitter(SMSMessengerDialogChatErrorState{error, std::move(unsentText)});
    if (reload) _reload();
}

// Takes exactly one of three paths, with acceptance checked first. An accepted action without a
// final state publishes nothing, which is how a sent message leaves the loading state in place.
void SMSMessengerDialogChatBloc::_settle(const QString& tag, const ChatDialogActionOutcome& outcome,
                                         const QString& refusal, E& emitter,
                                         std::optional<SMSMessengerDialogChatState> done,
                                         bool reloadAfterFailure, std::optional<QString> unsentText) {
    if (outcome.accepted) {
        if (done && !emitter.isDone()) emitter(std::move(*done));
        return;
    }
    if (outcome.failure) {
        std::optional<Failure> failure;
        try {
            // The stored exception is thrown again because currentFailure works only on an
            // exception being handled.
            std::rethrow_exception(outcome.failure);
        } catch (...) {
            failure = currentFailure();
        }
        _fail(tag, failure->info, failure->error, emitter, reloadAfterFailure, std::move(unsentText));
        return;
    }
    // Refused: nothing will follow, so the user is told and the dialog reloads.
    const Failure no = refused(refusal);
    _fail(tag, no.info, no.error, emitter, true, std::move(unsentText));
}

// First step of the chain: decides whether SMS is possible and queues the dialog load only if it
// is. An absent phone, id or list in the event is passed on as absent.
QCoro::Task<> SMSMessengerDialogChatBloc::_onSMSMessengerDialogChatLoadEvent(
    SMSMessengerDialogChatLoadEvent event, E emitter) {
    const QString tag = kSmsChatTag + "_onSMSMessengerDialogChatLoadEvent";
    log.d(tag);
    std::optional<Failure> failure;
    try {
        const User user = requireSmsChatUser(_userRepository);
        auto ask = _messengerRepository->getActiveSMSIntegrations(user.id);
        const std::vector<SMSMessengerIntegration> integrations = co_await ask;
        // Publishing is checked again after the await, because the emitter may have finished in
        // the meantime.
        if (emitter.isDone()) co_return;
        // One integration of whatever name enables SMS. The search below only picks the first
        // "turbosms" one, whose bot name later becomes a sender, so a project can be enabled with
        // turboSms empty.
        const bool isEnabled = !integrations.empty();
        std::optional<SMSMessengerIntegration> turboSms;
        for (const SMSMessengerIntegration& i : integrations) {
            if (i.integrationName == kTurboSms) {
                turboSms = i;
                break;
            }
        }
        emitter(SMSMessengerIsEnabledState{isEnabled});
        if (isEnabled)
            add(SMSMessengerDialogChatLoadOpenedDialogEvent{.phone = event.phone,
                                                            .dialogId = event.dialogId,
                                                            .integration = turboSms,
                                                            .dialogs = std::move(event.dialogs)});
        co_return;
    } catch (...) {
        failure = currentFailure();
    }
    if (emitter.isDone()) co_return;
    // This failure is an answer, not an error: it gives the same disabled state as an empty list.
    if (meansNoIntegration(failure->text)) {
        log.d(tag + " the project has no SMS integration");
        emitter(SMSMessengerIsEnabledState{false});
        co_return;
    }
    log.e(tag, failure->info);
    // The loading state comes first, so the error published here directly follows a loading state
    // even if the previous load failed the same way.
    emitter(SMSMessengerDialogChatLoadingState{});
    emitter(SMSMessengerDialogChatErrorState{failure->error});
}

// Second step of the chain: settles which dialog is shown, then fetches it whole. An id in the
// event wins; otherwise the number is looked up in the open dialogs, then the id of a dialog just
// started, and with none of these the page gets a loaded state without a dialog.
QCoro::Task<> SMSMessengerDialogChatBloc::_onSMSMessengerLoadOpenedDialogEvent(
    SMSMessengerDialogChatLoadOpenedDialogEvent event, E emitter) {
    const QString tag = kSmsChatTag + "_onSMSMessengerLoadOpenedDialogEvent";
    log.d(tag);
    std::optional<Failure> failure;
    try {
        const User user = requireSmsChatUser(_userRepository);
        // Comes before the requests below, so without a tarnId nothing is asked of the service and
        // a separate event publishes the state for that case.
        if (!_isTarnActivated) {
            add(SMSMessengerNoTarnIdEvent{user.id});
            co_return;
        }
        const ChatUserPtr manager = makeChatUser(user.tarnId.value_or(QString()), QStringLiteral("Manager"));
        std::optional<Client> clientMiniCrm;
        // The contact is looked up only when the project has no CRM integration. The first client
        // found is taken, and an empty answer leaves the contact absent; a failed lookup fails the
        // whole load.
        if (!user.crmIntegrationExists) {
            auto lookUp = _miniCrmRepository->getClientsList(_phone);
            const ClientsData clients = co_await lookUp;
            if (emitter.isDone()) co_return;
            if (!clients.clients.empty()) clientMiniCrm = clients.clients.front();
        }
        // Both requests start before either is awaited.
        std::optional<QCoro::Task<std::vector<MessengerDialog>>> listing;
        // A list that came with the event, as from a broadcast, replaces the request.
        if (!event.dialogs) listing.emplace(_messengerRepository->getOpenedDialogsByManager());
        auto senders = _messengerRepository->getNumbersForSms(user.id);
        std::vector<MessengerDialog> dialogs = event.dialogs.value_or(std::vector<MessengerDialog>{});
        if (listing) {
            std::vector<MessengerDialog> got = co_await std::move(*listing);
            dialogs = std::move(got);
        }
        std::vector<SMSMessengerNumber> numbers = co_await senders;
        if (emitter.isDone()) co_return;
        // The bot name goes after the numbers from the service, and the senders are offered in
        // this order.
        if (event.integration)
            numbers.push_back(
                SMSMessengerNumber{event.integration->botName, event.integration->integrationName});

        // Filled only from a dialog matched in the list; a load by a given id leaves it absent.
        std::optional<QString> clientId;
        if (!event.dialogId) {
            // Points into dialogs, so that vector must not change while match is in use.
            const MessengerDialog* match = nullptr;
            for (const MessengerDialog& d : dialogs) {
                if (d.isSmsMessengerDialog() && event.phone && sameNumber(d.phone, *event.phone)) {
                    match = &d;
                    break;
                }
            }
            // A dialog just started is taken by the id the service gave it
            // when its number is written differently in the list.
            if (!match && event.startedDialogId) {
                // Compares ids alone, without the SMS check of the search by number.
                for (const MessengerDialog& d : dialogs) {
                    if (d.id == *event.startedDialogId) {
                        match = &d;
                        break;
                    }
                }
            }
            QString integrationName;
            if (match) {
                _dialogId = match->id;
                clientId = match->googleClientId;
                integrationName = match->integrationName;
            } else if (event.startedDialogId) {
                // The list may not contain the new dialog at all; the id from the service is then
                // enough to fetch it, and the transport used for the first SMS stands in for the
                // integration name.
                _dialogId = *event.startedDialogId;
                integrationName = event.startedTransport.value_or(QString());
            } else {
                // Leaves _dialogId as it was. Both chat users are still filled in, the client with
                // the fixed id "id", and previousDialogId stays empty because there is no dialog
                // to go back from.
                log.d(tag + " no open SMS dialog with this number");
                emitter(
                    SMSMessengerDialogChatLoadedState{.previousDialogId = QString(),
                                                      .clientId = std::nullopt,
                                                      .numbers = std::move(numbers),
                                                      .manager = manager,
                                                      .client = makeChatUser(QStringLiteral("id"), QString()),
                                                      .dialog = std::nullopt,
                                                      .history = {},
                                                      .clientMiniCrm = clientMiniCrm,
                                                      .crmIntegrationExists = user.crmIntegrationExists,
                                                      .projectId = user.id});
                co_return;
            }
            // The load after starting a dialog carries no integration, so no bot name was added
            // above. The number the first SMS went from is added instead, to stay available as a
            // sender.
            if (integrationName == kTurboSms && event.senderNumber)
                numbers.push_back(SMSMessengerNumber{*event.senderNumber, kTurboSms});
        } else {
            _dialogId = *event.dialogId;
        }
        // _dialogId is already set while the dialog is fetched, so broadcasts for it are accepted
        // from now on, and a reload can ask for it even if this fetch fails.
        auto fetch = _messengerRepository->getOpenedDialog(*_dialogId);
        MessengerDialogChat dialog = co_await fetch;
        if (emitter.isDone()) co_return;
        // Id and name are copied out because dialog is moved into the state below. The id also
        // becomes previousDialogId, so the first history step starts from the open dialog.
        const QString dialogId = dialog.dialogId;
        const QString clientName = dialog.client;
        emitter(SMSMessengerDialogChatLoadedState{.previousDialogId = dialogId,
                                                  .clientId = clientId,
                                                  .numbers = std::move(numbers),
                                                  .manager = manager,
                                                  .client = makeChatUser(dialogId, clientName),
                                                  .dialog = std::move(dialog),
                                                  .history = {},
                                                  .clientMiniCrm = clientMiniCrm,
                                                  .crmIntegrationExists = user.crmIntegrationExists,
                                                  .projectId = user.id});
        co_return;
    } catch (...) {
        failure = currentFailure();
    }
    // Asks for no reload: a reload leads back into this handler, and a lasting failure would then
    // repeat without end.
    _fail(tag, failure->info, failure->error, emitter, false);
}

QCoro::Task<> SMSMessengerDialogChatBloc::_onMessengerNoTarnIdEvent(SMSMessengerNoTarnIdEvent event,
                                                                    E emitter) {
    log.d(kSmsChatTag + "_onMessengerNoTarnIdEvent");
    emitter(SMSMessengerNoTarnIdState{event.projectId});
    co_return;
}

QCoro::Task<> SMSMessengerDialogChatBloc::_onSMSMessengerInitiateDialogEvent(
    SMSMessengerInitiateDialogEvent event, E emitter) {
    const QString tag = kSmsChatTag + "_onSMSMessengerInitiateDialogEvent";
    log.d(tag);
    std::optional<Failure> failure;
    try {
        emitter(SMSMessengerDialogChatLoadingState{});
        const User user = requireSmsChatUser(_userRepository);
        auto start = _messengerRepository->initiateSmsDialog(user.id, event.from, event.to, event.text,
                                                             event.transport);
        const QString startedId = co_await start;
        if (emitter.isDone()) co_return;
        // The new dialog is not published directly; the load finds it by the recipient's number or
        // by the returned id. An empty id is passed as absent, so the load does not try to fetch a
        // dialog with an empty id.
        add(SMSMessengerDialogChatLoadOpenedDialogEvent{
            .phone = event.to,
            .senderNumber = event.from,
            .startedDialogId = startedId.isEmpty() ? std::nullopt : std::optional<QString>(startedId),
            .startedTransport = event.transport});
        co_return;
    } catch (...) {
        failure = currentFailure();
    }
    // The text goes back with the error so the user does not have to type it again.
    _fail(tag, failure->info, failure->error, emitter, false, event.text);
}

QCoro::Task<> SMSMessengerDialogChatBloc::_onSMSMessengerDialogChatSendMessageEvent(
    SMSMessengerDialogChatSendMessageEvent event, E emitter) {
    const QString tag = kSmsChatTag + "_onSMSMessengerDialogChatSendMessageEvent";
    log.d(tag);
    emitter(SMSMessengerDialogChatLoadingState{});
    // Sent: the loading state stays until the server pushes the message.
    auto send = runChatDialogAction(
        [this, event] { return _messengerRepository->sendMessage(event.dialogId, event.text); });
    const ChatDialogActionOutcome outcome = co_await send;
    // After success the way out of loading is a broadcast for this dialog, which queues a reload.
    // A failure publishes the error with the unsent text and no reload, while a refusal reloads as
    // well.
    _settle(tag, outcome, QStringLiteral("the service did not send the message"), emitter, std::nullopt,
            false, event.text);
}

QCoro::Task<> SMSMessengerDialogChatBloc::_onSMSMessengerDialogChatCloseDialogEvent(
    SMSMessengerDialogChatCloseDialogEvent event, E emitter) {
    const QString tag = kSmsChatTag + "_onSMSMessengerDialogChatCloseDialogEvent";
    log.d(tag);
    emitter(SMSMessengerDialogChatLoadingState{});
    auto closing =
        runChatDialogAction([this, event] { return _messengerRepository->closeDialog(event.dialogId); });
    const ChatDialogActionOutcome outcome = co_await closing;
    // A failed close also reloads, which brings the conversation back after the loading and error
    // states.
    _settle(tag, outcome, QStringLiteral("the service did not close the dialog"), emitter,
            SMSMessengerDialogChatUpdateState{false}, true);
}

QCoro::Task<> SMSMessengerDialogChatBloc::_onSMSMessengerDialogChatLoadHistoryEvent(
    SMSMessengerDialogChatLoadHistoryEvent event, E emitter) {
    const QString tag = kSmsChatTag + "_onSMSMessengerDialogChatLoadHistoryEvent";
    log.d(tag);
    std::optional<Failure> failure;
    try {
        auto fetch = _messengerRepository->getOpenedDialogHistory(event.clientId, event.dialogId);
        std::optional<MessengerHistoryDialogChat> earlier = co_await fetch;
        if (emitter.isDone()) co_return;
        // The state is read after the await, not before, since a reload may have replaced it
        // meanwhile. The history is extended from the current state, and if that is no longer a
        // loaded one the answer is dropped.
        const auto* loaded = std::get_if<SMSMessengerDialogChatLoadedState>(&state());
        if (!loaded) co_return;
        // No earlier dialog: the empty id marks the end, and the history collected so far is kept.
        if (!earlier) {
            emitter(loaded->copyWith(QString()));
            co_return;
        }
        QList<MessengerHistoryDialogChat> history = loaded->history;
        // Taken before the move below empties earlier. It is the starting point of the next step:
        // with B in the history and A fetched, the history becomes B, A and the next request
        // starts from A.
        const QString earlierId = earlier->id;
        history.append(std::move(*earlier));
        emitter(loaded->copyWith(earlierId, std::move(history)));
        co_return;
    } catch (...) {
        failure = currentFailure();
    }
    // The reload publishes an empty history, so after a failure the steps begin again from the
    // open dialog.
    _fail(tag, failure->info, failure->error, emitter, true);
}

QCoro::Task<> SMSMessengerDialogChatBloc::_onSMSMessengerDialogChatTransferDialogEvent(
    SMSMessengerDialogChatTransferDialogEvent event, E emitter) {
    const QString tag = kSmsChatTag + "_onSMSMessengerDialogChatTransferDialogEvent";
    log.d(tag);
    emitter(SMSMessengerDialogChatLoadingState{});
    auto transfer = runChatDialogAction([this, event] {
        // Read inside the action because this handler has no catch of its own; a missing user is
        // then a failure of the action like one from the service.
        const User user = requireSmsChatUser(_userRepository);
        return _messengerRepository->transferDialog(event.dialogId, event.message, user.id,
                                                    event.toManagerId);
    });
    const ChatDialogActionOutcome outcome = co_await transfer;
    _settle(tag, outcome, QStringLiteral("the service did not transfer the dialog"), emitter,
            SMSMessengerDialogChatUpdateState{true}, true);
}

QCoro::Task<> SMSMessengerDialogChatBloc::_onSMSMessengerChatMessageWSSEvent(
    SMSMessengerChatMessageWSSEvent event, E) {
    log.d(kSmsChatTag + "_onSMSMessengerChatMessageWSSEvent " + event.chat.dialogId);
    // Checked again although the listener already did so, because _dialogId may have changed while
    // the event waited in the queue.
    if (!_dialogId || *_dialogId != event.chat.dialogId) co_return;
    std::optional<std::vector<MessengerDialog>> dialogs;
    // An empty list must become an absent one: a present but empty list would stop the load from
    // requesting the open dialogs.
    if (!event.dialogs.empty()) dialogs = std::move(event.dialogs);
    add(SMSMessengerDialogChatLoadEvent{std::nullopt, _dialogId, std::move(dialogs)});
}

}  // namespace softdesk
