#include "repositories/scout_info_repository.h"

#include "data_providers/store_data_providers/settings_data_provider.h"
#include "data_providers/store_data_providers/user_data_provider.h"

#include <stdexcept>

namespace softdesk {

ScoutInfoRepository::ScoutInfoRepository(UserDataProvider* userDataProvider,
                                         SettingsDataProvider* settingsDataProvider,
                                         std::unique_ptr<ScoutInfoAPIDataProvider> scoutInfo,
                                         std::shared_ptr<MiniCrmAPIDataProvider> miniCrm, Clock clock)
    : MiniCrmRepository(userDataProvider, std::move(miniCrm), std::move(clock)),
      _settingsDataProvider(settingsDataProvider),
      _scoutInfo(std::move(scoutInfo)) {}

QCoro::Task<ScoutInfo> ScoutInfoRepository::getQVDScoutInfo(QString clientId) {
    log.d("ScoutInfoRepository:getQVDScoutInfo");
    const User user = storedUser("ScoutInfoRepository:getQVDScoutInfo");
    const std::optional<Settings> settings = _settingsDataProvider->getSettings();
    if (!settings) throw std::runtime_error("ScoutInfoRepository:getQVDScoutInfo: no settings are stored");
    co_return co_await _scoutInfo->getQVDScoutInfoData(QString::number(user.id), clientId,
                                                       settings->scoutSettings.periodInDays,
                                                       settings->scoutSettings.sessionsLimit, user.kongAuthKey);
}

QCoro::Task<CRMCallData> ScoutInfoRepository::getCallerDataFromCRM(QString number, std::optional<QString> id,
                                                                   std::optional<QString> leadId,
                                                                   std::optional<QString> externalId) {
    log.d("ScoutInfoRepository:getCallerDataFromCRM");
    const User user = co_await refreshUser();
    if (user.crmIntegrationExists) {
        co_return co_await _scoutInfo->getCallerDataFromCRM(QString::number(user.id), number, leadId.value_or(""),
                                                            externalId.value_or(""), user.kongAuthKey);
    }
    co_return co_await withAccess<CRMCallData>([this, number, id](User current) {
        return _miniCrm->getCallerDataFromMiniCRM(std::move(current), number, id);
    });
}

}  // namespace softdesk
