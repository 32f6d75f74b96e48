/*
 * Builds a row from JSON and derives its duration text from billsec and its failure mark from
 * disposition.
 */
#include "models/call_history/my_call.h"

#include "services/helpers/transformer_helper.h"

namespace softdesk {

MyCall MyCall::fromJson(const Json& j) {
    constexpr const char* r = "MyCall";
    MyCall call;
    readCommon(call, j, r, "caller");
    call.billsec = json::optionalInt(j, r, "billsec").value_or(0);
    const std::optional<long long> contact = json::optionalInt(j, r, "vxmr_contact_id");
    // Zero means no contact, so an id that is present is never zero.
    if (contact && *contact != 0) call.vxmrContactId = contact;
    return call;
}

QString MyCall::getDuration() const { return TransformerHelper::prettyDurationTransformer(billsec); }

// The comparison is exact, so an empty disposition or "answered" in lower case counts as not
// successful.
bool MyCall::isNotSuccessFullCall() const {
    return disposition != QLatin1String("ANSWERED") && disposition != QLatin1String("PROPER") &&
           disposition != QLatin1String("REPEATED");
}

}  // namespace softdesk
