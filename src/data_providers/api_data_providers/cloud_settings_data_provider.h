#pragma once

#include "api/api_data_provider.h"
#include "models/settings/settings.h"
#include "models/user/login_type.h"

#include <optional>

namespace softdesk {

class AuthenticationAPIDataProvider;

// Uploads the settings as the login's cloud copy ("saveSettings"), and reads
// the copy back.
class CloudSettingsDataProvider : public APIDataProvider {
public:
    explicit CloudSettingsDataProvider(std::unique_ptr<ApiClient> apiClient = nullptr, QString url = {});
    ~CloudSettingsDataProvider() override;

    // The cloud copy of project `projectId` as the service holds it now,
    // read from the sign-in answer (the one call that carries it): absent
    // when the project has none or an unreadable one. Throws the
    // ApiException; a project missing from the answer is a failure too.
    QCoro::Task<std::optional<Settings>> loadSettingsFromCloud(QString login, QString password,
                                                               LoginType loginType, long long projectId);

    // The answer's flag. Throws the ApiException.
    QCoro::Task<bool> saveSettingsToCloud(QString login, Settings settings);

private:
    QString _url;
    std::unique_ptr<AuthenticationAPIDataProvider> _signIn;
};

}  // namespace softdesk
