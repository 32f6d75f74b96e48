/*
 * Puts a repository in front of the app info provider, which it owns and uses for both reading and
 * writing.
 */
#pragma once

#include "data_providers/store_data_providers/app_info_data_provider.h"

#include <memory>
#include <optional>

namespace softdesk {

class AppInfoRepository {
public:
    // Needs a non-null provider: there is no fallback, and both methods dereference it unchecked.
    explicit AppInfoRepository(std::unique_ptr<AppInfoDataProvider> dataProvider)
        : _dataProvider(std::move(dataProvider)) {}

    std::optional<AppInfo> getAppInfo();
    void setAppInfo(const AppInfo& info);

private:
    std::unique_ptr<AppInfoDataProvider> _dataProvider;
};

}  // namespace softdesk
