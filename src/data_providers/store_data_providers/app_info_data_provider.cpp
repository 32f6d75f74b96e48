/*
 * Reads and writes the application-info record as JSON in local storage, turning a failed read
 * into an absent value.
 */
#include "data_providers/store_data_providers/app_info_data_provider.h"

#include "base/app_logs.h"

namespace softdesk {

std::optional<AppInfo> AppInfoDataProvider::getAppInfo() {
    log.d("AppInfoDataProvider:getAppInfo");
    try {
        const std::optional<Json> stored = _localStorage->get(kKey);
        if (!stored) return std::nullopt;
        return AppInfo::fromJson(*stored);
    } catch (const std::exception& e) {
        // A record that fromJson() rejects by throwing ends up here, so callers handle it like a
        // first start with nothing stored.
        log.e("AppInfoDataProvider:getAppInfo", e);
        return std::nullopt;
    }
}

void AppInfoDataProvider::setAppInfo(const AppInfo& info) {
    log.d("AppInfoDataProvider:setAppInfo");
    startWrite(_localStorage->set(kKey, info.toJson()), "AppInfoDataProvider:setAppInfo");
}

}  // namespace softdesk
