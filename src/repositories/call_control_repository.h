#pragma once

#include "data_providers/api_data_providers/call_control_api_data_provider.h"

#include <memory>

namespace softdesk {

class UserDataProvider;

// The call-control repository of the registry. It offers no operation yet:
// it only keeps the signed-in user's store and its own server provider.
class CallControlRepository {
public:
    CallControlRepository(UserDataProvider* userDataProvider,
                          std::unique_ptr<CallControlAPIDataProvider> dataProvider);
    ~CallControlRepository();

private:
    UserDataProvider* _userDataProvider;
    std::unique_ptr<CallControlAPIDataProvider> _dataProvider;
};

}  // namespace softdesk
