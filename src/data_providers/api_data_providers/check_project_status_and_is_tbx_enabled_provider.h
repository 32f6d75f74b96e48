#pragma once

#include "api/api_data_provider.h"

namespace softdesk {

// Whether the signed-in project may still use the softphone.
class CheckProjectStatusAndIsTbxEnabledProvider : public APIDataProvider {
public:
    explicit CheckProjectStatusAndIsTbxEnabledProvider(std::unique_ptr<ApiClient> apiClient = nullptr,
                                                       QString url = {});

    // "checkProjectStatusAndIsTbxEnabled": true when the project is on the
    // current billing, has the TBX product, is neither new nor archived and
    // has TBX enabled. Throws the ApiException.
    QCoro::Task<bool> checkProjectStatusAndIsTbxEnabled(QString sipName, long long projectId);

    // The rule over the answer's "result"; throws ModelError for a result
    // that is no object or a read key that is no flag.
    static bool isActive(const Json& result);

private:
    QString _url;
};

}  // namespace softdesk
