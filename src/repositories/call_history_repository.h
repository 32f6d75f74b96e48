#pragma once

#include "data_providers/api_data_providers/call_history_data_provider.h"
#include "repositories/cache_owner.h"
#include "services/cache/callback_cache.h"

#include <functional>
#include <memory>
#include <vector>

namespace softdesk {

class SettingsDataProvider;
class UserDataProvider;

// The user's own calls and the missed calls, each behind a 5-second
// stale-while-revalidate cache; period and size come from the call-history
// settings of a fresh record for every fetch.
class CallHistoryRepository {
public:
    using OnMyCallsDone = std::function<void(const std::vector<MyCall>&)>;
    using OnMissedCallsDone = std::function<void(const std::vector<MissedCall>&)>;

    CallHistoryRepository(UserDataProvider* userDataProvider, SettingsDataProvider* settingsDataProvider,
                          std::unique_ptr<CallHistoryDataProvider> provider, CacheClock cacheClock = {});

    // The cached list at once (the first call waits for the fetch and gets
    // its failure); older than 5 s, one background fetch whose list goes to
    // every `onDeferredDone` collected since the last one. A list cached for
    // another user (or project) is dropped first.
    QCoro::Task<std::vector<MyCall>> getCachedMyCallsList(OnMyCallsDone onDeferredDone = {});
    QCoro::Task<std::vector<MissedCall>> getCachedMissedCallsList(OnMissedCallsDone onDeferredDone = {});

    // The fetches themselves; throw when nobody is signed in or no settings
    // are stored.
    QCoro::Task<std::vector<MyCall>> getMyCallsList();
    QCoro::Task<std::vector<MissedCall>> getMissedCallsList();

    QCoro::Task<> dispose();

private:
    UserDataProvider* _userDataProvider;
    SettingsDataProvider* _settingsDataProvider;
    std::unique_ptr<CallHistoryDataProvider> _provider;
    MultiCallbackCache<std::vector<MyCall>> _myCallsCache;
    MultiCallbackCache<std::vector<MissedCall>> _missedCallsCache;
    // Whose lists the caches hold: user id and project id.
    CacheOwner _myCallsOwner;
    CacheOwner _missedCallsOwner;
};

}  // namespace softdesk
