#include "models/messenger/messenger_dialog.h"

#include "models/messenger/sms_messenger_integration.h"
#include "services/helpers/outside_text.h"
#include "services/helpers/transformer_helper.h"

namespace softdesk {

bool MessengerDialog::isChat() const { return integrationName == QLatin1String("chat"); }

bool MessengerDialog::isSmsMessengerDialog() const {
    return SMSMessengerIntegration::checkIntegrationIsSMSService(integrationName);
}

QString MessengerDialog::clientName() const {
    if (!fio.isEmpty()) return fio;
    if (isChat() && userName == QLatin1String("Unknown User")) return QStringLiteral("Vexmoor Chat");
    return userName;
}

QString MessengerDialog::dialogName() const {
    if (isSmsMessengerDialog())
        return TransformerHelper::prettyDirectionTransformer(
            OutsideText::shown(phone, OutsideText::kMaxNumberLength));
    return OutsideText::shown(clientName(), OutsideText::kMaxNameLength);
}

MessengerDialog MessengerDialog::fromJson(const Json& j) {
    constexpr const char* r = "MessengerDialog";
    MessengerDialog d;
    d.id = json::requireString(j, r, "id");
    d.externalChatId = json::requireString(j, r, "external_chat_id");
    // The client's name and number as the server sent them: they go back to
    // it (the CRM, a new client). What the list shows of them is bounded and
    // cleaned (`dialogName`), as is the last message, which only the list
    // shows.
    d.userName = json::requireString(j, r, "userName");
    d.integrationName = json::requireString(j, r, "integrationName");
    d.googleClientId = json::requireString(j, r, "googleClientId");
    d.fio = json::requireString(j, r, "fio");
    d.phone = json::requireString(j, r, "phone");
    const QString last = OutsideText::shown(json::optionalString(j, r, "lastMessage").value_or(QString()),
                                            OutsideText::kMaxMessageLength);
    d.lastMessage = last.isEmpty() ? QStringLiteral("This is not text message") : last;
    d.direction = messengerDirectionFromJson(j, "direction");
    return d;
}

}  // namespace softdesk
