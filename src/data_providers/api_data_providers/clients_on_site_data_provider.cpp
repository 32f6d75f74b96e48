/*
 * Fetches the visitors now on a project's site and converts each record of the answer into a
 * ClientOnSite. The answer is checked in steps: a missing "result" is an error, an empty one is an
 * empty list, and a filled one must be an object of records.
 */
#include "data_providers/api_data_providers/clients_on_site_data_provider.h"

#include "base/app_logs.h"
#include "env/env.h"

namespace softdesk {

ClientsOnSiteDataProvider::ClientsOnSiteDataProvider(std::unique_ptr<ApiClient> apiClient, QString url)
    : APIDataProvider(std::move(apiClient)), _url(std::move(url)) {}

QCoro::Task<std::vector<ClientOnSite>> ClientsOnSiteDataProvider::getClientOnSiteList(long long projectId) {
    return serverCall(
        "ClientsOnSiteDataProvider:getClientOnSiteList",
        [=, this]() -> QCoro::Task<std::vector<ClientOnSite>> {
            Json params = Json::object();
            params["projectId"] = projectId;
            const QString url = _url.isEmpty() ? Env::platformIntegration() : _url;
            auto rpcTask = apiClient().rpc("getRealtimeUsers", url, params);
            const ApiResponse response = co_await std::move(rpcTask);
            // Checked on the raw body so that an answer without the key stays distinct from one
            // whose "result" is null; the latter counts as no visitors below.
            if (!response.data.is_object() || !response.data.contains("result")) {
                throw ModelError("getRealtimeUsers: the answer has no \"result\"");
            }
            const Json result = response.result();
            std::vector<ClientOnSite> clients;
            // An empty "result" (the server writes an empty list as []) is no visitor.
            if (result.is_null() || ((result.is_array() || result.is_object()) && result.empty()))
                co_return clients;
            // The empty array has already been let through, so an array reaching this line holds
            // elements and is refused.
            if (!result.is_object()) throw ModelError("getRealtimeUsers: \"result\" is not an object");
            // The records are the values of the object; their keys are not carried into the list.
            for (const auto& [key, record] : result.items())
                clients.push_back(ClientOnSite::fromJson(record));
            co_return clients;
        });
}

}  // namespace softdesk
