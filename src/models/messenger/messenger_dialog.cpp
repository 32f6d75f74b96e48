#include "models/messenger/messenger_dialog.h"

#include "models/messenger/sms_messenger_integration.h"
#include "services/helpers/outside_text.h"
#include "services/helpers/transformer_helper.h"

namespace softdesk {

bool MessengerDialog::isChat() const { return integrationName == QLatin1String("chat"); }

bool MessengerDialog::isSmsMessengerDialog() const {
    return SMSMessengerIntegration::checkIntegrationIsSMSService(integrationName);
}

QString MessengerDialog::dialogName() const {
    if (isSmsMessengerDialog()) return TransformerHelper::prettyDirectionTransformer(phone);
    if (!fio.isEmpty()) return fio;
    if (isChat() && userName == QLatin1String("Unknown User")) return QStringLiteral("Vexmoor Chat");
    return userName;
}

MessengerDialog MessengerDialog::fromJson(const Json& j) {
    constexpr const char* r = "MessengerDialog";
    MessengerDialog d;
    d.id = json::requireString(j, r, "id");
    d.externalChatId = json::requireString(j, r, "external_chat_id");
    // Names and texts are shown as read here: bounded, without bidi controls.
    d.userName = OutsideText::shown(json::requireString(j, r, "userName"), OutsideText::kMaxNameLength);
    d.integrationName = json::requireString(j, r, "integrationName");
    d.googleClientId = json::requireString(j, r, "googleClientId");
    d.fio = OutsideText::shown(json::requireString(j, r, "fio"), OutsideText::kMaxNameLength);
    d.phone = OutsideText::shown(json::requireString(j, r, "phone"), OutsideText::kMaxNumberLength);
    const QString last = OutsideText::shown(json::optionalString(j, r, "lastMessage").value_or(QString()),
                                            OutsideText::kMaxMessageLength);
    d.lastMessage = last.isEmpty() ? QStringLiteral("This is not text message") : last;
    d.direction = messengerDirectionFromJson(j, "direction");
    return d;
}

}  // namespace softdesk
