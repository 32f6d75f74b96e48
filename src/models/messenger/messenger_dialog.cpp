#include "models/messenger/messenger_dialog.h"

namespace softdesk {

QString toString(MessengerDialogChatMessageDirection direction) {
    return direction == MessengerDialogChatMessageDirection::fromManager
               ? QStringLiteral("MessengerDialogChatMessageDirection.fromManager")
               : QStringLiteral("MessengerDialogChatMessageDirection.fromClient");
}

MessengerDialogChatMessageDirection messengerDirectionFromJson(const Json& object, const char* key) {
    std::string text = "null";
    if (object.is_object()) {
        const auto it = object.find(key);
        if (it != object.end()) text = it->is_string() ? it->get<std::string>() : it->dump();
    }
    return text == "0" ? MessengerDialogChatMessageDirection::fromManager
                       : MessengerDialogChatMessageDirection::fromClient;
}

MessengerDialog MessengerDialog::fromJson(const Json& j) {
    constexpr const char* r = "MessengerDialog";
    MessengerDialog d;
    d.id = json::requireString(j, r, "id");
    d.externalChatId = json::requireString(j, r, "external_chat_id");
    d.userName = json::requireString(j, r, "userName");
    d.integrationName = json::requireString(j, r, "integrationName");
    d.googleClientId = json::requireString(j, r, "googleClientId");
    d.fio = json::requireString(j, r, "fio");
    d.phone = json::requireString(j, r, "phone");
    const QString last = json::optionalString(j, r, "lastMessage").value_or(QString());
    d.lastMessage = last.isEmpty() ? QStringLiteral("This is not text message") : last;
    d.direction = messengerDirectionFromJson(j, "direction");
    return d;
}

}  // namespace softdesk
