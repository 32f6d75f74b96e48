#pragma once

#include "api/api_data_provider.h"
#include "models/settings/settings.h"

namespace softdesk {

// Uploads the settings as the login's cloud copy ("saveSettings").
class CloudSettingsDataProvider : public APIDataProvider {
public:
    explicit CloudSettingsDataProvider(std::unique_ptr<ApiClient> apiClient = nullptr, QString url = {});

    // The answer's flag. Throws the ApiException.
    QCoro::Task<bool> saveSettingsToCloud(QString login, Settings settings);

private:
    QString _url;
};

}  // namespace softdesk
