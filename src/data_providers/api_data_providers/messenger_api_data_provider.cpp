#include "data_providers/api_data_providers/messenger_api_data_provider.h"

#include "api/api_response.h"
#include "base/app_logs.h"
#include "env/env.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <stdexcept>

namespace softdesk {

MessengerAPIDataProvider::MessengerAPIDataProvider(std::unique_ptr<ApiClient> apiClient, QString url)
    : APIDataProvider(std::move(apiClient)), _url(std::move(url)) {}

QString MessengerAPIDataProvider::url() const { return _url.isEmpty() ? Env::tarn() : _url; }

QCoro::Task<std::vector<MessengerDialog>> MessengerAPIDataProvider::getOpenedDialogsByManager(
    QString managerId) {
    return serverCall("MessengerAPIDataProvider:getOpenedDialogsByManager",
                      [=, this]() -> QCoro::Task<std::vector<MessengerDialog>> {
                          Json params = Json::object();
                          params["managerId"] = managerId.toStdString();
                          const QString endpoint = url();
                          const ApiResponse response =
                              co_await apiClient().rpc("getOpenedDialogsByManager", endpoint, params);
                          const Json result = response.result();
                          if (!result.is_array())
                              json::fail("MessengerDialog list", "result", "is not a list");
                          std::vector<MessengerDialog> dialogs;
                          dialogs.reserve(result.size());
                          for (const Json& item : result)
                              dialogs.push_back(MessengerDialog::fromJson(item));
                          // The newest dialog is the server's last; callers show it first.
                          std::reverse(dialogs.begin(), dialogs.end());
                          co_return dialogs;
                      });
}

QCoro::Task<int> MessengerAPIDataProvider::getDialogsWithoutManager(QString managerId) {
    return serverCall("MessengerAPIDataProvider:getDialogsWithoutManager", [=, this]() -> QCoro::Task<int> {
        Json params = Json::object();
        params["managerId"] = managerId.toStdString();
        const QString endpoint = url();
        const ApiResponse response = co_await apiClient().rpc("getDialogsWithOutManager", endpoint, params);
        const Json result = response.result();
        // A count is never negative and must fit the badge's int; anything
        // else is a broken answer, not a figure to wrap around.
        if (!result.is_number_integer())
            json::fail("getDialogsWithOutManager", "result", "is not an integer");
        const auto count = result.get<std::int64_t>();
        if (result.is_number_unsigned()
                ? result.get<std::uint64_t>() > std::uint64_t(std::numeric_limits<int>::max())
                : (count < 0 || count > std::numeric_limits<int>::max()))
            json::fail("getDialogsWithOutManager", "result", "is out of range");
        co_return int(count);
    });
}

}  // namespace softdesk
