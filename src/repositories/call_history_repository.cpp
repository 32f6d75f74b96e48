/*
 * Fetches the signed-in user's own calls and missed calls, either directly or through one cache
 * per list. A cached read first compares the stored user with the one the cache was filled for,
 * drops the list when they differ, and then lets the cache decide whether to run the direct fetch.
 * Each direct fetch reads the user and settings anew, so changed limits apply from the next fetch
 * on. The two lists share the providers but no cached state, so one can be refreshed or dropped
 * without the other.
 */
#include "repositories/call_history_repository.h"

#include "data_providers/store_data_providers/settings_data_provider.h"
#include "data_providers/store_data_providers/user_data_provider.h"

#include <stdexcept>

namespace softdesk {

namespace {

struct Inputs {
    User user;
    CallHistorySettings settings;
};

// Returns copies, so a sign-out during the request cannot change the values it was started with.
// Either missing record throws before a request is made; inside the calling coroutines that
// exception surfaces when their task is awaited. The tag puts the caller's name into the message.
Inputs readInputs(UserDataProvider* users, SettingsDataProvider* settings, const char* tag) {
    std::optional<User> user = users->getUser();
    if (!user) throw std::runtime_error(std::string(tag) + ": nobody is signed in");
    const std::optional<Settings> stored = settings->getSettings();
    if (!stored) throw std::runtime_error(std::string(tag) + ": no settings are stored");
    return {std::move(*user), stored->callHistorySettings};
}

}  // namespace

// The clock is copied into each cache, not moved, because both need one.
CallHistoryRepository::CallHistoryRepository(UserDataProvider* userDataProvider,
                                             SettingsDataProvider* settingsDataProvider,
                                             std::unique_ptr<CallHistoryDataProvider> provider,
                                             CacheClock cacheClock)
    : _userDataProvider(userDataProvider),
      _settingsDataProvider(settingsDataProvider),
      _provider(std::move(provider)),
      _myCallsCache(cacheClock),
      _missedCallsCache(cacheClock) {}

QCoro::Task<std::vector<MyCall>> CallHistoryRepository::getMyCallsList() {
    log.d("CallHistoryRepository:getMyCallsList");
    const Inputs in =
        readInputs(_userDataProvider, _settingsDataProvider, "CallHistoryRepository:getMyCallsList");
    // Named tasks: g++ 12 mishandles temporaries that live across a co_await.
    QCoro::Task<std::vector<MyCall>> task = _provider->getMyCallList(
        in.settings.periodInDays, in.settings.callsLimit, in.user.extensionNumber, in.user.kongAuthKey);
    std::vector<MyCall> calls = co_await std::move(task);
    co_return calls;
}

QCoro::Task<std::vector<MissedCall>> CallHistoryRepository::getMissedCallsList() {
    log.d("CallHistoryRepository:getMissedCallsList");
    const Inputs in =
        readInputs(_userDataProvider, _settingsDataProvider, "CallHistoryRepository:getMissedCallsList");
    // Missed calls are asked for by project id and user id, whereas the own calls above go by
    // extension number.
    QCoro::Task<std::vector<MissedCall>> task = _provider->getMissedCallList(
        in.settings.periodInDays, in.settings.callsLimit, in.user.id, in.user.userId, in.user.kongAuthKey);
    std::vector<MissedCall> calls = co_await std::move(task);
    co_return calls;
}

QCoro::Task<std::vector<MyCall>> CallHistoryRepository::getCachedMyCallsList(OnMyCallsDone onDeferredDone) {
    log.d("CallHistoryRepository:getCachedMyCallsList");
    // With a list filled for user 7 in project 3, a read by user 7 in project 4 compares unequal
    // and empties the cache. After a sign-out the owner is empty, which also differs, so the old
    // list is dropped and the fetch then fails for want of a user.
    QCoro::Task<> owned =
        keepCacheFor(_myCallsCache, _myCallsOwner, cacheOwnerOf(_userDataProvider->getUser()));
    co_await std::move(owned);
    // The fetch keeps a pointer to this repository, which therefore has to outlive a running
    // refresh. The callback is wrapped because calling an empty std::function throws.
    QCoro::Task<std::vector<MyCall>> task =
        _myCallsCache.get([this] { return getMyCallsList(); },
                          [onDeferredDone](const std::vector<MyCall>& calls) {
                              if (onDeferredDone) onDeferredDone(calls);
                          });
    std::vector<MyCall> calls = co_await std::move(task);
    co_return calls;
}

QCoro::Task<std::vector<MissedCall>> CallHistoryRepository::getCachedMissedCallsList(
    OnMissedCallsDone onDeferredDone) {
    log.d("CallHistoryRepository:getCachedMissedCallsList");
    // The missed calls have an owner mark of their own; sharing one would let the first list's
    // check hide that the second is still another user's.
    QCoro::Task<> owned =
        keepCacheFor(_missedCallsCache, _missedCallsOwner, cacheOwnerOf(_userDataProvider->getUser()));
    co_await std::move(owned);
    QCoro::Task<std::vector<MissedCall>> task =
        _missedCallsCache.get([this] { return getMissedCallsList(); },
                              [onDeferredDone](const std::vector<MissedCall>& calls) {
                                  if (onDeferredDone) onDeferredDone(calls);
                              });
    std::vector<MissedCall> calls = co_await std::move(task);
    co_return calls;
}

// The owner marks stay as they are: the same user's next read finds them equal, skips the drop and
// fetches into the emptied cache.
QCoro::Task<> CallHistoryRepository::dispose() {
    log.d("CallHistoryRepository:dispose");
    QCoro::Task<> missed = _missedCallsCache.dispose();
    co_await std::move(missed);
    QCoro::Task<> mine = _myCallsCache.dispose();
    co_await std::move(mine);
}

}  // namespace softdesk
