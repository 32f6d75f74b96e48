/*
 * Holds a run of clients with its paging position; copyWith swaps the clients but keeps page
 * numbers and total.
 */
#pragma once

#include "models/contact_book/client.h"

#include <vector>

namespace softdesk {

// One or more consecutive pages of mini-CRM clients.
struct ClientsData {
    long long currentPage = 1;
    long long nextPage = 1;
    std::vector<Client> clients;
    long long totalItems = 0;

    bool operator==(const ClientsData&) const = default;

    ClientsData copyWith(std::vector<Client> newClients) const {
        ClientsData out = *this;
        out.clients = std::move(newClients);
        return out;
    }
    // With the defaults, 1 and 1, there is no next page.
    bool hasNextPage() const { return currentPage < nextPage; }
};

}  // namespace softdesk
