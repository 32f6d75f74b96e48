/*
 * Reads and writes the CRM access record; both members are required, and the expiry stays a plain
 * text, not parsed here.
 */
#include "models/user/mini_crm_access.h"

namespace softdesk {

MiniCrmAccess MiniCrmAccess::fromJson(const Json& j) {
    MiniCrmAccess a;
    a.token = json::requireString(j, "MiniCrmAccess", "token");
    a.expired = json::requireString(j, "MiniCrmAccess", "expired");
    return a;
}

Json MiniCrmAccess::toJson() const {
    Json j = Json::object();
    j["expired"] = json::str(expired);
    j["token"] = json::str(token);
    return j;
}

}  // namespace softdesk
