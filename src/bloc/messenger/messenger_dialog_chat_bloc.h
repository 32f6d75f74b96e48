#pragma once

// The controller of one messenger chat: the open dialog with its messages,
// the client looked up in the mini CRM, the client's earlier closed dialogs
// one at a time, the manager's messages and requests, the client's data
// sent to the CRM, transfer and close, and a reload whenever the server
// pushes something for this dialog.

#include "bloc/base/abstract_events_bloc.h"
#include "bloc/messenger/messenger_dialog_chat_event.h"
#include "bloc/messenger/messenger_dialog_chat_state.h"

namespace softdesk {

struct ChatDialogActionOutcome;
class MessengerAPIRepository;
class ContactBookRepository;
class MiniCrmRepository;
class UserRepository;

class MessengerDialogChatBloc : public AbstractEventsBloc<MessengerDialogChatState> {
public:
    MessengerDialogChatBloc(QString dialogId, QString phone, UserRepository* userRepository,
                            MessengerAPIRepository* messengerRepository, EventsRepository* eventsRepository,
                            MiniCrmRepository* miniCrmRepository);

    const QString& dialogId() const { return _dialogId; }
    // The addresses whose hosts its data stands on (its error page waits
    // for them).
    QStringList addresses() const;

    // Looks the client up again whenever the clients change in the
    // application (a save, a removal), so a removed client is not offered
    // for editing any longer.
    void followClientsOf(ContactBookRepository* book);

    void onInternetOnline() override;
    void onChatMessage(MessengerWSSDialogChat chat) override;
    void onReceivedClientData(QString dialogId, std::optional<QString> phone) override;
    void onReceivedPhoneNumber(QString dialogId, QString phone) override;

private:
    using E = Emitter<MessengerDialogChatState>;

    QCoro::Task<> _onMessengerDialogChatLoadEvent(MessengerDialogChatLoadEvent event, E emitter);
    QCoro::Task<> _onMessengerDialogChatLoadHistoryEvent(MessengerDialogChatLoadHistoryEvent event,
                                                         E emitter);
    QCoro::Task<> _onMessengerDialogChatSendMessageEvent(MessengerDialogChatSendMessageEvent event,
                                                         E emitter);
    QCoro::Task<> _onMessengerDialogChatCloseDialogEvent(MessengerDialogChatCloseDialogEvent event,
                                                         E emitter);
    QCoro::Task<> _onMessengerDialogChatTransferDialogEvent(MessengerDialogChatTransferDialogEvent event,
                                                            E emitter);
    QCoro::Task<> _onMessengerDialogChatRequestPhoneNumberEvent(
        MessengerDialogChatRequestPhoneNumberEvent event, E emitter);
    QCoro::Task<> _onMessengerDialogChatCreateEntityInCRMEvent(
        MessengerDialogChatCreateEntityInCRMEvent event, E emitter);
    QCoro::Task<> _onMessengerDialogChatRequestContactDetailsEvent(
        MessengerDialogChatRequestContactDetailsEvent event, E emitter);

    // The error state, and with `reload` a plain reload after it.
    void _fail(const QString& tag, const ErrorInfo& failure, E& emitter, bool reload,
               std::optional<QString> unsentText = std::nullopt);
    // The end of a send, close or transfer: accepted, `done` is published;
    // refused, the error state and a reload; failed, the error state and a
    // reload with `reloadAfterFailure`. The error state keeps `unsentText`.
    void _settle(const QString& tag, const ChatDialogActionOutcome& outcome, E& emitter,
                 std::optional<MessengerDialogChatState> done, bool reloadAfterFailure,
                 std::optional<QString> unsentText = std::nullopt);

    QString _dialogId;
    QString _phone;
    // The client the CRM look-ups found last: a reload after a failed
    // action, or a look-up that finds nobody, still knows it.
    std::optional<Client> _clientMiniCrm;
    UserRepository* _userRepository;
    MessengerAPIRepository* _messengerRepository;
    MiniCrmRepository* _miniCrmRepository;
};

}  // namespace softdesk
