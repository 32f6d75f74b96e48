#include "repositories/clients_on_site_repository.h"

#include "data_providers/store_data_providers/user_data_provider.h"

#include <stdexcept>

namespace softdesk {

ClientsOnSiteRepository::ClientsOnSiteRepository(UserDataProvider* userDataProvider,
                                                 std::unique_ptr<ClientsOnSiteDataProvider> provider,
                                                 CacheClock cacheClock)
    : _userDataProvider(userDataProvider), _provider(std::move(provider)), _cache(std::move(cacheClock)) {}

QCoro::Task<std::vector<ClientOnSite>> ClientsOnSiteRepository::getClientsOnSiteList() {
    log.d("ClientsOnSiteRepository:getClientsOnSiteList");
    const std::optional<User> user = _userDataProvider->getUser();
    if (!user) throw std::runtime_error("ClientsOnSiteRepository:getClientsOnSiteList: nobody is signed in");
    co_return co_await _provider->getClientOnSiteList(user->id);
}

QCoro::Task<std::vector<ClientOnSite>> ClientsOnSiteRepository::getCachedClientsOnSite(OnDeferredDone onDeferredDone) {
    log.d("ClientsOnSiteRepository:getCachedClientsOnSite");
    co_return co_await _cache.get([this] { return getClientsOnSiteList(); },
                                  [onDeferredDone](const std::vector<ClientOnSite>& clients) {
                                      if (onDeferredDone) onDeferredDone(clients);
                                  });
}

QCoro::Task<> ClientsOnSiteRepository::dispose() {
    log.d("ClientsOnSiteRepository:dispose");
    co_await _cache.dispose();
}

}  // namespace softdesk
