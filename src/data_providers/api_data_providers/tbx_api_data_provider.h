#pragma once

#include "api/api_data_provider.h"

namespace softdesk {

// The user's SIP presence for the TBX call distribution ("catchTbxSipStatus").
class TBXAPIDataProvider : public APIDataProvider {
public:
    explicit TBXAPIDataProvider(std::unique_ptr<ApiClient> apiClient = nullptr, QString url = {});

    // True only when the service answers true. Throws the ApiException.
    QCoro::Task<bool> setTbxSipStatus(QString projectId, QString sip, bool online);

private:
    QString _url;
};

}  // namespace softdesk
