/*
 * Looks up a web visitor or a caller by separate routes. getQVDScoutInfo() combines the stored
 * user with limits from the stored settings and asks for no mini-CRM token. getCallerDataFromCRM()
 * refreshes the user first, then lets crmIntegrationExists choose between the scout provider and
 * the mini CRM, the latter through the inherited withAccess().
 */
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
    // No default settings stand in here: without a stored record there is no period or session
    // limit to send, and the call ends before any request.
    if (!settings) throw std::runtime_error("ScoutInfoRepository:getQVDScoutInfo: no settings are stored");
    // Named tasks: g++ 12 mishandles temporaries that live across a co_await.
    QCoro::Task<ScoutInfo> task = _scoutInfo->getQVDScoutInfoData(
        QString::number(user.id), clientId, settings->scoutSettings.periodInDays,
        settings->scoutSettings.sessionsLimit, user.kongAuthKey);
    ScoutInfo info = co_await std::move(task);
    co_return info;
}

QCoro::Task<CRMCallData> ScoutInfoRepository::getCallerDataFromCRM(QString number, std::optional<QString> id,
                                                                   std::optional<QString> leadId,
                                                                   std::optional<QString> externalId) {
    log.d("ScoutInfoRepository:getCallerDataFromCRM");
    // Runs before the choice of route, so a failed token renewal ends the lookup on either one.
    auto refreshUserTask = refreshUser();
    const User user = co_await std::move(refreshUserTask);
    if (user.crmIntegrationExists) {
        // Absent lead and external ids are sent as empty strings; `id` plays no part on this
        // route.
        QCoro::Task<CRMCallData> lookup = _scoutInfo->getCallerDataFromCRM(
            QString::number(user.id), number, leadId.value_or(""), externalId.value_or(""), user.kongAuthKey);
        CRMCallData card = co_await std::move(lookup);
        co_return card;
    }
    // The lambda uses `current`, not the `user` above, because after a refused token only
    // `current` carries the renewed one. The lead and external ids are not used here.
    QCoro::Task<CRMCallData> lookup = withAccess<CRMCallData>([this, number, id](User current) {
        return _miniCrm->getCallerDataFromMiniCRM(std::move(current), number, id);
    });
    CRMCallData card = co_await std::move(lookup);
    co_return card;
}

}  // namespace softdesk
