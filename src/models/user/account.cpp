/*
 * Converts a project account between the service's JSON and the Account record. Reading is strict
 * for the required members, whose failure ends the whole read, and lenient for the cloud settings
 * and push tokens, which become absent when they cannot be used. Writing mirrors the reading
 * member by member except for the settings, so a record that is written and read back has none.
 * Equality ignores the settings too and therefore holds across such a round trip.
 */
#include "models/user/account.h"

#include "models/model_log.h"
#include "models/settings/settings.h"

namespace softdesk {

namespace {
constexpr const char* kAccountRecord = "Account";

// "sipForQvd" items are taken as their text: numbers become decimal texts.
QString itemText(const Json& item) {
    // A string is taken directly because dump() would put quotes around it; the number 101 dumps
    // to the text 101.
    if (item.is_string()) return json::toQString(item.get<std::string>());
    return json::toQString(item.dump());
}

// A null value keeps its key with no token, while one value of another type discards the whole
// map: a null and a text give two entries, but a text and a number give nothing. The error is not
// raised, so the account itself still loads.
std::optional<PushTokens> readPushTokens(const Json& j) {
    auto it = j.find("pushTokens");
    if (it == j.end() || !it->is_object()) return std::nullopt;
    PushTokens tokens;
    for (auto t = it->begin(); t != it->end(); ++t) {
        if (t.value().is_null()) {
            tokens.insert(json::toQString(t.key()), std::nullopt);
        } else if (t.value().is_string()) {
            tokens.insert(json::toQString(t.key()), json::toQString(t.value().get<std::string>()));
        } else {
            return std::nullopt;
        }
    }
    return tokens;
}
}  // namespace

AccountDepartment AccountDepartment::fromJson(const Json& j) {
    AccountDepartment d;
    d.id = json::requireInt(j, "AccountDepartment", "id");
    d.name = json::requireString(j, "AccountDepartment", "name");
    return d;
}

Json AccountDepartment::toJson() const {
    Json j = Json::object();
    j["id"] = id;
    j["name"] = json::str(name);
    return j;
}

// Returns a copy, so a caller may change the result without touching the record that copies of
// this Account share through the pointer.
Settings Account::cloudSettings() const { return settings ? *settings : Settings::defaultState(); }

// Written out by hand because a defaulted comparison would compare the settings pointers, and two
// reads of the same answer would then differ. A member added to the struct takes part only once it
// is listed here.
bool Account::operator==(const Account& o) const {
    return id == o.id && kongAuthKey == o.kongAuthKey && qvdProductEnabled == o.qvdProductEnabled &&
           employeeFio == o.employeeFio && tarnId == o.tarnId && extensionNumber == o.extensionNumber &&
           staffId == o.staffId && userId == o.userId && server == o.server &&
           registrationServer == o.registrationServer && host == o.host && departments == o.departments &&
           sipForQvd == o.sipForQvd && apiToken == o.apiToken &&
           userSocialNetworkId == o.userSocialNetworkId && crmIntegrationExists == o.crmIntegrationExists &&
           crmIntegrationEnabled == o.crmIntegrationEnabled &&
           hasAccessToPowerDialer == o.hasAccessToPowerDialer &&
           campaignsHasNumbersForPowerDialer == o.campaignsHasNumbersForPowerDialer &&
           pushTokens == o.pushTokens;
}

Account Account::fromJson(const Json& j) {
    Account a;
    a.id = json::requireInt(j, kAccountRecord, "id");
    a.kongAuthKey = json::requireString(j, kAccountRecord, "kongAuthKey");
    a.qvdProductEnabled = json::requireBool(j, kAccountRecord, "qvdProductEnabled");
    a.employeeFio = json::requireString(j, kAccountRecord, "employeeFio");
    a.tarnId = json::optionalString(j, kAccountRecord, "tarnId");
    a.extensionNumber = json::requireString(j, kAccountRecord, "extensionNumber");
    a.staffId = json::requireInt(j, kAccountRecord, "staffId");
    a.userId = json::requireInt(j, kAccountRecord, "userId");
    a.server = json::requireString(j, kAccountRecord, "server");
    a.registrationServer = json::requireString(j, kAccountRecord, "registrationServer");
    a.host = json::requireString(j, kAccountRecord, "host");
    // The answer's order is kept, and order counts in the comparison. One department without an id
    // or name fails the whole account.
    for (const Json& d : json::requireArray(j, kAccountRecord, "departments"))
        a.departments << AccountDepartment::fromJson(d);
    for (const Json& s : json::requireArray(j, kAccountRecord, "sipForQvd"))
        a.sipForQvd << itemText(s);
    a.apiToken = json::optionalString(j, kAccountRecord, "apiToken");
    a.userSocialNetworkId = json::optionalString(j, kAccountRecord, "userSocialNetworkId");
    // A missing flag reads as false, so it cannot be told apart later from an explicit false. The
    // two power dialer flags below follow the same rule.
    a.crmIntegrationExists = json::optionalBool(j, kAccountRecord, "crmIntegrationExists").value_or(false);
    a.crmIntegrationEnabled = json::optionalBool(j, kAccountRecord, "crmIntegrationEnabled").value_or(false);

    // A cloud copy that is missing or unreadable stays null: the sign-in
    // then keeps the device's own settings.
    std::optional<QString> cloud;
    auto s = j.find("settings");
    if (s != j.end() && s->is_string()) {
        cloud = json::toQString(s->get<std::string>());
    } else if (s != j.end() && !s->is_null()) {
        // A value of the wrong type is logged and then handled like a missing one; an explicit
        // null is passed over silently.
        modelLogError("Settings:fromBase64", "the cloud settings are not a text");
    }
    // Reached with or without a text. The shared record is created only when a value was really
    // read, which is what keeps the pointer null in the other cases.
    if (std::optional<Settings> read = Settings::readBase64(cloud))
        a.settings = std::make_shared<const Settings>(std::move(*read));

    a.hasAccessToPowerDialer =
        json::optionalBool(j, kAccountRecord, "hasAccessToPowerDialer").value_or(false);
    a.campaignsHasNumbersForPowerDialer =
        json::optionalBool(j, kAccountRecord, "campaignsHasNumbersForPowerDialer").value_or(false);
    a.pushTokens = readPushTokens(j);
    return a;
}

Json Account::toJson() const {
    Json j = Json::object();
    j["id"] = id;
    j["kongAuthKey"] = json::str(kongAuthKey);
    j["qvdProductEnabled"] = qvdProductEnabled;
    j["employeeFio"] = json::str(employeeFio);
    j["tarnId"] = json::strOrNull(tarnId);
    j["extensionNumber"] = json::str(extensionNumber);
    j["staffId"] = staffId;
    j["userId"] = userId;
    j["server"] = json::str(server);
    j["registrationServer"] = json::str(registrationServer);
    j["host"] = json::str(host);
    // The array is written even when there are no departments, because fromJson() requires the
    // member.
    Json deps = Json::array();
    for (const AccountDepartment& d : departments)
        deps.push_back(d.toJson());
    j["departments"] = deps;
    Json sips = Json::array();
    // Items go out as strings even when they arrived as numbers; itemText() reads both forms to
    // the same text.
    for (const QString& s : sipForQvd)
        sips.push_back(json::str(s));
    j["sipForQvd"] = sips;
    j["apiToken"] = json::strOrNull(apiToken);
    j["userSocialNetworkId"] = json::strOrNull(userSocialNetworkId);
    j["crmIntegrationExists"] = crmIntegrationExists;
    j["crmIntegrationEnabled"] = crmIntegrationEnabled;
    j["hasAccessToPowerDialer"] = hasAccessToPowerDialer;
    j["campaignsHasNumbersForPowerDialer"] = campaignsHasNumbersForPowerDialer;
    // Absent tokens are written as null and an empty map as an empty object, so readPushTokens()
    // restores the difference.
    if (pushTokens) {
        Json tokens = Json::object();
        for (auto it = pushTokens->begin(); it != pushTokens->end(); ++it) {
            tokens[json::fromQString(it.key())] = json::strOrNull(it.value());
        }
        j["pushTokens"] = tokens;
    } else {
        j["pushTokens"] = nullptr;
    }
    return j;
}

}  // namespace softdesk
