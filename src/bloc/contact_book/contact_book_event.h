#pragma once

#include "models/contact_book/contact_book.h"

#include <QString>

#include <optional>
#include <vector>

namespace softdesk {

// Loads the book. A newer load supersedes a running one. With
// `currentClientsData` it fetches page `page` and appends it to those
// clients, reusing the given staff and department lists.
struct ContactBookLoadEvent {
    bool showLoading = false;
    int page = 1;
    std::optional<ClientsData> currentClientsData = std::nullopt;
    std::optional<std::vector<Department>> departmentsFromStore = std::nullopt;
    std::optional<std::vector<Employee>> employeesFromStore = std::nullopt;
};

// The search text of the three tabs.
struct ContactBookClientsSearchEvent {
    QString search;
};

struct ContactBookOnlineFilterEvent {
    bool onlyOnline = true;
};

struct ContactBookAddDepartmentFilterEvent {
    QString departmentId;
};

struct ContactBookRemoveDepartmentFilterEvent {
    QString departmentId;
};

// A fresh unsearched first page from the cache's background refresh.
struct ContactBookDeferredUpdateEvent {
    ContactBookPtr contactBook;
};

// Deletes a mini-CRM client, then loads the book again.
struct ContactBookMiniCrmRemoveContactEvent {
    long long id = 0;
};

// Accepted and ignored.
struct ContactBookSearchEvent {};

}  // namespace softdesk
