/*
 * Gives a provider a non-null ApiClient, made here when none is passed, and computes a date
 * counted back from a moment.
 */
#include "api/api_data_provider.h"

namespace softdesk {

APIDataProvider::APIDataProvider(std::unique_ptr<ApiClient> apiClient)
    : _apiClient(apiClient ? std::move(apiClient) : std::make_unique<ApiClient>()) {}

APIDataProvider::~APIDataProvider() = default;

QString APIDataProvider::getDateFrom(int days, const QDateTime& now) {
    // The LL factor makes the product 64-bit; in int it would overflow from 24,856 days on.
    return now.toLocalTime().addSecs(-86400LL * days).toString("yyyy-MM-dd");
}

}  // namespace softdesk
