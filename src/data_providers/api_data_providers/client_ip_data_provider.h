#pragma once

#include "api/api_data_provider.h"

#include <optional>

namespace softdesk {

// The client's public address as the service sees it ("getClientIP").
class ClientIpDataProvider : public APIDataProvider {
public:
    // An empty URL means Env.qvdBackendApi.
    explicit ClientIpDataProvider(std::unique_ptr<ApiClient> apiClient = nullptr, QString url = {});

    // The first address of the answer; absent when there is none. Throws the ApiException.
    QCoro::Task<std::optional<QString>> getClientIp();

private:
    QString _url;
};

}  // namespace softdesk
