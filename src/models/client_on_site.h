#pragma once

#include "base/json_helpers.h"
#include "services/helpers/outside_text.h"
#include "services/helpers/transformer_helper.h"

#include <QString>

#include <optional>

namespace softdesk {

// A visitor of the customer's web site who is on line now.
struct ClientOnSite {
    QString name;
    QString userfield;
    QString currentPage;
    QString clientId;
    long long sessionDuration = 0;
    std::optional<long long> vxmrContactId;

    bool operator==(const ClientOnSite&) const = default;

    // Throws ModelError for a missing or mistyped member, or a "calldate"
    // that is not a text of whole Unix seconds.
    static ClientOnSite fromJson(const Json& j);

    // Display helpers of the services layer; their callers (views) link it.
    // The name (bounded, without bidi controls), else the formatted number.
    QString getClientTitle() const {
        return name.isEmpty() ? TransformerHelper::prettyDirectionTransformer(userfield)
                              : OutsideText::shown(name, OutsideText::kMaxNameLength);
    }
    QString getDuration() const { return TransformerHelper::prettyDurationTransformer(sessionDuration); }
    QString getClearedPhoneNumber() const { return TransformerHelper::clearedPhoneNumber(userfield); }
};

}  // namespace softdesk
