#include "repositories/messenger_api_repository.h"

#include "base/app_logs.h"
#include "data_providers/store_data_providers/user_data_provider.h"

#include <stdexcept>

namespace softdesk {

MessengerAPIRepository::MessengerAPIRepository(std::unique_ptr<MessengerAPIDataProvider> dataProvider,
                                               UserDataProvider* userDataProvider)
    : _dataProvider(std::move(dataProvider)), _userDataProvider(userDataProvider) {}

QString MessengerAPIRepository::_getTarnId() const {
    log.d("MessengerAPIRepository:_getTarnId");
    const std::optional<User> user = _userDataProvider->getUser();
    if (!user) throw std::runtime_error("MessengerAPIRepository: no user is stored");
    if (!user->tarnId || user->tarnId->isEmpty())
        throw std::runtime_error("MessengerAPIRepository: the user has no messenger id");
    return *user->tarnId;
}

QCoro::Task<std::vector<MessengerDialog>> MessengerAPIRepository::getOpenedDialogsByManager() {
    log.d("MessengerAPIRepository:getOpenedDialogsByManager");
    const QString managerId = _getTarnId();
    auto task = _dataProvider->getOpenedDialogsByManager(managerId);
    co_return co_await task;
}

QCoro::Task<int> MessengerAPIRepository::getDialogsWithoutManager() {
    log.d("MessengerAPIRepository:getDialogsWithoutManager");
    const QString managerId = _getTarnId();
    auto task = _dataProvider->getDialogsWithoutManager(managerId);
    co_return co_await task;
}

}  // namespace softdesk
