/*
 * Fetches the visitors of the signed-in user's project, directly or through a single cache. The
 * cached path settles whose list is held before it reads, and uses the direct fetch to fill or
 * refresh the cache.
 */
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
    // A background refresh runs this check too, since the user may have signed out after the
    // cached read began.
    if (!user) throw std::runtime_error("ClientsOnSiteRepository:getClientsOnSiteList: nobody is signed in");
    // Named tasks: g++ 12 mishandles temporaries that live across a co_await.
    QCoro::Task<std::vector<ClientOnSite>> task = _provider->getClientOnSiteList(user->id);
    std::vector<ClientOnSite> clients = co_await std::move(task);
    co_return clients;
}

QCoro::Task<std::vector<ClientOnSite>> ClientsOnSiteRepository::getCachedClientsOnSite(
    OnDeferredDone onDeferredDone) {
    log.d("ClientsOnSiteRepository:getCachedClientsOnSite");
    // This has to finish before the cache is read, or a new user could be handed the previous
    // user's list. The owner mark is set only once the drop is done.
    QCoro::Task<> owned = keepCacheFor(_cache, _cacheOwner, cacheOwnerOf(_userDataProvider->getUser()));
    co_await std::move(owned);
    // The caller's callback may be empty, so the wrapper tests it before the call.
    QCoro::Task<std::vector<ClientOnSite>> task =
        _cache.get([this] { return getClientsOnSiteList(); },
                   [onDeferredDone](const std::vector<ClientOnSite>& clients) {
                       if (onDeferredDone) onDeferredDone(clients);
                   });
    std::vector<ClientOnSite> clients = co_await std::move(task);
    co_return clients;
}

// The owner mark is kept, so the same user's next read goes straight to the empty cache and
// fetches.
QCoro::Task<> ClientsOnSiteRepository::dispose() {
    log.d("ClientsOnSiteRepository:dispose");
    auto disposeTask = _cache.dispose();
    co_await std::move(disposeTask);
}

}  // namespace softdesk
