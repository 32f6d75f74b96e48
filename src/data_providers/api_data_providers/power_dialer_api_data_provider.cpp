/*
 * Fetches one employee's power-dialer row with a single GET and builds the model from the answer.
 * The headers go on the client before the request, and a failed exchange is raised before its data
 * is parsed.
 */
#include "data_providers/api_data_providers/power_dialer_api_data_provider.h"

#include "env/env.h"

namespace softdesk {

PowerDialerAPIDataProvider::PowerDialerAPIDataProvider(std::unique_ptr<ApiClient> apiClient, QString baseUrl)
    : APIDataProvider(std::move(apiClient)), _baseUrl(std::move(baseUrl)) {}

QCoro::Task<PowerDialer> PowerDialerAPIDataProvider::getPowerDialerData(User user) {
    return serverCall("PowerDialerAPIDataProvider:getPowerDialerData",
                      [=, this]() -> QCoro::Task<PowerDialer> {
                          // The key goes in a header only; the client masks it in its own lines.
                          apiClient().setHeaders({{QStringLiteral("x-project-id"), QString::number(user.id)},
                                                  {QStringLiteral("auth-key"), user.kongAuthKey}});
                          // The path is appended with its own slash, so the address must not end
                          // with one.
                          const QString base = _baseUrl.isEmpty() ? Env::powerDialer() : _baseUrl;
                          const QString url =
                              base + QStringLiteral("/campaign-rows/staffs/") + QString::number(user.staffId);
                          auto getTask = apiClient().get(url);
                          const ApiResponse response = co_await std::move(getTask);
                          if (!response.isCompleted() && response.exception) response.exception->raise();
                          co_return PowerDialer::fromJson(response.data);
                      });
}

}  // namespace softdesk
