#pragma once

#include "models/messenger/messenger_dialog.h"
#include "models/messenger/messenger_wss_dialog_chat.h"
#include "models/messenger/sms_messenger_integration.h"

#include <QString>

#include <optional>
#include <vector>

namespace softdesk {

// Is SMS possible for the project, then the conversation.
struct SMSMessengerDialogChatLoadEvent {
    std::optional<QString> phone;
    std::optional<QString> dialogId;
    std::optional<std::vector<MessengerDialog>> dialogs;
};
// Finds the dialog (by `dialogId`, else by the number) and loads it with the senders.
struct SMSMessengerDialogChatLoadOpenedDialogEvent {
    std::optional<QString> phone = std::nullopt;
    std::optional<QString> senderNumber = std::nullopt;  // the sender of a dialog just started
    std::optional<QString> dialogId = std::nullopt;
    std::optional<SMSMessengerIntegration> integration = std::nullopt;  // the active "turbosms" integration
    std::optional<std::vector<MessengerDialog>> dialogs = std::nullopt;
    // The id the service gave a dialog just started, and its sender's
    // integration: the dialog is taken by this id when no dialog of the list
    // matches the number.
    std::optional<QString> startedDialogId = std::nullopt;
    std::optional<QString> startedTransport = std::nullopt;
};
struct SMSMessengerNoTarnIdEvent {
    long long projectId = 0;
};
// The first SMS of a new dialog.
struct SMSMessengerInitiateDialogEvent {
    QString from;
    QString to;
    QString text;
    QString transport;
};
struct SMSMessengerDialogChatSendMessageEvent {
    QString text;
    QString dialogId;
};
struct SMSMessengerDialogChatCloseDialogEvent {
    QString dialogId;
};
struct SMSMessengerDialogChatLoadHistoryEvent {
    QString clientId;
    QString dialogId;
};
struct SMSMessengerDialogChatTransferDialogEvent {
    QString dialogId;
    QString toManagerId;
    QString message;
};
// A message the shell broadcast.
struct SMSMessengerChatMessageWSSEvent {
    std::vector<MessengerDialog> dialogs;
    MessengerWSSDialogChat chat;
};

}  // namespace softdesk
