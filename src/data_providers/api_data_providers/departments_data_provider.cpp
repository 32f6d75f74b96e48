/*
 * Asks the server for a project's departments and turns the JSON answer into Department values.
 * getDepartmentsList sets the key header, sends one call and checks the result's shape before
 * parsing it. The same rule, `_url` unless it is empty, picks the endpoint there and in
 * addresses(), so a change must be made in both.
 */
#include "data_providers/api_data_providers/departments_data_provider.h"

#include "base/app_logs.h"
#include "env/env.h"

namespace softdesk {

QStringList DepartmentsDataProvider::addresses() const { return {_url.isEmpty() ? Env::apiV3() : _url}; }

DepartmentsDataProvider::DepartmentsDataProvider(std::unique_ptr<ApiClient> apiClient, QString url)
    : APIDataProvider(std::move(apiClient)), _url(std::move(url)) {}

QCoro::Task<std::vector<Department>> DepartmentsDataProvider::getDepartmentsList(long long projectId,
                                                                                 QString sip,
                                                                                 QString authKey) {
    return serverCall("DepartmentsDataProvider:getDepartmentsList",
                      [=, this]() -> QCoro::Task<std::vector<Department>> {
                          // Must precede the rpc call on the same client; no co_await lies between
                          // them to let another call change the header.
                          apiClient().setHeaders({{"auth-key", authKey}});
                          Json params = Json::object();
                          params["projectId"] = projectId;
                          params["sip"] = sip.toStdString();
                          const QString url = _url.isEmpty() ? Env::apiV3() : _url;
                          auto rpcTask = apiClient().rpc("getDepartments", url, params);
                          const ApiResponse response = co_await std::move(rpcTask);
                          Json result = response.result();
                          // Null counts as no departments and gives an empty vector; an object
                          // such as {} fails the next check.
                          if (result.is_null()) result = Json::array();
                          if (!result.is_array())
                              throw ModelError("getDepartments: \"result\" is not a list");
                          std::vector<Department> departments;
                          for (const Json& element : result)
                              departments.push_back(Department::fromJson(element));
                          co_return departments;
                      });
}

}  // namespace softdesk
