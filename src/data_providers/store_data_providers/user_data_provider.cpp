/*
 * Keeps one user record in the local store and tells ApiClient, at every read, store and clear
 * here, whose session its calls belong to. Writes are started through the base class and not
 * waited for; a later flush of the store tells whether they reached the file.
 */
#include "data_providers/store_data_providers/user_data_provider.h"

#include "api/api_client.h"
#include "base/app_logs.h"

namespace softdesk {

namespace {

// Who the server data providers' headers belong to: the user, the project
// and the SIP login of the session; nobody when none is stored.
void noteApiSessionOwner(const std::optional<User>& user) {
    // A user with userId 7, id 3, username "ann" and qvdSip "101" gives "7|3|ann|101"; without a
    // user the owner is the empty string.
    ApiClient::setSessionOwner(user ? QString::number(user->userId) + "|" + QString::number(user->id) + "|" +
                                          user->username + "|" + user->qvdSip
                                    : QString());
}

}  // namespace

std::optional<User> UserDataProvider::getUser() {
    log.d("UserDataProvider:getUser");
    try {
        const std::optional<Json> stored = _localStorage->get(kKey);
        std::optional<User> user;
        if (stored) user = User::fromJson(*stored);
        noteApiSessionOwner(user);
        return user;
    } catch (const std::exception& e) {
        log.e("UserDataProvider:getUser", e);
        // A record that cannot be parsed counts as nobody signed in, so an owner set earlier must
        // not stay.
        noteApiSessionOwner(std::nullopt);
        return std::nullopt;
    }
}

bool UserDataProvider::setUser(const User& user) {
    log.d("UserDataProvider:setUser");
    noteApiSessionOwner(user);
    startWrite(_localStorage->set(kKey, user.toJson()), "UserDataProvider:setUser");
    // The started write reports its own failure only to the log, so the flush supplies the answer
    // for the caller.
    const bool saved = _localStorage->flush();
    if (!saved) log.w("UserDataProvider:setUser", "the user is not in the local store");
    return saved;
}

bool UserDataProvider::isSaved() {
    log.d("UserDataProvider:isSaved");
    return _localStorage->flush();
}

void UserDataProvider::clear() {
    log.d("UserDataProvider:clear");
    noteApiSessionOwner(std::nullopt);
    startWrite(_localStorage->remove(kKey), "UserDataProvider:clear");
}

}  // namespace softdesk
