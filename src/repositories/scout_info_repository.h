#pragma once

#include "data_providers/api_data_providers/scout_info_data_provider.h"
#include "repositories/mini_crm_repository.h"

#include <memory>
#include <optional>

namespace softdesk {

class SettingsDataProvider;

// The caller information: a web visitor's site data and a caller's CRM card
// (from the project's CRM integration, else from the mini CRM).
class ScoutInfoRepository : public MiniCrmRepository {
public:
    ScoutInfoRepository(UserDataProvider* userDataProvider, SettingsDataProvider* settingsDataProvider,
                        std::unique_ptr<ScoutInfoAPIDataProvider> scoutInfo,
                        std::shared_ptr<MiniCrmAPIDataProvider> miniCrm, Clock clock = {});

    QCoro::Task<ScoutInfo> getQVDScoutInfo(QString clientId);
    // `id`: a mini-CRM client id; `leadId`, `externalId`: the CRM's ids.
    QCoro::Task<CRMCallData> getCallerDataFromCRM(QString number, std::optional<QString> id = std::nullopt,
                                                  std::optional<QString> leadId = std::nullopt,
                                                  std::optional<QString> externalId = std::nullopt);

private:
    SettingsDataProvider* _settingsDataProvider;
    std::unique_ptr<ScoutInfoAPIDataProvider> _scoutInfo;
};

}  // namespace softdesk
