#pragma once

#include "base/json_helpers.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace softdesk {

struct Settings;

struct AccountDepartment {
    long long id = 0;
    QString name;

    bool operator==(const AccountDepartment&) const = default;

    static AccountDepartment fromJson(const Json& j);
    Json toJson() const;
};

using PushTokens = QMap<QString, std::optional<QString>>;

// One project account a sign-in may use, as the service returns it.
struct Account {
    long long id = 0;
    QString kongAuthKey;
    bool qvdProductEnabled = false;
    QString employeeFio;
    std::optional<QString> tarnId;
    QString extensionNumber;
    long long staffId = 0;
    long long userId = 0;
    QString server;
    QString registrationServer;
    QString host;
    QList<AccountDepartment> departments;
    QStringList sipForQvd;
    std::optional<QString> apiToken;
    std::optional<QString> userSocialNetworkId;
    bool crmIntegrationExists = false;
    bool crmIntegrationEnabled = false;
    // The cloud copy of the settings (read from Base64; never written back).
    // Null when the answer had none or an unreadable one, and in a User.
    std::shared_ptr<const Settings> settings;
    bool hasAccessToPowerDialer = false;
    bool campaignsHasNumbersForPowerDialer = false;
    std::optional<PushTokens> pushTokens;

    // The cloud settings, or the defaults when there are none.
    Settings cloudSettings() const;

    // Equality leaves `settings` out.
    bool operator==(const Account& other) const;

    // Throws ModelError when a required member is missing or mistyped.
    static Account fromJson(const Json& j);
    Json toJson() const;
};

}  // namespace softdesk
