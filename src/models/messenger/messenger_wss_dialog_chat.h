#pragma once

#include "models/messenger/messenger_dialog_chat_message.h"

#include <QList>
#include <QString>

namespace softdesk {

// The chat message carried by the server event "message_from_tarn".
struct MessengerWSSDialogChat {
    QString dialogId;
    QList<MessengerDialogChatMessage> messages;  // without system messages
    QString client;

    bool operator==(const MessengerWSSDialogChat&) const = default;

    // Throws ModelError for a missing or mistyped required member.
    static MessengerWSSDialogChat fromJson(const Json& j);
};

}  // namespace softdesk
