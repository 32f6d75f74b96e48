#pragma once

// The controller of one SMS conversation with one number: whether the
// project can send SMS, the manager's open SMS dialog with that number and
// the senders SMS may go from, starting a dialog with its first SMS,
// further messages, close, transfer, the earlier closed dialogs one by one,
// and a reload whenever the shell broadcasts a message of this dialog.

#include "bloc/base/abstract_events_bloc.h"
#include "bloc/sms_messenger_dialog_chat/sms_messenger_dialog_chat_event.h"
#include "bloc/sms_messenger_dialog_chat/sms_messenger_dialog_chat_state.h"

#include <QPointer>

#include <optional>

namespace softdesk {

struct ChatDialogActionOutcome;
class CoreBloc;
class MessengerAPIRepository;
class MiniCrmRepository;
class UserRepository;

class SMSMessengerDialogChatBloc : public AbstractEventsBloc<SMSMessengerDialogChatState> {
public:
    SMSMessengerDialogChatBloc(QString phone, UserRepository* userRepository,
                               MessengerAPIRepository* messengerRepository,
                               EventsRepository* eventsRepository, MiniCrmRepository* miniCrmRepository,
                               CoreBloc* coreBloc);
    ~SMSMessengerDialogChatBloc() override;

    // The dialog the page shows; absent until one was found or given.
    const std::optional<QString>& dialogId() const { return _dialogId; }

    void onInternetOnline() override;
    QCoro::Task<> close() override;

private:
    using E = Emitter<SMSMessengerDialogChatState>;

    QCoro::Task<> _onSMSMessengerDialogChatLoadEvent(SMSMessengerDialogChatLoadEvent event, E emitter);
    QCoro::Task<> _onSMSMessengerLoadOpenedDialogEvent(SMSMessengerDialogChatLoadOpenedDialogEvent event,
                                                       E emitter);
    QCoro::Task<> _onMessengerNoTarnIdEvent(SMSMessengerNoTarnIdEvent event, E emitter);
    QCoro::Task<> _onSMSMessengerInitiateDialogEvent(SMSMessengerInitiateDialogEvent event, E emitter);
    QCoro::Task<> _onSMSMessengerDialogChatSendMessageEvent(SMSMessengerDialogChatSendMessageEvent event,
                                                            E emitter);
    QCoro::Task<> _onSMSMessengerDialogChatCloseDialogEvent(SMSMessengerDialogChatCloseDialogEvent event,
                                                            E emitter);
    QCoro::Task<> _onSMSMessengerDialogChatLoadHistoryEvent(SMSMessengerDialogChatLoadHistoryEvent event,
                                                            E emitter);
    QCoro::Task<> _onSMSMessengerDialogChatTransferDialogEvent(
        SMSMessengerDialogChatTransferDialogEvent event, E emitter);
    QCoro::Task<> _onSMSMessengerChatMessageWSSEvent(SMSMessengerChatMessageWSSEvent event, E emitter);

    // The error state; with `reload` a reload of the current dialog after it.
    void _fail(const QString& tag, const ErrorInfo& failure, const TranslatableError& error, E& emitter,
               bool reload, std::optional<QString> unsentText = std::nullopt);
    // The end of a send, close or transfer: accepted, `done` is published;
    // refused (logged as `refusal`), the error state and a reload; failed,
    // the error state and a reload with `reloadAfterFailure`. The error
    // state keeps `unsentText`.
    void _settle(const QString& tag, const ChatDialogActionOutcome& outcome, const QString& refusal,
                 E& emitter, std::optional<SMSMessengerDialogChatState> done, bool reloadAfterFailure,
                 std::optional<QString> unsentText = std::nullopt);
    void _reload();
    void _unsubscribe();

    QString _phone;
    UserRepository* _userRepository;
    MessengerAPIRepository* _messengerRepository;
    MiniCrmRepository* _miniCrmRepository;
    QPointer<CoreBloc> _coreBloc;
    bool _isTarnActivated = false;
    std::optional<QString> _dialogId;
    int _subscription = 0;
};

}  // namespace softdesk
