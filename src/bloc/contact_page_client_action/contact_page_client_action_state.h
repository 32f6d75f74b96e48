#pragma once

#include "models/contact_book/client.h"

#include <QString>

#include <variant>

namespace softdesk {

struct ContactPageClientActionLoadingState {
    bool operator==(const ContactPageClientActionLoadingState&) const = default;
};

struct ContactPageClientActionLoadedState {
    bool crmIntegrationExists = false;
    bool isDisabledSaveBtn = false;
    // The client had its 5 phones already when a number was to be added.
    bool isSnackBarAlert = false;
    Client client;
    // Counts the loads: a new value is a client read (or taken) again, whose
    // directions replace the page's rows; edits keep it.
    int load = 0;

    bool operator==(const ContactPageClientActionLoadedState& other) const {
        return crmIntegrationExists == other.crmIntegrationExists && client == other.client &&
               isDisabledSaveBtn == other.isDisabledSaveBtn && load == other.load;
    }

    ContactPageClientActionLoadedState copyWith(Client newClient,
                                                std::optional<bool> disabled = std::nullopt) const {
        ContactPageClientActionLoadedState out = *this;
        out.client = std::move(newClient);
        if (disabled) out.isDisabledSaveBtn = *disabled;
        return out;
    }
};

// The client as the service returned it after a save.
struct ContactPageClientActionSavedState {
    Client client;

    bool operator==(const ContactPageClientActionSavedState&) const = default;
};

struct ContactPageClientActionErrorState {
    QString message;
    bool showError = true;

    bool operator==(const ContactPageClientActionErrorState&) const = default;
};

using ContactPageClientActionState =
    std::variant<ContactPageClientActionLoadingState, ContactPageClientActionLoadedState,
                 ContactPageClientActionSavedState, ContactPageClientActionErrorState>;

}  // namespace softdesk
