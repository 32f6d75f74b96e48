/*
 * Reads a pushed chat message; unlike MessengerDialogChat, it keeps the client's name already
 * bounded and cleaned for display, not as the server sent it.
 */
#include "models/messenger/messenger_wss_dialog_chat.h"

#include "services/helpers/outside_text.h"

namespace softdesk {

MessengerWSSDialogChat MessengerWSSDialogChat::fromJson(const Json& j) {
    constexpr const char* r = "MessengerWSSDialogChat";
    MessengerWSSDialogChat chat;
    chat.dialogId = json::requireString(j, r, "dialog_id");
    chat.messages = messengerMessagesFromJson(j, r);
    chat.client = OutsideText::shown(json::requireString(j, r, "client"), OutsideText::kMaxNameLength);
    return chat;
}

}  // namespace softdesk
