#pragma once

#include "data_providers/api_data_providers/call_statistic_data_provider.h"

#include <QCoroTask>

#include <memory>

namespace softdesk {

class UserDataProvider;

// The call-statistics report of the signed-in SIP login.
class CallStatisticRepository {
public:
    CallStatisticRepository(std::unique_ptr<CallStatisticDataProvider> dataProvider,
                            UserDataProvider* userDataProvider);

    // Throws when no user is stored (before any request) and on a failed call.
    QCoro::Task<bool> setQVDCallStatisticRedis();

private:
    std::unique_ptr<CallStatisticDataProvider> _dataProvider;
    UserDataProvider* _userDataProvider;
};

}  // namespace softdesk
