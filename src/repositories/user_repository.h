#pragma once

#include "data_providers/api_data_providers/tbx_api_data_provider.h"
#include "models/user/user.h"

#include <QCoroTask>

#include <memory>
#include <optional>

namespace softdesk {

class UserDataProvider;

// The controllers' way to the signed-in user, and the user's presence report
// to the TBX call distribution.
class UserRepository {
public:
    UserRepository(UserDataProvider* userDataProvider, std::unique_ptr<TBXAPIDataProvider> tbxDataProvider);

    std::optional<User> getUser();
    // Completes as soon as the write is started.
    QCoro::Task<> setUser(User user);
    // False while the stored user is not in the local file (a full disk):
    // the next start would not know it.
    bool isSavedLocally();
    // Reports the stored user's presence without waiting for the answer;
    // throws when no user is stored. A failed report is only logged.
    void sendTbxSipStatus();

private:
    UserDataProvider* _userDataProvider;
    std::shared_ptr<TBXAPIDataProvider> _tbx;
};

}  // namespace softdesk
