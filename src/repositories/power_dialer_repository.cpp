/*
 * Fetches the next dialer row for whoever is stored as the user at the time of the call, passing
 * the whole user record to the data provider.
 */
#include "repositories/power_dialer_repository.h"

#include "base/app_logs.h"
#include "data_providers/store_data_providers/user_data_provider.h"

#include <stdexcept>

namespace softdesk {

PowerDialerRepository::PowerDialerRepository(UserDataProvider* userDataProvider,
                                             std::unique_ptr<PowerDialerAPIDataProvider> dataProvider)
    : _userDataProvider(userDataProvider), _dataProvider(std::move(dataProvider)) {}

QCoro::Task<PowerDialer> PowerDialerRepository::getPowerDialerData() {
    log.d("PowerDialerRepository:getPowerDialerData");
    // A local of the coroutine, so the record stays alive while the request is awaited.
    const std::optional<User> user = _userDataProvider->getUser();
    if (!user) throw std::runtime_error("PowerDialerRepository:getPowerDialerData: no user is stored");
    auto task = _dataProvider->getPowerDialerData(*user);
    const PowerDialer row = co_await std::move(task);
    co_return row;
}

}  // namespace softdesk
