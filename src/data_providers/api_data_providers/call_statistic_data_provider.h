#pragma once

#include "api/api_data_provider.h"

namespace softdesk {

// Tells the service that this SIP login of this project works from this
// application ("setSoftdeskCallStatisticsRedis").
class CallStatisticDataProvider : public APIDataProvider {
public:
    explicit CallStatisticDataProvider(std::unique_ptr<ApiClient> apiClient = nullptr, QString url = {});

    // True exactly when the result is the text "OK". Throws the ApiException.
    QCoro::Task<bool> setQVDCallStatisticRedis(QString sip, QString projectId);

private:
    QString _url;
};

}  // namespace softdesk
