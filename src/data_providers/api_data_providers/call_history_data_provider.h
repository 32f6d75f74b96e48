#pragma once

#include "api/api_data_provider.h"
#include "models/call_history/missed_call.h"
#include "models/call_history/my_call.h"

#include <functional>
#include <vector>

namespace softdesk {

// The user's own calls (the REST calls list, by extension number) and the
// project's missed calls that concern the user (the reports service).
class CallHistoryDataProvider : public APIDataProvider {
public:
    using Clock = std::function<QDateTime()>;

    // Empty URLs: Env::api() and Env::reportsApi(). `clock` dates the period.
    explicit CallHistoryDataProvider(std::unique_ptr<ApiClient> apiClient = nullptr, QString apiUrl = {},
                                     QString reportsUrl = {}, Clock clock = {});

    // Newest first. `periodInDays` and `limit` are the settings' decimal
    // texts. Throws the ApiException of any failure.
    QCoro::Task<std::vector<MyCall>> getMyCallList(QString periodInDays, QString limit,
                                                   QString extensionNumber, QString key);
    QCoro::Task<std::vector<MissedCall>> getMissedCallList(QString periodInDays, QString limit,
                                                           long long projectId, long long userId,
                                                           QString key);

private:
    QDateTime now() const { return _clock ? _clock() : QDateTime::currentDateTime(); }

    QString _apiUrl;
    QString _reportsUrl;
    Clock _clock;
};

}  // namespace softdesk
