#pragma once

#include "models/scout_info.h"
#include "models/settings/settings.h"

#include <QString>

#include <variant>

namespace softdesk {

struct ScoutInfoQVDEmptyState {
    bool operator==(const ScoutInfoQVDEmptyState&) const = default;
};

struct ScoutInfoQVDLoadingState {
    bool operator==(const ScoutInfoQVDLoadingState&) const = default;
};

struct ScoutInfoQVDLoadedState {
    QString clientId;
    ScoutInfo scoutInfo;
    ScoutSettings scoutSettings;  // as read when the data arrived
    bool isLive = false;
    // Milliseconds since the epoch of a live reload (0 after a request):
    // every live reload is a state of its own.
    long long liveTimestamp = 0;

    bool operator==(const ScoutInfoQVDLoadedState&) const = default;
};

struct ScoutInfoQVDErrorState {
    QString message;
    bool showError = true;  // the message still has to be shown

    bool operator==(const ScoutInfoQVDErrorState&) const = default;
};

using ScoutInfoQVDState = std::variant<ScoutInfoQVDEmptyState, ScoutInfoQVDLoadingState,
                                       ScoutInfoQVDLoadedState, ScoutInfoQVDErrorState>;

}  // namespace softdesk
