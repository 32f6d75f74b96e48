#pragma once

#include "models/call_history/call_abstract.h"

namespace softdesk {

// A row of the user's own calls list.
struct MyCall : CallAbstract {
    long long billsec = 0;

    bool operator==(const MyCall& other) const {
        return CallAbstract::operator==(other) && billsec == other.billsec;
    }

    // Throws ModelError for a member of the wrong type.
    static MyCall fromJson(const Json& j);

    QString getDuration() const;
    // Not answered, not a proper or repeated call: shown in red.
    bool isNotSuccessFullCall() const;
    // The server's own type (not the mapped one) is "internal".
    bool isInternal() const { return callType == QLatin1String("internal"); }
};

}  // namespace softdesk
