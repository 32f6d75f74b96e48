#pragma once

#include "api/api_client.h"

#include <QDateTime>

#include <memory>

namespace softdesk {

// Base of the server data providers: each holds its own ApiClient.
class APIDataProvider {
public:
    explicit APIDataProvider(std::unique_ptr<ApiClient> apiClient);
    virtual ~APIDataProvider();

    ApiClient& apiClient() const { return *_apiClient; }

    // The local date `days` whole days (86,400 s each) before `now`, as "yyyy-MM-dd".
    static QString getDateFrom(int days, const QDateTime& now = QDateTime::currentDateTime());

private:
    std::unique_ptr<ApiClient> _apiClient;
};

}  // namespace softdesk
