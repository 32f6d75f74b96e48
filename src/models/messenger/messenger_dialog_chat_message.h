#pragma once

#include "base/json_helpers.h"

#include <QList>
#include <QString>

class QDateTime;

namespace softdesk {

// Who wrote a message. The server sends 0 (number or text) for the manager;
// any other value, a missing one too, is the client.
enum class MessengerDialogChatMessageDirection { fromManager, fromClient };

QString toString(MessengerDialogChatMessageDirection direction);
MessengerDialogChatMessageDirection messengerDirectionFromJson(const Json& object, const char* key);

// When a message was written, as the messenger service stamps it.
struct MessengerDialogChatMessageTimestamp {
    QString date;  // ISO-8601 date and time, UTC unless it names its own offset
    long long timezoneType = 0;
    QString timezone;

    bool operator==(const MessengerDialogChatMessageTimestamp&) const = default;

    // The moment of `date` read as UTC (or at the offset the text itself
    // names), in local time with the offset in force at that moment, so a
    // winter message keeps its winter offset in summer. Invalid when `date`
    // is no date and time.
    QDateTime localDateTime() const;

    // Throws ModelError for a missing or mistyped required member.
    static MessengerDialogChatMessageTimestamp fromJson(const Json& j);
};

// One message of a dialog.
struct MessengerDialogChatMessage {
    QString id;
    QString text;
    bool system = false;
    MessengerDialogChatMessageTimestamp timestamp;
    MessengerDialogChatMessageDirection direction = MessengerDialogChatMessageDirection::fromClient;

    bool operator==(const MessengerDialogChatMessage&) const = default;

    bool isFromManager() const { return direction == MessengerDialogChatMessageDirection::fromManager; }

    // Throws ModelError for a missing or mistyped required member.
    static MessengerDialogChatMessage fromJson(const Json& j);
};

// The list `key` of `j` (required), each element an object, without the
// service's system messages, in the server's order. Throws ModelError.
QList<MessengerDialogChatMessage> messengerMessagesFromJson(const Json& j, const char* record,
                                                            const char* key = "messages");

}  // namespace softdesk
