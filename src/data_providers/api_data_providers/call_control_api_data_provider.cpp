/*
 * Passes the given client on to the APIDataProvider base, which keeps it.
 */
#include "data_providers/api_data_providers/call_control_api_data_provider.h"

namespace softdesk {

CallControlAPIDataProvider::CallControlAPIDataProvider(std::unique_ptr<ApiClient> apiClient)
    : APIDataProvider(std::move(apiClient)) {}

}  // namespace softdesk
