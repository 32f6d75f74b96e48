#pragma once

#include "models/settings/settings.h"

#include <QString>

namespace softdesk {

// What the power-dialer settings page shows: the pause between calls and the
// ringing limit (seconds as decimal texts, as stored) and whether other
// incoming calls are rejected while the dialer runs.
struct PowerDialerSettingsState {
    QString timeoutBetweenCalls;
    QString dialingDuration;
    bool isPriority = false;

    static PowerDialerSettingsState fromSettings(const PowerDialerSettings& s) {
        return {s.timeoutBetweenCalls, s.dialingDuration, s.isPriority};
    }
    PowerDialerSettings section() const { return {timeoutBetweenCalls, dialingDuration, isPriority}; }

    bool operator==(const PowerDialerSettingsState&) const = default;
};

}  // namespace softdesk
