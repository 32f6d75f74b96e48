#include "models/power_dialer.h"

#include "services/helpers/transformer_helper.h"

namespace softdesk {

namespace {
constexpr const char* kRecord = "campaign row";
}

PowerDialer PowerDialer::fromJson(const Json& answer) {
    if (!answer.is_object()) throw ModelError("campaign row: the answer is not an object");
    const Json& row = json::requireObject(answer, kRecord, "campaignRow");
    PowerDialer p;
    p.id = json::optionalInt(row, kRecord, "id");
    p.phoneNumber = TransformerHelper::clearedPhoneNumber(json::optionalString(row, kRecord, "phone_number"));
    p.isLastNumber = json::requireBool(answer, kRecord, "isLastNumber");
    p.fio = json::optionalString(row, kRecord, "fio").value_or(QString());
    return p;
}

}  // namespace softdesk
