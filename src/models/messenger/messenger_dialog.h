#pragma once

#include "base/json_helpers.h"

#include <QString>

namespace softdesk {

// Who wrote a message. The server sends 0 (number or text) for the manager;
// any other value, a missing one too, is the client.
enum class MessengerDialogChatMessageDirection { fromManager, fromClient };

QString toString(MessengerDialogChatMessageDirection direction);
MessengerDialogChatMessageDirection messengerDirectionFromJson(const Json& object, const char* key);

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

    // Throws ModelError for a missing or mistyped required member.
    static MessengerDialog fromJson(const Json& j);
};

}  // namespace softdesk
