#pragma once

#include <QString>

namespace softdesk {

// Each carries the new value of one setting: the chosen option's text or the
// box's new flag.
struct ScoutSettingsUpdatePeriodInDaysEvent {
    QString periodInDays;
};
struct ScoutSettingsUpdateSessionsLimitEvent {
    QString sessionsLimit;
};
struct ScoutSettingsUpdateGeneralInfoLimitEvent {
    bool enabled = false;
};
struct ScoutSettingsUpdateAllSessionsForPeriodEvent {
    bool enabled = false;
};
struct ScoutSettingsUpdateTopPagesForPeriodEvent {
    bool enabled = false;
};

}  // namespace softdesk
