/*
 * Reads one closed dialog from JSON; the shared message reader drops system messages, so the list
 * can be empty.
 */
#include "models/messenger/messenger_history_dialog_chat.h"

namespace softdesk {

MessengerHistoryDialogChat MessengerHistoryDialogChat::fromJson(const Json& j) {
    constexpr const char* r = "MessengerHistoryDialogChat";
    MessengerHistoryDialogChat h;
    h.id = json::requireString(j, r, "id");
    h.externalChatId = json::requireString(j, r, "external_chat_id");
    h.messages = messengerMessagesFromJson(j, r);
    return h;
}

}  // namespace softdesk
