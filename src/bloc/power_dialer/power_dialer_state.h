#pragma once

#include "models/power_dialer.h"

#include <optional>
#include <variant>

namespace softdesk {

// A row is being fetched.
struct PowerDialerLoadingState {
    bool operator==(const PowerDialerLoadingState&) const = default;
};

// The fields PowerDialerLoadedState::copyWith may replace; an unset field
// keeps its value.
struct PowerDialerLoadedChanges {
    std::optional<bool> isPaused = std::nullopt;
    std::optional<bool> isTimer = std::nullopt;
    std::optional<int> timeToCall = std::nullopt;
    std::optional<bool> isStarted = std::nullopt;
    std::optional<bool> campaignsHasNumbersForPowerDialer = std::nullopt;
    std::optional<bool> hasAccessToPowerDialer = std::nullopt;
    std::optional<PowerDialer> powerDialerData = std::nullopt;
    std::optional<QString> lastCallFailure = std::nullopt;
};

struct PowerDialerLoadedState {
    bool isPaused = false;
    bool isTimer = false;
    // Seconds left in the countdown; a pause keeps the last value.
    int timeToCall = 0;
    bool isStarted = false;
    bool campaignsHasNumbersForPowerDialer = false;
    bool hasAccessToPowerDialer = false;
    // The row fetched last; it takes no part in equality, so a new row alone
    // is never published.
    std::optional<PowerDialer> powerDialerData;
    // Why the last row's call failed ("Busy", "Not found", ...); empty when
    // it ended as calls do, and cleared by the next row.
    QString lastCallFailure;

    bool operator==(const PowerDialerLoadedState& o) const {
        return isPaused == o.isPaused && isTimer == o.isTimer && timeToCall == o.timeToCall &&
               isStarted == o.isStarted &&
               campaignsHasNumbersForPowerDialer == o.campaignsHasNumbersForPowerDialer &&
               hasAccessToPowerDialer == o.hasAccessToPowerDialer && lastCallFailure == o.lastCallFailure;
    }

    PowerDialerLoadedState copyWith(const PowerDialerLoadedChanges& c) const {
        PowerDialerLoadedState s = *this;
        if (c.isPaused) s.isPaused = *c.isPaused;
        if (c.isTimer) s.isTimer = *c.isTimer;
        if (c.timeToCall) s.timeToCall = *c.timeToCall;
        if (c.isStarted) s.isStarted = *c.isStarted;
        if (c.campaignsHasNumbersForPowerDialer)
            s.campaignsHasNumbersForPowerDialer = *c.campaignsHasNumbersForPowerDialer;
        if (c.hasAccessToPowerDialer) s.hasAccessToPowerDialer = *c.hasAccessToPowerDialer;
        if (c.powerDialerData) s.powerDialerData = *c.powerDialerData;
        if (c.lastCallFailure) s.lastCallFailure = *c.lastCallFailure;
        return s;
    }
};

// The last start or change failed.
struct PowerDialerErrorState {
    bool operator==(const PowerDialerErrorState&) const = default;
};

using PowerDialerState = std::variant<PowerDialerLoadedState, PowerDialerLoadingState, PowerDialerErrorState>;

}  // namespace softdesk
