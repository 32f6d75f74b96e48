#pragma once

#include "models/settings/settings.h"

#include <QString>

namespace softdesk {

// What the call-history page shows: how far back and how many calls the
// history fetches (decimal texts, as stored).
struct CallHistorySettingsState {
    QString periodInDays;
    QString callsLimit;

    static CallHistorySettingsState fromSettings(const CallHistorySettings& s) {
        return {s.periodInDays, s.callsLimit};
    }
    CallHistorySettings section() const { return {periodInDays, callsLimit}; }

    bool operator==(const CallHistorySettingsState&) const = default;
};

}  // namespace softdesk
