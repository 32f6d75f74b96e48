#pragma once

#include "api/api_data_provider.h"

namespace softdesk {

// The service's call-control requests. None is made from the desktop yet;
// the provider holds its own client for when they are.
class CallControlAPIDataProvider : public APIDataProvider {
public:
    explicit CallControlAPIDataProvider(std::unique_ptr<ApiClient> apiClient = nullptr);
};

}  // namespace softdesk
