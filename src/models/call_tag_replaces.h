#pragma once

#include <QString>

namespace softdesk {

// The dialog an attended transfer replaces (RFC 3891 Replaces parameters).
struct CallTagReplaces {
    QString call_id;   // Call-ID of the replaced dialog
    QString from_tag;  // this side's tag in it
    QString to_tag;    // the other party's tag in it

    bool isComplete() const { return !call_id.isEmpty() && !from_tag.isEmpty() && !to_tag.isEmpty(); }
    bool operator==(const CallTagReplaces&) const = default;
};

}  // namespace softdesk
