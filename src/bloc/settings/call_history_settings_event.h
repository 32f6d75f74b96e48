#pragma once

#include <QString>

namespace softdesk {

// Each carries the chosen option's text.
struct CallHistorySettingsUpdatePeriodInDaysEvent {
    QString periodInDays;
};
struct CallHistorySettingsUpdateCallsLimitEvent {
    QString callsLimit;
};

}  // namespace softdesk
