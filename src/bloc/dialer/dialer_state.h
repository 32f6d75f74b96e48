#pragma once

#include <QString>

namespace softdesk {

// The number typed on the dial pad; every dial pad of the shell shows it.
struct DialerState {
    QString number;

    bool operator==(const DialerState&) const = default;
};

}  // namespace softdesk
