/*
 * Asks the back end for the address it sees for this client and cuts the answer down to its first
 * entry. The request has no parameters and goes out inside serverCall. A null result means that no
 * address is known and is not treated as a failure.
 */
#include "data_providers/api_data_providers/client_ip_data_provider.h"

#include "base/app_logs.h"
#include "env/env.h"

namespace softdesk {

ClientIpDataProvider::ClientIpDataProvider(std::unique_ptr<ApiClient> apiClient, QString url)
    : APIDataProvider(std::move(apiClient)), _url(std::move(url)) {}

QCoro::Task<std::optional<QString>> ClientIpDataProvider::getClientIp() {
    return serverCall("ClientIpDataProvider:getClientIp", "ClientIpDataProvider:getClientIP", LogLevel::Error,
                      [this]() -> QCoro::Task<std::optional<QString>> {
                          // Named locals: this compiler mishandles temporaries inside co_await.
                          const QString url = _url.isEmpty() ? Env::qvdBackendApi() : _url;
                          const Json params = Json::object();
                          auto rpcTask = apiClient().rpc("getClientIP", url, params);
                          ApiResponse response = co_await std::move(rpcTask);
                          const Json result = response.result();
                          std::optional<QString> address;
                          if (!result.is_null()) {
                              // Null was handled above, so a number, flag, list or object ends
                              // here as an error.
                              if (!result.is_string())
                                  throw ModelError("getClientIP: \"result\" is not a text");
                              // Keeps the text before the first comma: "a,b" gives "a", and a text
                              // without a comma is kept whole. An empty text gives a present but
                              // empty value, not an absent one.
                              address = QString::fromStdString(result.get<std::string>()).section(',', 0, 0);
                          }
                          co_return address;
                      });
}

}  // namespace softdesk
