#pragma once

// Whose data a repository's cache holds: the signed-in user's id and project.
// A cache filled for one user is dropped before another user reads it,
// whether or not the shell disposed it at the sign-out.

#include "models/user/user.h"

#include <QCoroTask>

#include <optional>
#include <utility>

namespace softdesk {

using CacheOwner = std::optional<std::pair<long long, long long>>;

inline CacheOwner cacheOwnerOf(const std::optional<User>& user) {
    if (!user) return std::nullopt;
    return std::pair<long long, long long>(user->userId, user->id);
}

// Empties `cache` when `owner` is not the one it was filled for.
template <typename Cache>
QCoro::Task<> keepCacheFor(Cache& cache, CacheOwner& filledFor, CacheOwner owner) {
    if (owner == filledFor) co_return;
    QCoro::Task<> drop = cache.dispose();
    co_await std::move(drop);
    filledFor = owner;
}

}  // namespace softdesk
