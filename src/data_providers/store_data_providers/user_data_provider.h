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
    // Stores the user (readable at once) with whatever else is pending in
    // the store; false when it is not in the file (a full disk, say): then
    // the next start would not know it.
    bool setUser(const User& user);
    void clear();
    // Writes what is still pending; false while the user (or anything else
    // set last) is not in the file.
    bool isSaved();

    static constexpr const char* kKey = "_user";
};

}  // namespace softdesk
