#pragma once

#include "models/client_on_site.h"

#include <vector>

namespace softdesk {

// The list again (through the loading state).
struct ClientsOnSiteLoadEvent {};

// A fresh list that the cache's background refresh delivers.
struct ClientsOnSiteDeferredUpdateEvent {
    std::vector<ClientOnSite> clients;
};

}  // namespace softdesk
