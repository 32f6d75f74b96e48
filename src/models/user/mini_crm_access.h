#pragma once

#include "base/json_helpers.h"

#include <QString>

namespace softdesk {

// Access to the service's small CRM; renewed by the CRM repository.
struct MiniCrmAccess {
    QString token;
    QString expired;

    bool operator==(const MiniCrmAccess&) const = default;

    static MiniCrmAccess fromJson(const Json& j);
    Json toJson() const;
};

}  // namespace softdesk
