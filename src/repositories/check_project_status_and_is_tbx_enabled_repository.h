#pragma once

#include "data_providers/api_data_providers/check_project_status_and_is_tbx_enabled_provider.h"

#include <memory>

namespace softdesk {

class UserDataProvider;

// The shell's project-status check for the signed-in user.
class CheckProjectStatusAndIsTbxEnabledRepository {
public:
    CheckProjectStatusAndIsTbxEnabledRepository(
        std::unique_ptr<CheckProjectStatusAndIsTbxEnabledProvider> provider,
        UserDataProvider* userDataProvider);

    // True while the project may use the softphone. Throws when no user is
    // stored, and the provider's ApiException.
    QCoro::Task<bool> getProjectStatusAndIsTbxEnabled();

private:
    std::unique_ptr<CheckProjectStatusAndIsTbxEnabledProvider> _provider;
    UserDataProvider* _userDataProvider;
};

}  // namespace softdesk
