/*
 * Asks the provider about the stored user's project, identified by SIP login and project id, and
 * passes the answer through. Nothing is cached, so each call makes a new request with the user
 * record as it is then.
 */
#include "repositories/check_project_status_and_is_tbx_enabled_repository.h"

#include "base/app_logs.h"
#include "data_providers/store_data_providers/user_data_provider.h"

#include <stdexcept>

namespace softdesk {

CheckProjectStatusAndIsTbxEnabledRepository::CheckProjectStatusAndIsTbxEnabledRepository(
    std::unique_ptr<CheckProjectStatusAndIsTbxEnabledProvider> provider, UserDataProvider* userDataProvider)
    : _provider(provider ? std::move(provider)
                         : std::make_unique<CheckProjectStatusAndIsTbxEnabledProvider>()),
      _userDataProvider(userDataProvider) {}

QCoro::Task<bool> CheckProjectStatusAndIsTbxEnabledRepository::getProjectStatusAndIsTbxEnabled() {
    log.d("CheckProjectStatusAndIsTbxEnabledRepository:getProjectStatusAndIsTbxEnabled");
    const std::optional<User> user = _userDataProvider->getUser();
    // Checked before the optional is dereferenced below; the exception reaches the caller when the
    // task is awaited, and no request is made.
    if (!user) throw std::runtime_error("no signed-in user");
    auto checkProjectStatusAndIsTbxEnabledTask =
        _provider->checkProjectStatusAndIsTbxEnabled(user->qvdSip, user->id);
    co_return co_await std::move(checkProjectStatusAndIsTbxEnabledTask);
}

}  // namespace softdesk
