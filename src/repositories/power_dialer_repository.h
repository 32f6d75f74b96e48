#pragma once

#include "data_providers/api_data_providers/power_dialer_api_data_provider.h"

#include <QCoroTask>

#include <memory>

namespace softdesk {

class UserDataProvider;

// The campaign rows of the signed-in employee.
class PowerDialerRepository {
public:
    PowerDialerRepository(UserDataProvider* userDataProvider,
                          std::unique_ptr<PowerDialerAPIDataProvider> dataProvider);

    // The next row. Throws when no user is stored (before any request) and
    // on a failed call.
    QCoro::Task<PowerDialer> getPowerDialerData();

private:
    UserDataProvider* _userDataProvider;
    std::unique_ptr<PowerDialerAPIDataProvider> _dataProvider;
};

}  // namespace softdesk
