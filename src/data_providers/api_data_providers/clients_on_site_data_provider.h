#pragma once

#include "api/api_data_provider.h"
#include "models/client_on_site.h"

#include <vector>

namespace softdesk {

// The web-site visitors on line now ("getRealtimeUsers").
class ClientsOnSiteDataProvider : public APIDataProvider {
public:
    // `url` empty: Env::platformIntegration().
    explicit ClientsOnSiteDataProvider(std::unique_ptr<ApiClient> apiClient = nullptr, QString url = {});

    // In the server's order.
    QCoro::Task<std::vector<ClientOnSite>> getClientOnSiteList(long long projectId);

private:
    QString _url;
};

}  // namespace softdesk
