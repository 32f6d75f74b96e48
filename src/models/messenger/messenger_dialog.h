#pragma once

#include "models/messenger/messenger_dialog_chat_message.h"

#include <QString>

namespace softdesk {

// One dialog of the manager's list of open dialogs.
struct MessengerDialog {
    QString id;
    QString externalChatId;
    QString userName;
    QString integrationName;
    QString googleClientId;
    QString fio;
    QString phone;
    QString lastMessage;
    MessengerDialogChatMessageDirection direction = MessengerDialogChatMessageDirection::fromClient;

    bool operator==(const MessengerDialog&) const = default;

    // The web site's own chat channel.
    bool isChat() const;
    // Carried by one of the integrations that send SMS (exact name).
    bool isSmsMessengerDialog() const;
    // The client's name as the server gave it: the known full name, else
    // "Vexmoor Chat" for an unknown web-chat visitor, else the client's name
    // in the channel.
    QString clientName() const;
    // The name shown for the dialog: an SMS dialog's formatted phone, else
    // the client's name, bounded and without bidi controls.
    QString dialogName() const;

    // Throws ModelError for a missing or mistyped required member.
    static MessengerDialog fromJson(const Json& j);
};

}  // namespace softdesk
