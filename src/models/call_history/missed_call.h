#pragma once

#include "models/call_history/call_abstract.h"

namespace softdesk {

// A row of the missed-calls report: the caller is its "client".
struct MissedCall : CallAbstract {
    QString schemeName;

    bool operator==(const MissedCall& other) const {
        return CallAbstract::operator==(other) && schemeName == other.schemeName;
    }

    // Throws ModelError for a member of the wrong type; the contact id comes
    // as a text here ("0" or letters give none).
    static MissedCall fromJson(const Json& j);
};

}  // namespace softdesk
