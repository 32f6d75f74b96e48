/*
 * Fetches a project's staff as a JSON object of entries and turns it into a vector with the
 * signed-in user in front. The key travels as a header and the project and sip as parameters,
 * while staffId is not sent: it goes to Employee::fromJson, and the isCurrentUser flag of the
 * parsed entry then decides the position. addresses() picks the endpoint by the same rule as the
 * request, so the two must change together.
 */
#include "data_providers/api_data_providers/employees_data_provider.h"

#include "base/app_logs.h"
#include "env/env.h"

namespace softdesk {

QStringList EmployeesAPIDataProvider::addresses() const { return {_url.isEmpty() ? Env::apiV3() : _url}; }

EmployeesAPIDataProvider::EmployeesAPIDataProvider(std::unique_ptr<ApiClient> apiClient, QString url)
    : APIDataProvider(std::move(apiClient)), _url(std::move(url)) {}

QCoro::Task<std::vector<Employee>> EmployeesAPIDataProvider::getEmployeesList(long long projectId,
                                                                              QString sip, QString authKey,
                                                                              long long staffId) {
    return serverCall("EmployeesAPIDataProvider:getEmployeesList",
                      [=, this]() -> QCoro::Task<std::vector<Employee>> {
                          apiClient().setHeaders({{"auth-key", authKey}});
                          Json params = Json::object();
                          params["projectId"] = projectId;
                          params["sip"] = sip.toStdString();
                          const QString url = _url.isEmpty() ? Env::apiV3() : _url;
                          auto rpcTask = apiClient().rpc("getProjectStaffList", url, params);
                          const ApiResponse response = co_await std::move(rpcTask);
                          Json result = response.result();
                          // Null counts as an empty staff list; an array, even an empty one, fails
                          // the next check.
                          if (result.is_null()) result = Json::object();
                          if (!result.is_object())
                              throw ModelError("getProjectStaffList: \"result\" is not an object");
                          std::vector<Employee> employees;
                          for (const auto& [id, entry] : result.items()) {
                              Employee employee = Employee::fromJson(entry, staffId);
                              if (employee.isCurrentUser) {
                                  // Entries A, B, C with B current give A, then B A, then B A C.
                                  // Without a current entry the order is unchanged.
                                  employees.insert(employees.begin(), std::move(employee));
                              } else {
                                  employees.push_back(std::move(employee));
                              }
                          }
                          co_return employees;
                      });
}

}  // namespace softdesk
