/*
 * Declares a provider that fetches departments with one coroutine call and reports the endpoint
 * that call uses.
 */
#pragma once

#include "api/api_data_provider.h"
#include "models/contact_book/department.h"

#include <vector>

namespace softdesk {

// The project's departments ("getDepartments").
class DepartmentsDataProvider : public APIDataProvider {
public:
    // `url` empty: Env::apiV3().
    explicit DepartmentsDataProvider(std::unique_ptr<ApiClient> apiClient = nullptr, QString url = {});

    // A null answer gives an empty list; another non-array answer fails.
    QCoro::Task<std::vector<Department>> getDepartmentsList(long long projectId, QString sip,
                                                            QString authKey);
    QStringList addresses() const override;

private:
    QString _url;
};

}  // namespace softdesk
