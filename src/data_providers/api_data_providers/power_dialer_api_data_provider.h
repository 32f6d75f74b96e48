#pragma once

#include "api/api_data_provider.h"
#include "models/power_dialer.h"
#include "models/user/user.h"

namespace softdesk {

// The next campaign row of the signed-in employee, over REST with the
// project's id and key as default headers of its own client.
class PowerDialerAPIDataProvider : public APIDataProvider {
public:
    // An empty `baseUrl` means the build's power-dialer address.
    explicit PowerDialerAPIDataProvider(std::unique_ptr<ApiClient> apiClient = nullptr, QString baseUrl = {});

    // Throws the ApiException of a failed call or of an answer that cannot
    // be read.
    QCoro::Task<PowerDialer> getPowerDialerData(User user);

private:
    QString _baseUrl;
};

}  // namespace softdesk
