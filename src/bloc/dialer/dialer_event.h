#pragma once

#include <QString>

namespace softdesk {

// The whole text of the dial pad's field after a change.
struct PhoneNumberChangedDialerEvent {
    QString number;

    bool operator==(const PhoneNumberChangedDialerEvent&) const = default;
};

}  // namespace softdesk
