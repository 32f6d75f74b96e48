/*
 * The three states the call history can be in, held in one variant: loading, loaded with both
 * lists and their user, or failed with a text. Their equality operators decide what counts as a
 * change for code that compares states.
 */
#pragma once

#include "models/call_history/missed_call.h"
#include "models/call_history/my_call.h"
#include "models/user/user.h"

#include <QString>

#include <optional>
#include <variant>
#include <vector>

namespace softdesk {

// Has no fields, so two loading states are always equal.
struct CallHistoryLoadingState {
    bool operator==(const CallHistoryLoadingState&) const = default;
};

// Equality covers both lists and the user, so a change in any one of them makes a different state.
struct CallHistoryLoadedState {
    std::vector<MyCall> myCallsList;
    std::vector<MissedCall> missedCallsList;
    User user;

    bool operator==(const CallHistoryLoadedState&) const = default;

    // An absent list keeps the current one.
    CallHistoryLoadedState copyWith(User newUser, std::optional<std::vector<MyCall>> myCalls = std::nullopt,
                                    std::optional<std::vector<MissedCall>> missedCalls = std::nullopt) const {
        // The list arguments are owned by this call and can be moved out; the members are copied
        // because the method is const and the current state must stay intact.
        return {myCalls ? std::move(*myCalls) : myCallsList,
                missedCalls ? std::move(*missedCalls) : missedCallsList, std::move(newUser)};
    }
};

// Any two are equal: a failure after another one is no new state.
struct CallHistoryErrorState {
    QString error;

    bool operator==(const CallHistoryErrorState&) const { return true; }
};

using CallHistoryState = std::variant<CallHistoryLoadingState, CallHistoryLoadedState, CallHistoryErrorState>;

}  // namespace softdesk
