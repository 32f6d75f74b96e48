#pragma once

#include <QString>

namespace softdesk {

// Each carries the chosen option's text or the box's new flag.
struct PowerDialerSettingsUpdateTimeoutBetweenCallsEvent {
    QString timeoutBetweenCalls;
};
struct PowerDialerSettingsUpdateDialingDurationEvent {
    QString dialingDuration;
};
struct PowerDialerSettingsUpdateIsPriorityEvent {
    bool isPriority = false;
};

}  // namespace softdesk
