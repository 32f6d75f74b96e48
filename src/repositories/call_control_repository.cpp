/*
 * Builds the call-control repository around a user store it only points to and a server provider
 * it owns, creating a default provider when the caller passes null.
 */
#include "repositories/call_control_repository.h"

#include "base/app_logs.h"

namespace softdesk {

CallControlRepository::CallControlRepository(UserDataProvider* userDataProvider,
                                             std::unique_ptr<CallControlAPIDataProvider> dataProvider)
    : _userDataProvider(userDataProvider),
      _dataProvider(dataProvider ? std::move(dataProvider) : std::make_unique<CallControlAPIDataProvider>()) {
    log.d("CallControlRepository:constructor");
}

CallControlRepository::~CallControlRepository() = default;

}  // namespace softdesk
