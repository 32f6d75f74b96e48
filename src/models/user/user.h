#pragma once

#include "models/user/account.h"
#include "models/user/login_type.h"
#include "models/user/mini_crm_access.h"

#include <QDateTime>

#include <optional>

namespace softdesk {

// The fields User::copyWith may replace; an unset field keeps its value.
struct UserChanges {
    std::optional<AppStatus> appStatus = std::nullopt;
    std::optional<bool> campaignsHasNumbersForPowerDialer = std::nullopt;
    std::optional<QDateTime> dndUntil = std::nullopt;
    std::optional<bool> hasAccessToPowerDialer = std::nullopt;
    std::optional<MiniCrmAccess> miniCrmAccess = std::nullopt;
    std::optional<QDateTime> projectStatusTime = std::nullopt;
};

// The signed-in user: the chosen account plus presence, credentials and the
// chosen SIP login. `settings` and `pushTokens` are always absent here.
struct User : Account {
    AppStatus appStatus = AppStatus::online;
    QString username;
    QString password;
    QString qvdPassword;
    QString qvdSip;
    LoginType loginType = LoginType::credentials;
    std::optional<QDateTime> dndUntil;
    std::optional<QDateTime> projectStatusTime;
    std::optional<MiniCrmAccess> miniCrmAccess;

    bool operator==(const User& other) const;

    static User fromAccount(const Account& account, AppStatus appStatus, const QString& username,
                            const QString& password, const QString& qvdPassword, const QString& qvdSip,
                            std::optional<QDateTime> dndUntil, std::optional<QDateTime> projectStatusTime,
                            std::optional<QString> apiToken, bool crmIntegrationExists,
                            bool crmIntegrationEnabled, std::optional<MiniCrmAccess> miniCrmAccess,
                            LoginType loginType);

    // Throws ModelError for a record that cannot be read.
    static User fromJson(const Json& j);
    Json toJson() const;

    User copyWith(const UserChanges& changes) const;
};

}  // namespace softdesk
