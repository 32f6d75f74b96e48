#pragma once

#include "api/api_data_provider.h"
#include "models/contact_book/employee.h"

#include <vector>

namespace softdesk {

// The project's staff ("getProjectStaffList").
class EmployeesAPIDataProvider : public APIDataProvider {
public:
    // `url` empty: Env::apiV3().
    explicit EmployeesAPIDataProvider(std::unique_ptr<ApiClient> apiClient = nullptr, QString url = {});

    // The signed-in user's own entry first, the others in the server's order.
    QCoro::Task<std::vector<Employee>> getEmployeesList(long long projectId, QString sip, QString authKey,
                                                        long long staffId);
    QStringList addresses() const override;

private:
    QString _url;
};

}  // namespace softdesk
