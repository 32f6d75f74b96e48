#pragma once

#include "api/api_data_provider.h"
#include "models/crm_call_data.h"
#include "models/scout_info.h"

namespace softdesk {

// The caller-information calls: a web visitor's site data
// ("getQvdScoutData") and the server's CRM lookup of a caller
// ("getCallerDataFromCRM").
class ScoutInfoAPIDataProvider : public APIDataProvider {
public:
    // Empty URLs: Env::analyticsApi(), Env::platformIntegration() and Env::reports().
    explicit ScoutInfoAPIDataProvider(std::unique_ptr<ApiClient> apiClient = nullptr,
                                      QString analyticsUrl = {}, QString platformUrl = {},
                                      QString reportsUrl = {});

    // The analytics' "not found" code: no data, not a failure.
    static constexpr int kNoDataCode = 32404;

    QCoro::Task<ScoutInfo> getQVDScoutInfoData(QString projectId, QString clientId, QString periodInDays,
                                               QString sessionsLimit, QString apiKey);
    // `apiKey`: the signed-in user's; it replaces the "apikey" an earlier
    // site-data query left on this provider's client.
    QCoro::Task<CRMCallData> getCallerDataFromCRM(QString projectId, QString number, QString leadId,
                                                  QString contactId, QString apiKey);

private:
    QString _analyticsUrl;
    QString _platformUrl;
    QString _reportsUrl;
};

}  // namespace softdesk
