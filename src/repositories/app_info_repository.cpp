/*
 * Logs each call and passes it to the data provider; nothing is cached here, so every read asks
 * the provider again.
 */
#include "repositories/app_info_repository.h"

#include "base/app_logs.h"

namespace softdesk {

std::optional<AppInfo> AppInfoRepository::getAppInfo() {
    log.d("AppInfoRepository:getAppInfo");
    return _dataProvider->getAppInfo();
}

void AppInfoRepository::setAppInfo(const AppInfo& info) {
    log.d("AppInfoRepository:setAppInfo");
    _dataProvider->setAppInfo(info);
}

}  // namespace softdesk
