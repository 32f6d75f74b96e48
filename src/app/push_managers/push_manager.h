#pragma once

#include "base/app.h"

#include <optional>

namespace softdesk {

// Push notifications belong to the mobile builds; the desktop member only
// says so.
class PushManager : public App {
public:
    virtual QCoro::Task<std::optional<QString>> getPushToken() = 0;
};

class UnsupportedPushManager : public PushManager {
public:
    bool isPlatformCompliant() override;
    QCoro::Task<std::optional<QString>> getPushToken() override;

protected:
    QCoro::Task<bool> initialization() override { co_return false; }
    QString serviceName() const override { return "UnsupportedPushManager"; }
};

PushManager& appPushManager();

}  // namespace softdesk
