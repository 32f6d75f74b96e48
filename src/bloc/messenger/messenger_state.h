#pragma once

#include "models/messenger/messenger_dialog.h"

#include <QString>

#include <variant>
#include <vector>

namespace softdesk {

// The first state, and a load from any state but the loaded one.
struct MessengerLoadingState {
    bool operator==(const MessengerLoadingState&) const = default;
};

struct MessengerLoadedState {
    int dialogsWithoutManager = 0;         // the size of the queue
    std::vector<MessengerDialog> dialogs;  // the manager's open dialogs, as the repository returns them

    bool operator==(const MessengerLoadedState&) const = default;

    // A new queue size; the dialogs are kept.
    MessengerLoadedState copyWith(int newDialogsWithoutManager) const {
        return MessengerLoadedState{newDialogsWithoutManager, dialogs};
    }
};

// Any two are equal: an error right after another one is not shown again.
struct MessengerErrorState {
    QString message;

    bool operator==(const MessengerErrorState&) const { return true; }
};

// The account has no messenger id; the page leads to the integrations.
struct MessengerNoTarnIdState {
    long long projectId = 0;

    bool operator==(const MessengerNoTarnIdState&) const { return true; }
};

using MessengerState =
    std::variant<MessengerLoadingState, MessengerLoadedState, MessengerErrorState, MessengerNoTarnIdState>;

}  // namespace softdesk
