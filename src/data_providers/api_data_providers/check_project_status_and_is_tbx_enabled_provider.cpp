/*
 * Asks the back end for a project's state and decides from the answer whether it counts as active.
 * The request method only sends and unwraps; the decision is in the static isActive, which needs
 * no client and can be run on a Json value alone. A negative decision is returned as false, while
 * an answer that cannot be judged throws.
 */
#include "data_providers/api_data_providers/check_project_status_and_is_tbx_enabled_provider.h"

#include "base/app_logs.h"
#include "env/env.h"

namespace softdesk {

CheckProjectStatusAndIsTbxEnabledProvider::CheckProjectStatusAndIsTbxEnabledProvider(
    std::unique_ptr<ApiClient> apiClient, QString url)
    : APIDataProvider(std::move(apiClient)), _url(std::move(url)) {}

bool CheckProjectStatusAndIsTbxEnabledProvider::isActive(const Json& result) {
    if (!result.is_object())
        throw ModelError("checkProjectStatusAndIsTbxEnabled: \"result\" is not an object");
    // Each key is read only while the ones before it hold.
    auto flag = [&result](const char* key) {
        // Looked up with find, since a missing key must end in the ModelError below and not in a
        // default value.
        const auto it = result.find(key);
        if (it == result.end() || !it->is_boolean()) {
            throw ModelError(std::string("checkProjectStatusAndIsTbxEnabled: \"") + key + "\" is not a flag");
        }
        return it->get<bool>();
    };
    // The early returns also decide which keys must be present: an answer holding just
    // "newBilling" as false gives false, but with it true the missing "tbxProductEnabled" throws.
    if (!flag("newBilling")) return false;
    if (!flag("tbxProductEnabled")) return false;
    // The status is optional, unlike the flags: when it is missing or no text, the decision falls
    // to "isTbxEnabled". The same holds for a text other than the two below, which are matched
    // exactly, case included.
    const auto status = result.find("projectStatus");
    if (status != result.end() && status->is_string()) {
        const std::string text = status->get<std::string>();
        if (text == "new" || text == "archive") return false;
    }
    return flag("isTbxEnabled");
}

QCoro::Task<bool> CheckProjectStatusAndIsTbxEnabledProvider::checkProjectStatusAndIsTbxEnabled(
    QString sipName, long long projectId) {
    return serverCall("CheckProjectStatusAndIsTbxEnabledProvider:checkProjectStatusAndIsTbxEnabled",
                      [=, this]() -> QCoro::Task<bool> {
                          Json params = Json::object();
                          params["sipName"] = sipName.toStdString();
                          // A decimal text here, unlike the other calls.
                          params["projectId"] = QString::number(projectId).toStdString();
                          const QString url = _url.isEmpty() ? Env::qvdBackendApi() : _url;
                          auto rpcTask = apiClient().rpc("checkProjectStatusAndIsTbxEnabled", url, params);
                          const ApiResponse response = co_await std::move(rpcTask);
                          // A ModelError from isActive is thrown inside the serverCall body, like
                          // a failure of the request itself.
                          co_return isActive(response.result());
                      });
}

}  // namespace softdesk
