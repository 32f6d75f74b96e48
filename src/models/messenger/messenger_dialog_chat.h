#pragma once

#include "models/messenger/messenger_dialog_chat_message.h"

#include <QList>
#include <QString>

#include <optional>

namespace softdesk {

// One opened dialog with its messages.
struct MessengerDialogChat {
    QString dialogId;
    QList<MessengerDialogChatMessage> messages;  // without system messages
    QString client;
    QString clientId;
    QString fio;
    QString phone;
    QString smsNumber;  // sender number of an SMS dialog; "" when not given
    bool showHistoryButton = false;
    std::optional<long long> contactId;  // the client in the mini CRM
    bool needIntroduce = false;

    // The sender number and the CRM id take no part in equality.
    bool operator==(const MessengerDialogChat& other) const;

    // A copy with `contactId` replaced when given.
    MessengerDialogChat copyWith(std::optional<long long> contactId = std::nullopt) const;

    // Throws ModelError for a missing or mistyped required member.
    static MessengerDialogChat fromJson(const Json& j);
};

}  // namespace softdesk
