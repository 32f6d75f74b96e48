/*
 * Reports whether a SIP line is online in one JSON-RPC call and passes back the service's yes or
 * no.
 */
#include "data_providers/api_data_providers/tbx_api_data_provider.h"

#include "base/app_logs.h"
#include "env/env.h"

namespace softdesk {

TBXAPIDataProvider::TBXAPIDataProvider(std::unique_ptr<ApiClient> apiClient, QString url)
    : APIDataProvider(std::move(apiClient)), _url(std::move(url)) {}

QCoro::Task<bool> TBXAPIDataProvider::setTbxSipStatus(QString projectId, QString sip, bool online) {
    return serverCall("TBXAPIDataProvider:setTbxSipStatus", [=, this]() -> QCoro::Task<bool> {
        Json params = Json::object();
        params["projectId"] = projectId.toStdString();
        params["sip"] = sip.toStdString();
        // The service expects the opposite sense: online true is sent as tbxOffline false.
        params["tbxOffline"] = !online;
        // Named locals: this compiler mishandles temporaries inside co_await.
        const QString url = _url.isEmpty() ? Env::qvdBackendApi() : _url;
        auto rpcTask = apiClient().rpc("catchTbxSipStatus", url, params);
        ApiResponse response = co_await std::move(rpcTask);
        const Json result = response.result();
        // A missing result, or the text "true", is an error and not a quiet false, so the caller
        // can tell a refusal from an unreadable answer.
        if (!result.is_boolean()) throw ModelError("catchTbxSipStatus: \"result\" is not a flag");
        co_return result.get<bool>();
    });
}

}  // namespace softdesk
