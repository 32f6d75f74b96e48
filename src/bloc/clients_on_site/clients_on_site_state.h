/*
 * Holds the page's three exclusive states in one variant, whose default is loading. Equality by
 * value lets the view tell a repeated failure from a new one.
 */
#pragma once

#include "models/client_on_site.h"
#include "models/user/user.h"

#include <QString>

#include <variant>
#include <vector>

namespace softdesk {

struct ClientsOnSiteLoadingState {
    bool operator==(const ClientsOnSiteLoadingState&) const = default;
};

struct ClientsOnSiteLoadedState {
    std::vector<ClientOnSite> clients;
    User user;

    bool operator==(const ClientsOnSiteLoadedState&) const = default;

    // Both fields are replaced, so nothing of the old state is carried over.
    ClientsOnSiteLoadedState copyWith(std::vector<ClientOnSite> newClients, User newUser) const {
        return {std::move(newClients), std::move(newUser)};
    }
};

struct ClientsOnSiteErrorState {
    QString message;

    bool operator==(const ClientsOnSiteErrorState&) const = default;
};

using ClientsOnSiteState =
    std::variant<ClientsOnSiteLoadingState, ClientsOnSiteLoadedState, ClientsOnSiteErrorState>;

}  // namespace softdesk
