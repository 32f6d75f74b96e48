/*
 * Decides whether an integration name can carry SMS and reads integration records from JSON. The
 * check compares the name with the text of each enum value, so smsIntegrationName is the one place
 * where the spellings are kept.
 */
#include "models/messenger/sms_messenger_integration.h"

#include <array>

namespace softdesk {

namespace {
// A new enum value must be added here as well as in the switch below; otherwise its name is not
// recognized as an SMS service.
constexpr std::array kSmsIntegrations{
    IntegrationThatSupportSMSMessage::telnyx, IntegrationThatSupportSMSMessage::peoplefone,
    IntegrationThatSupportSMSMessage::didww, IntegrationThatSupportSMSMessage::turbosms};
}  // namespace

QString smsIntegrationName(IntegrationThatSupportSMSMessage integration) {
    switch (integration) {
    case IntegrationThatSupportSMSMessage::telnyx: return QStringLiteral("telnyx");
    case IntegrationThatSupportSMSMessage::peoplefone: return QStringLiteral("peoplefone");
    case IntegrationThatSupportSMSMessage::didww: return QStringLiteral("didww");
    case IntegrationThatSupportSMSMessage::turbosms: return QStringLiteral("turbosms");
    }
    // Reached only by a value outside the enum.
    return {};
}

QString toString(IntegrationThatSupportSMSMessage integration) {
    return QStringLiteral("IntegrationThatSupportSMSMessage.") + smsIntegrationName(integration);
}

bool SMSMessengerIntegration::checkIntegrationIsSMSService(const QString& name) {
    for (const IntegrationThatSupportSMSMessage integration : kSmsIntegrations)
        if (name == smsIntegrationName(integration)) return true;
    return false;
}

// The whole text must match; a longer message that merely contains the phrase gives false.
bool SMSMessengerIntegration::meansNoSmsIntegration(const QString& errorText) {
    static const QString text = QStringLiteral("No integration found");
    return errorText == text || errorText == QLatin1String("Exception: ") + text;
}

SMSMessengerIntegration SMSMessengerIntegration::fromJson(const Json& j) {
    constexpr const char* r = "SMSMessengerIntegration";
    SMSMessengerIntegration i;
    i.integrationName = json::requireString(j, r, "integrationName");
    i.botName = json::requireString(j, r, "botName");
    return i;
}

}  // namespace softdesk
