#pragma once

// What the chat pages hand their conversation component: the two sides of a
// conversation and its messages, built from the messenger records.

#include "models/messenger/messenger_dialog.h"
#include "models/messenger/messenger_dialog_chat_message.h"
#include "models/messenger/messenger_history_dialog_chat.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>
#include <vector>

namespace softdesk {

struct CoreMessengerDialog;

// One side of a conversation. States hold them by pointer and compare the
// pointers: every load makes new ones, so a fresh load is always published.
struct ChatUser {
    QString id;
    QString firstName;
};
using ChatUserPtr = std::shared_ptr<const ChatUser>;

inline ChatUserPtr makeChatUser(QString id, QString firstName) {
    return std::make_shared<const ChatUser>(ChatUser{std::move(id), std::move(firstName)});
}

struct ChatMessage {
    ChatUserPtr user;
    QDateTime createdAt;  // local time
    QString text;

    bool operator==(const ChatMessage&) const = default;
};

// The messages of the earlier dialogs (the oldest loaded first) and then of
// the open one, newest first as the conversation component takes them.
QList<ChatMessage> chatMessagesNewestFirst(const QList<MessengerDialogChatMessage>& openDialogMessages,
                                           const QList<MessengerHistoryDialogChat>& history,
                                           const ChatUserPtr& manager, const ChatUserPtr& client);

// The shell's broadcast dialogs as records. Throws ModelError for one that
// cannot be read.
std::vector<MessengerDialog> messengerDialogsOf(const std::vector<CoreMessengerDialog>& dialogs);

// Queued dialogs plus the open dialogs whose last message is the client's.
int messengerBadgeCount(int dialogsWithoutManager, const std::vector<MessengerDialog>& dialogs);

}  // namespace softdesk
