#pragma once

#include "base/json_helpers.h"

#include <QString>

namespace softdesk {

// The integrations that can carry SMS, matched by these exact names.
enum class IntegrationThatSupportSMSMessage { telnyx, peoplefone, didww, turbosms };

QString toString(IntegrationThatSupportSMSMessage integration);
// "telnyx", "peoplefone", "didww", "turbosms".
QString smsIntegrationName(IntegrationThatSupportSMSMessage integration);

// One active integration of the project.
struct SMSMessengerIntegration {
    QString integrationName;
    QString botName;  // for "turbosms" the alphanumeric sender name

    bool operator==(const SMSMessengerIntegration&) const = default;

    // The name is exactly one of IntegrationThatSupportSMSMessage's.
    static bool checkIntegrationIsSMSService(const QString& integrationName);
    // The integrations query's failure text that means the project cannot
    // send SMS: "No integration found", with or without "Exception: ".
    static bool meansNoSmsIntegration(const QString& errorText);

    // Throws ModelError for a missing or mistyped required member.
    static SMSMessengerIntegration fromJson(const Json& j);
};

}  // namespace softdesk
