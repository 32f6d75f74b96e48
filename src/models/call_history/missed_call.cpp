/*
 * Builds a missed call from JSON, the common members first, then the scheme name and the contact
 * id.
 */
#include "models/call_history/missed_call.h"

namespace softdesk {

MissedCall MissedCall::fromJson(const Json& j) {
    constexpr const char* r = "MissedCall";
    MissedCall call;
    readCommon(call, j, r, "client");
    call.schemeName = textOf(j, "scheme_name");
    if (const std::optional<QString> contact = json::optionalString(j, r, "vxmr_contact_id")) {
        bool ok = false;
        const long long id = contact->toLongLong(&ok);
        // The whole text must convert, so "12a" leaves the id absent.
        if (ok && id != 0) call.vxmrContactId = id;
    }
    return call;
}

}  // namespace softdesk
