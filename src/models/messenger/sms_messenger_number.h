#pragma once

#include "base/json_helpers.h"

#include <QString>

namespace softdesk {

// A sender that SMS may be sent from.
struct SMSMessengerNumber {
    QString nAlias;       // the number, or for "turbosms" the sender name
    QString integration;  // the integration carrying it, sent as "transport"

    bool operator==(const SMSMessengerNumber&) const = default;

    // Throws ModelError for a missing or mistyped required member.
    static SMSMessengerNumber fromJson(const Json& j);
};

}  // namespace softdesk
