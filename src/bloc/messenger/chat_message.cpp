/*
 * Converts messenger records into what the chat pages display and counts the dialogs for the
 * badge, keeping no state between calls.
 */
#include "bloc/messenger/chat_message.h"

#include "bloc/core/core_event.h"

namespace softdesk {

QList<ChatMessage> chatMessagesNewestFirst(const QList<MessengerDialogChatMessage>& openDialogMessages,
                                           const QList<MessengerHistoryDialogChat>& history,
                                           const ChatUserPtr& manager, const ChatUserPtr& client) {
    QList<MessengerDialogChatMessage> gathered = openDialogMessages;
    // Each history entry goes in front, so history must run from the latest dialog to the
    // earliest. For history A, B and open dialog O the list grows from O to A O to B A O, and the
    // reverse walk below then starts at O's last message.
    for (const MessengerHistoryDialogChat& earlier : history)
        gathered = earlier.messages + gathered;
    QList<ChatMessage> out;
    out.reserve(gathered.size());
    for (auto it = gathered.crbegin(); it != gathered.crend(); ++it)
        out.append(
            ChatMessage{it->isFromManager() ? manager : client, it->timestamp.localDateTime(), it->text});
    return out;
}

std::vector<MessengerDialog> messengerDialogsOf(const std::vector<CoreMessengerDialog>& dialogs) {
    std::vector<MessengerDialog> out;
    out.reserve(dialogs.size());
    for (const CoreMessengerDialog& d : dialogs)
        out.push_back(MessengerDialog::fromJson(d.record));
    return out;
}

int messengerBadgeCount(int dialogsWithoutManager, const std::vector<MessengerDialog>& dialogs) {
    int count = dialogsWithoutManager;
    // With 2 queued dialogs and 3 open ones, one of them last written by the client, the result is
    // 3.
    for (const MessengerDialog& d : dialogs)
        if (d.direction == MessengerDialogChatMessageDirection::fromClient) ++count;
    return count;
}

}  // namespace softdesk
