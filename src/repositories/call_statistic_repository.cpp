/*
 * Sends the statistics request for the stored user, taking the SIP login and project id from the
 * record at the moment of the call and handing back the provider's answer unchanged.
 */
#include "repositories/call_statistic_repository.h"

#include "base/app_logs.h"
#include "data_providers/store_data_providers/user_data_provider.h"

#include <stdexcept>

namespace softdesk {

CallStatisticRepository::CallStatisticRepository(std::unique_ptr<CallStatisticDataProvider> dataProvider,
                                                 UserDataProvider* userDataProvider)
    : _dataProvider(std::move(dataProvider)), _userDataProvider(userDataProvider) {}

QCoro::Task<bool> CallStatisticRepository::setQVDCallStatisticRedis() {
    log.d("CallStatisticRepository:setQVDCallStatisticRedis");
    const std::optional<User> user = _userDataProvider->getUser();
    if (!user)
        throw std::runtime_error("CallStatisticRepository:setQVDCallStatisticRedis: no user is stored");
    // Both arguments are locals of the coroutine, so they stay alive until the request ends. The
    // project id travels as decimal text: 42 becomes "42".
    const QString sip = user->qvdSip;
    const QString projectId = QString::number(user->id);
    auto setQVDCallStatisticRedisTask = _dataProvider->setQVDCallStatisticRedis(sip, projectId);
    const bool answer = co_await std::move(setQVDCallStatisticRedisTask);
    co_return answer;
}

}  // namespace softdesk
