#pragma once

#include "api/api_data_provider.h"

namespace softdesk {

// Asks whether a newer application version exists ("checkVersion").
class QVDVersionAPIDataProvider : public APIDataProvider {
public:
    explicit QVDVersionAPIDataProvider(std::unique_ptr<ApiClient> apiClient = nullptr, QString url = {});

    // "none" when there is no newer version, else the answer's severity.
    // Throws the ApiException.
    QCoro::Task<QString> checkQVDVersion(QString appName, QString branchName, QString version,
                                         QString commitHash, QString platform);

private:
    QString _url;
};

}  // namespace softdesk
