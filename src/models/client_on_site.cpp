#include "models/client_on_site.h"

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
    // The visitor's own texts as sent: the name may become a client's, the
    // page is the link opened. The list bounds and cleans what it shows.
    c.userfield = json::requireString(j, r, "userfield");
    c.currentPage = json::requireString(j, r, "current_page");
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
