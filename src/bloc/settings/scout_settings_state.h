#pragma once

#include "models/settings/settings.h"

#include <QString>

namespace softdesk {

// What the Scout page shows: the look-up window and limit of the caller's
// web visits (decimal texts, as stored) and the site-sessions panel's blocks.
struct ScoutSettingsState {
    QString periodInDays;
    QString sessionsLimit;
    bool enabledGeneralInfo = true;
    bool enabledTopPagesForPeriod = true;
    bool enabledAllSessionsForPeriod = true;

    static ScoutSettingsState fromSettings(const ScoutSettings& s) {
        return {s.periodInDays, s.sessionsLimit, s.enabledGeneralInfo, s.enabledTopPagesForPeriod,
                s.enabledAllSessionsForPeriod};
    }

    ScoutSettings section() const {
        return {periodInDays, sessionsLimit, enabledGeneralInfo, enabledTopPagesForPeriod,
                enabledAllSessionsForPeriod};
    }

    bool operator==(const ScoutSettingsState&) const = default;
};

}  // namespace softdesk
