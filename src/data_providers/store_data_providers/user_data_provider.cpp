#include "data_providers/store_data_providers/user_data_provider.h"

#include "base/app_logs.h"

namespace softdesk {

std::optional<User> UserDataProvider::getUser() {
    log.d("UserDataProvider:getUser");
    try {
        const std::optional<Json> stored = _localStorage->get(kKey);
        if (!stored) return std::nullopt;
        return User::fromJson(*stored);
    } catch (const std::exception& e) {
        log.e("UserDataProvider:getUser", e);
        return std::nullopt;
    }
}

void UserDataProvider::setUser(const User& user) {
    log.d("UserDataProvider:setUser");
    startWrite(_localStorage->set(kKey, user.toJson()), "UserDataProvider:setUser");
}

void UserDataProvider::clear() {
    log.d("UserDataProvider:clear");
    startWrite(_localStorage->remove(kKey), "UserDataProvider:clear");
}

}  // namespace softdesk
