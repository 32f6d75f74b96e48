#pragma once

#include "models/crm_call_data.h"

#include <QString>

#include <variant>

namespace softdesk {

// The initial state, and the one of numbers of 5 characters or fewer.
struct ScoutInfoCRMEmptyState {
    bool operator==(const ScoutInfoCRMEmptyState&) const = default;
};

struct ScoutInfoCRMLoadingState {
    bool operator==(const ScoutInfoCRMLoadingState&) const = default;
};

struct ScoutInfoCRMLoadedState {
    QString number;
    CRMCallData crmCallData;
    bool fromWebhook = false;  // a looked-up card merged with pushed data

    bool operator==(const ScoutInfoCRMLoadedState&) const = default;
};

struct ScoutInfoCRMErrorState {
    QString message;
    bool showError = true;  // the message still has to be shown

    bool operator==(const ScoutInfoCRMErrorState&) const = default;
};

using ScoutInfoCRMState = std::variant<ScoutInfoCRMEmptyState, ScoutInfoCRMLoadingState,
                                       ScoutInfoCRMLoadedState, ScoutInfoCRMErrorState>;

}  // namespace softdesk
