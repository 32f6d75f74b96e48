/*
 * Turns the service's answer into a row, lenient about the id, number and name, strict about the
 * nesting and the last-number flag.
 */
#include "models/power_dialer.h"

#include "services/helpers/transformer_helper.h"

namespace softdesk {

namespace {
constexpr const char* kCampaignRowRecord = "campaign row";
}

PowerDialer PowerDialer::fromJson(const Json& answer) {
    if (!answer.is_object()) throw ModelError("campaign row: the answer is not an object");
    const Json& row = json::requireObject(answer, kCampaignRowRecord, "campaignRow");
    PowerDialer p;
    p.id = json::optionalInt(row, kCampaignRowRecord, "id");
    p.phoneNumber =
        TransformerHelper::clearedPhoneNumber(json::optionalString(row, kCampaignRowRecord, "phone_number"));
    // The flag sits beside "campaignRow" in the answer, not inside it, so it is read from `answer`
    // and not `row`.
    p.isLastNumber = json::requireBool(answer, kCampaignRowRecord, "isLastNumber");
    p.fio = json::optionalString(row, kCampaignRowRecord, "fio").value_or(QString());
    return p;
}

}  // namespace softdesk
