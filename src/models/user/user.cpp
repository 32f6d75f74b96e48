/*
 * Builds the signed-in user from an account plus sign-in data, and stores and restores it as one
 * flat JSON object. fromJson() reads the account part first, checks the user's own members, and
 * hands everything to fromAccount(), which drops the cloud settings and push tokens. toJson()
 * writes the user's members and then fills in the account's. copyWith() changes a copy and leaves
 * the original as it was.
 */
#include "models/user/user.h"

namespace softdesk {

namespace {
constexpr const char* kUserRecord = "User";

// An absent date is a normal state and gives nothing, but a text that is present and cannot be
// parsed fails the whole record.
std::optional<QDateTime> readDate(const Json& j, const char* key) {
    const std::optional<QString> text = json::optionalString(j, kUserRecord, key);
    if (!text) return std::nullopt;
    const QDateTime dt = QDateTime::fromString(*text, Qt::ISODateWithMs);
    if (!dt.isValid()) json::fail(kUserRecord, key, "is not an ISO-8601 date-time");
    return dt;
}

// Uses the same format as readDate(), so milliseconds survive storing and reading.
Json dateOrNull(const std::optional<QDateTime>& dt) {
    return dt ? json::str(dt->toString(Qt::ISODateWithMs)) : Json(nullptr);
}
}  // namespace

// The base comparison covers the account part. A member added to User must be listed here to
// count.
bool User::operator==(const User& o) const {
    return appStatus == o.appStatus && username == o.username && password == o.password &&
           qvdPassword == o.qvdPassword && qvdSip == o.qvdSip && dndUntil == o.dndUntil &&
           projectStatusTime == o.projectStatusTime && miniCrmAccess == o.miniCrmAccess &&
           loginType == o.loginType && Account::operator==(o);
}

User User::fromAccount(const Account& account, AppStatus appStatus, const QString& username,
                       const QString& password, const QString& qvdPassword, const QString& qvdSip,
                       std::optional<QDateTime> dndUntil, std::optional<QDateTime> projectStatusTime,
                       std::optional<QString> apiToken, bool crmIntegrationExists, bool crmIntegrationEnabled,
                       std::optional<MiniCrmAccess> miniCrmAccess, LoginType loginType) {
    User u;
    // Assigns just the Account part of the new user. This must come first: the lines below clear
    // or replace some of the members it copies.
    static_cast<Account&>(u) = account;
    u.settings.reset();
    u.pushTokens.reset();
    // The token and the two CRM flags come from the parameters, not from the account, so a caller
    // can pass values that differ from the account's.
    u.apiToken = std::move(apiToken);
    u.crmIntegrationExists = crmIntegrationExists;
    u.crmIntegrationEnabled = crmIntegrationEnabled;
    u.appStatus = appStatus;
    u.username = username;
    u.password = password;
    u.qvdPassword = qvdPassword;
    u.qvdSip = qvdSip;
    u.dndUntil = std::move(dndUntil);
    u.projectStatusTime = std::move(projectStatusTime);
    u.miniCrmAccess = std::move(miniCrmAccess);
    u.loginType = loginType;
    return u;
}

User User::fromJson(const Json& j) {
    const Account account = Account::fromJson(j);
    // A missing presence reads as 0, online. The range is checked before the number is cast to the
    // enum: with a count of 4, 3 is accepted and 4 fails.
    const long long status = json::optionalInt(j, kUserRecord, "appStatus").value_or(0);
    if (status < 0 || status >= kAppStatusCount) json::fail(kUserRecord, "appStatus", "is out of range");
    const QString username = json::requireString(j, kUserRecord, "username");
    const QString password = json::requireString(j, kUserRecord, "password");
    const QString qvdPassword = json::requireString(j, kUserRecord, "qvdPassword");
    const QString qvdSip = json::requireString(j, kUserRecord, "qvdSip");
    const std::optional<LoginType> loginType =
        loginTypeFromName(json::requireString(j, kUserRecord, "loginType"));
    // An unknown name fails here, so the optional can be dereferenced below.
    if (!loginType) json::fail(kUserRecord, "loginType", "is not a known login type");
    const std::optional<QDateTime> dndUntil = readDate(j, "dndUntil");
    const std::optional<QDateTime> projectStatusTime = readDate(j, "projectStatusTime");
    std::optional<MiniCrmAccess> crm;
    auto it = j.find("miniCrmAccess");
    // Null means the same as absent, since toJson() writes null when there is no access.
    if (it != j.end() && !it->is_null()) {
        if (!it->is_object()) json::fail(kUserRecord, "miniCrmAccess", "is not an object");
        crm = MiniCrmAccess::fromJson(*it);
    }
    return fromAccount(account, static_cast<AppStatus>(status), username, password, qvdPassword, qvdSip,
                       dndUntil, projectStatusTime, account.apiToken, account.crmIntegrationExists,
                       account.crmIntegrationEnabled, crm, *loginType);
}

Json User::toJson() const {
    Json j = Json::object();
    j["appStatus"] = static_cast<int>(appStatus);
    j["username"] = json::str(username);
    j["password"] = json::str(password);
    j["qvdPassword"] = json::str(qvdPassword);
    j["qvdSip"] = json::str(qvdSip);
    j["apiToken"] = json::strOrNull(apiToken);
    j["crmIntegrationExists"] = crmIntegrationExists;
    j["loginType"] = json::str(loginTypeName(loginType));
    j["dndUntil"] = dateOrNull(dndUntil);
    j["projectStatusTime"] = dateOrNull(projectStatusTime);
    j["miniCrmAccess"] = miniCrmAccess ? miniCrmAccess->toJson() : Json(nullptr);
    j["hasAccessToPowerDialer"] = hasAccessToPowerDialer;
    j["campaignsHasNumbersForPowerDialer"] = campaignsHasNumbersForPowerDialer;
    // The account's members follow; those already written keep their place.
    const Json account = Account::toJson();
    for (auto it = account.begin(); it != account.end(); ++it) {
        // Members that both parts write, such as apiToken, are skipped here; others, such as id
        // and crmIntegrationEnabled, enter the object only through this loop.
        if (!j.contains(it.key())) j[it.key()] = it.value();
    }
    return j;
}

// An unset optional means "keep", so a time or the CRM access can be replaced this way but not
// cleared.
User User::copyWith(const UserChanges& c) const {
    User u = *this;
    if (c.appStatus) u.appStatus = *c.appStatus;
    if (c.campaignsHasNumbersForPowerDialer)
        u.campaignsHasNumbersForPowerDialer = *c.campaignsHasNumbersForPowerDialer;
    if (c.dndUntil) u.dndUntil = c.dndUntil;
    if (c.hasAccessToPowerDialer) u.hasAccessToPowerDialer = *c.hasAccessToPowerDialer;
    if (c.miniCrmAccess) u.miniCrmAccess = c.miniCrmAccess;
    if (c.projectStatusTime) u.projectStatusTime = c.projectStatusTime;
    return u;
}

}  // namespace softdesk
