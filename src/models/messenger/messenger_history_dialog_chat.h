#pragma once

#include "models/messenger/messenger_dialog_chat_message.h"

#include <QList>
#include <QString>

namespace softdesk {

// An earlier closed dialog of the same client. Its `id` is also where the
// next, older closed dialog is asked from.
struct MessengerHistoryDialogChat {
    QString id;
    QString externalChatId;
    QList<MessengerDialogChatMessage> messages;  // without system messages

    bool operator==(const MessengerHistoryDialogChat&) const = default;

    // Throws ModelError for a missing or mistyped required member.
    static MessengerHistoryDialogChat fromJson(const Json& j);
};

}  // namespace softdesk
