#include "models/messenger/messenger_dialog_chat.h"

#include <tuple>

namespace softdesk {

bool MessengerDialogChat::operator==(const MessengerDialogChat& o) const {
    return std::tie(dialogId, messages, client, clientId, fio, phone, showHistoryButton, needIntroduce) ==
           std::tie(o.dialogId, o.messages, o.client, o.clientId, o.fio, o.phone, o.showHistoryButton,
                    o.needIntroduce);
}

MessengerDialogChat MessengerDialogChat::copyWith(std::optional<long long> newContactId) const {
    MessengerDialogChat copy = *this;
    if (newContactId) copy.contactId = newContactId;
    return copy;
}

MessengerDialogChat MessengerDialogChat::fromJson(const Json& j) {
    constexpr const char* r = "MessengerDialogChat";
    MessengerDialogChat c;
    c.dialogId = json::requireString(j, r, "dialog_id");
    c.messages = messengerMessagesFromJson(j, r);
    // As the server sent them: they go back to it (the CRM, a new client);
    // the pages bound and clean them where they show them.
    c.client = json::requireString(j, r, "client");
    c.clientId = json::requireString(j, r, "clientId");
    c.fio = json::requireString(j, r, "fio");
    c.phone = json::requireString(j, r, "phone");
    c.smsNumber = json::optionalString(j, r, "smsNumber").value_or(QString());
    c.showHistoryButton = json::requireBool(j, r, "showHistoryButton");
    c.contactId = json::optionalInt(j, r, "contactId");
    c.needIntroduce = json::requireBool(j, r, "needIntroduce");
    return c;
}

}  // namespace softdesk
