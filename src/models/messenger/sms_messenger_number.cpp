/*
 * Reads one SMS sender from JSON; both members are required, and the integration name is not
 * checked here.
 */
#include "models/messenger/sms_messenger_number.h"

namespace softdesk {

SMSMessengerNumber SMSMessengerNumber::fromJson(const Json& j) {
    constexpr const char* r = "SMSMessengerNumber";
    SMSMessengerNumber n;
    n.nAlias = json::requireString(j, r, "n_alias");
    n.integration = json::requireString(j, r, "integration");
    return n;
}

}  // namespace softdesk
