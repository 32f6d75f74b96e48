#include "models/messenger/messenger_wss_dialog_chat.h"

namespace softdesk {

MessengerWSSDialogChat MessengerWSSDialogChat::fromJson(const Json& j) {
    constexpr const char* r = "MessengerWSSDialogChat";
    MessengerWSSDialogChat chat;
    chat.dialogId = json::requireString(j, r, "dialog_id");
    chat.messages = messengerMessagesFromJson(j, r);
    chat.client = json::requireString(j, r, "client");
    return chat;
}

}  // namespace softdesk
