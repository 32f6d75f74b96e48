#pragma once

#include "data_providers/store_data_providers/store_data_provider.h"
#include "models/user/user.h"

#include <optional>

namespace softdesk {

// The signed-in user under "_user".
class UserDataProvider : public StoreDataProvider {
public:
    using StoreDataProvider::StoreDataProvider;

    // Absent when none is stored or the record cannot be read.
    std::optional<User> getUser();
    // Starts the write; the user is readable at once.
    void setUser(const User& user);
    void clear();

    static constexpr const char* kKey = "_user";
};

}  // namespace softdesk
