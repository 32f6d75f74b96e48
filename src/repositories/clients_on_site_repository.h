#pragma once

#include "data_providers/api_data_providers/clients_on_site_data_provider.h"
#include "repositories/cache_owner.h"
#include "services/cache/callback_cache.h"

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace softdesk {

class UserDataProvider;

// The web-site visitors on line, with a 5-second cache.
class ClientsOnSiteRepository {
public:
    using OnDeferredDone = std::function<void(const std::vector<ClientOnSite>&)>;

    ClientsOnSiteRepository(UserDataProvider* userDataProvider,
                            std::unique_ptr<ClientsOnSiteDataProvider> provider, CacheClock cacheClock = {});

    QCoro::Task<std::vector<ClientOnSite>> getClientsOnSiteList();
    // The cached list at once; older than 5 s, a background refresh whose
    // list goes to `onDeferredDone`. A list cached for another user (or
    // project) is dropped first, even if the cache was not disposed.
    QCoro::Task<std::vector<ClientOnSite>> getCachedClientsOnSite(OnDeferredDone onDeferredDone = {});
    QCoro::Task<> dispose();

private:
    UserDataProvider* _userDataProvider;
    std::unique_ptr<ClientsOnSiteDataProvider> _provider;
    CallbackCache<std::vector<ClientOnSite>> _cache;
    // Whose list the cache holds: user id and project id.
    CacheOwner _cacheOwner;
};

}  // namespace softdesk
