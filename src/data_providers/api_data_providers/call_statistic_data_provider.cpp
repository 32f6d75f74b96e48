/*
 * Reports a SIP login and its project to the back end in one RPC call and reduces the answer to a
 * bool. The request is built and sent inside serverCall, with the URL taken from Env when none was
 * given.
 */
#include "data_providers/api_data_providers/call_statistic_data_provider.h"

#include "api/api_response.h"
#include "base/app_logs.h"
#include "env/env.h"

namespace softdesk {

CallStatisticDataProvider::CallStatisticDataProvider(std::unique_ptr<ApiClient> apiClient, QString url)
    : APIDataProvider(std::move(apiClient)), _url(std::move(url)) {}

// The arguments are copied into the lambda, but the provider is held by pointer and must outlive
// the returned task.
QCoro::Task<bool> CallStatisticDataProvider::setQVDCallStatisticRedis(QString sip, QString projectId) {
    return serverCall("CallStatisticDataProvider:setQVDCallStatisticRedis", [=, this]() -> QCoro::Task<bool> {
        Json params = Json::object();
        params["sip"] = sip.toStdString();
        params["projectId"] = projectId.toStdString();
        params["isQVDApp"] = true;
        // A named local: g++ 12 destroys a conditional temporary inside a
        // co_await expression twice.
        const QString url = _url.isEmpty() ? Env::qvdBackendApi() : _url;
        auto rpcTask = apiClient().rpc("setSoftdeskCallStatisticsRedis", url, params);
        const ApiResponse response = co_await std::move(rpcTask);
        const Json result = response.result();
        // The type test comes first because get<std::string>() throws on a value that is no text.
        // An unexpected result, such as null, true or "ok", therefore gives false and no
        // exception.
        co_return result.is_string() && result.get<std::string>() == "OK";
    });
}

}  // namespace softdesk
