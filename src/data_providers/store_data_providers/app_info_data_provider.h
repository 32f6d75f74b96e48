#pragma once

#include "base/app_info.h"
#include "data_providers/store_data_providers/store_data_provider.h"

#include <optional>

namespace softdesk {

// The application-info record under "app_info".
class AppInfoDataProvider : public StoreDataProvider {
public:
    using StoreDataProvider::StoreDataProvider;

    // Absent when none is stored or the record cannot be read.
    std::optional<AppInfo> getAppInfo();
    void setAppInfo(const AppInfo& info);

    static constexpr const char* kKey = "app_info";
};

}  // namespace softdesk
