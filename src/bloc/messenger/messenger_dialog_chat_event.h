#pragma once

#include "models/messenger/messenger_dialog.h"

#include <QString>

#include <optional>

namespace softdesk {

struct MessengerDialogChatLoadEvent {
    bool isLoading = false;          // show the loading state first
    bool isSearchInMiniCrm = false;  // look the client up in the mini CRM
    std::optional<QString> phone;    // the number to look up
};
// The client's closed dialog before `dialogId`.
struct MessengerDialogChatLoadHistoryEvent {
    QString clientId;
    QString dialogId;
};
struct MessengerDialogChatSendMessageEvent {
    QString text;
};
struct MessengerDialogChatCloseDialogEvent {};
struct MessengerDialogChatTransferDialogEvent {
    QString dialogId;
    QString toManagerId;
    QString message;  // the note to the receiving manager
};
struct MessengerDialogChatRequestPhoneNumberEvent {
    QString text;  // the request in the chosen language
};
struct MessengerDialogChatCreateEntityInCRMEvent {
    MessengerDialog dialog;
    QString phone;
};
struct MessengerDialogChatRequestContactDetailsEvent {};

}  // namespace softdesk
