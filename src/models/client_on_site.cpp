#include "models/client_on_site.h"

#include "services/helpers/outside_text.h"

#include <QDateTime>

namespace softdesk {

ClientOnSite ClientOnSite::fromJson(const Json& j) {
    constexpr const char* r = "ClientOnSite";
    ClientOnSite c;
    if (auto fio = json::optionalString(j, r, "fio")) {
        c.name = *fio;
    } else {
        c.name = json::optionalString(j, r, "fullName").value_or(QString());
    }
    // The visitor's own texts, as the list shows them: bounded, without bidi controls.
    c.name = OutsideText::shown(c.name, OutsideText::kMaxNameLength);
    c.userfield = json::requireString(j, r, "userfield");
    c.currentPage =
        OutsideText::shown(json::requireString(j, r, "current_page"), OutsideText::kMaxLinkLength);
    c.clientId = json::requireString(j, r, "client_id");
    c.sessionDuration = json::requireInt(j, r, "session_duration");
    c.vxmrContactId = json::optionalInt(j, r, "vxmrContactId");
    json::requireString(j, r, "pages");
    bool ok = false;
    const long long calldate = json::requireString(j, r, "calldate").toLongLong(&ok);
    if (!ok || !QDateTime::fromSecsSinceEpoch(calldate).isValid())
        json::fail(r, "calldate", "is not whole Unix seconds");
    return c;
}

}  // namespace softdesk
