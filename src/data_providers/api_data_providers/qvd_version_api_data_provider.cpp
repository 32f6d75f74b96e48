/*
 * Sends the running build's details in one JSON-RPC call and reduces the answer to a single word
 * for the caller, either "none" or a severity.
 */
#include "data_providers/api_data_providers/qvd_version_api_data_provider.h"

#include "base/app_logs.h"
#include "env/env.h"

namespace softdesk {

QVDVersionAPIDataProvider::QVDVersionAPIDataProvider(std::unique_ptr<ApiClient> apiClient, QString url)
    : APIDataProvider(std::move(apiClient)), _url(std::move(url)) {}

QCoro::Task<QString> QVDVersionAPIDataProvider::checkQVDVersion(QString appName, QString branchName,
                                                                QString version, QString commitHash,
                                                                QString platform) {
    return serverCall("QVDVersionAPIDataProvider:checkQVDVersion", [=, this]() -> QCoro::Task<QString> {
        // The five values go out as JSON strings, the version included, so nothing is compared or
        // parsed on this side.
        Json params = Json::object();
        params["appName"] = appName.toStdString();
        params["branchName"] = branchName.toStdString();
        params["version"] = version.toStdString();
        params["commitHash"] = commitHash.toStdString();
        params["platform"] = platform.toStdString();
        // Named locals: this compiler mishandles temporaries inside co_await.
        const QString url = _url.isEmpty() ? Env::qvdBackendApi() : _url;
        auto rpcTask = apiClient().rpc("checkVersion", url, params);
        ApiResponse response = co_await std::move(rpcTask);
        const Json result = response.result();
        // Only a literal false means that nothing newer exists. Other results must carry a
        // severity text: {"severity": "high"} gives "high", and a result without one is an error,
        // not "none".
        if (result.is_boolean() && !result.get<bool>()) co_return QString("none");
        co_return json::requireString(result, "checkVersion result", "severity");
    });
}

}  // namespace softdesk
