/*
 * Answers push requests on the desktop, where they are unsupported, by logging a warning.
 */
#include "app/push_managers/push_manager.h"

#include "base/app_logs.h"

namespace softdesk {

bool UnsupportedPushManager::isPlatformCompliant() {
    log.w("UnsupportedPushManager:isPlatformCompliant");
    return false;
}

// A missing token is an empty optional, not an exception.
QCoro::Task<std::optional<QString>> UnsupportedPushManager::getPushToken() {
    log.w("UnsupportedPushManager:getPushToken");
    co_return std::nullopt;
}

PushManager& appPushManager() {
    static UnsupportedPushManager manager;
    return manager;
}

}  // namespace softdesk
