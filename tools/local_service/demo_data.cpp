/*
 * Turns the JSON text of the demo data into one DemoData value and answers lookups in it. Loading
 * goes in a fixed order, SIP passwords, then projects, then users, because the accounts of a user
 * are checked against the first two. The lookups walk the lists in file order and stop at the
 * first match; without one they give nullptr or false. The pointers they return lead into the
 * vectors of the object, so they hold only while it lives and those vectors stay unchanged.
 */
#include "demo_data.h"

#include <QDateTime>

#include <stdexcept>

namespace local_service {

namespace {

// A missing key and an explicit null both mean "no value". An empty string is kept as a value, and
// another type throws.
std::optional<std::string> optionalText(const Json& object, const char* key) {
    if (!object.contains(key) || object.at(key).is_null()) return std::nullopt;
    return object.at(key).get<std::string>();
}

// Rows carry "minutesAgo" so that the demo history always lies within the
// last days; the server's "calldate" text is made from it at start.
DemoCall readCall(const Json& source, const QDateTime& now) {
    DemoCall call;
    const qint64 minutesAgo = source.at("minutesAgo").get<qint64>();
    // Both times of a call come from this one moment, so they agree. With "minutesAgo" 90 it lies
    // 5400 seconds before now; unixTime holds it as seconds since the epoch, "calldate" as local
    // time.
    const QDateTime when = now.addSecs(-60 * minutesAgo);
    call.unixTime = when.toSecsSinceEpoch();
    for (const auto& [key, value] : source.items()) {
        if (key == "minutesAgo") {
            call.row["calldate"] = when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString();
        } else {
            // Other fields pass through unchanged, so the data file can give a row new columns
            // without a change here.
            call.row[key] = value;
        }
    }
    return call;
}

}  // namespace

// Gives nullptr when the user has no account in that project, so callers must check.
const DemoAccount* DemoUser::account(qint64 projectId) const {
    for (const auto& account : accounts) {
        if (account.projectId == projectId) return &account;
    }
    return nullptr;
}

// Looks through the accounts of all the user's projects, not just one.
bool DemoUser::ownsSip(const std::string& sip) const {
    for (const auto& account : accounts) {
        for (const auto& own : account.sipForQvd) {
            if (own == sip) return true;
        }
    }
    return false;
}

// Fields read with at() are required and throw when missing, even where the struct has a default,
// as with "qvdProductEnabled"; those read with value() are optional. The result is built in a
// local object, so a failure never hands out half-loaded data.
DemoData DemoData::fromJson(const QByteArray& text) {
    const Json root = Json::parse(text.begin(), text.end());
    DemoData data;
    data.sipRealm = QString::fromStdString(root.at("sipRealm").get<std::string>());
    data.oauthClientId = QString::fromStdString(root.at("oauthClientId").get<std::string>());
    data.latestVersion = root.value("latestVersion", Json());

    for (const auto& sip : root.at("sipAccounts")) {
        // If a login is listed twice, the later password replaces the earlier one.
        data.sipPasswords[sip.at("login").get<std::string>()] = sip.at("password").get<std::string>();
    }

    // Taken once for the whole file, so rows with equal "minutesAgo" get the same time in every
    // project.
    const QDateTime now = QDateTime::currentDateTime();
    for (const auto& source : root.at("projects")) {
        DemoProject project;
        project.id = source.at("id").get<qint64>();
        project.kongAuthKey = source.at("kongAuthKey").get<std::string>();
        project.qvdProductEnabled = source.at("qvdProductEnabled").get<bool>();
        project.server = source.at("server").get<std::string>();
        project.registrationServer = source.at("registrationServer").get<std::string>();
        project.host = source.at("host").get<std::string>();
        project.departments = source.at("departments");
        project.crmIntegrationExists = source.value("crmIntegrationExists", false);
        project.crmIntegrationEnabled = source.value("crmIntegrationEnabled", false);
        project.status = source.at("status");
        for (const auto& call : source.value("calls", Json::array()))
            project.calls.push_back(readCall(call, now));
        for (const auto& call : source.value("missedCalls", Json::array())) {
            project.missedCalls.push_back(readCall(call, now));
        }
        for (const auto& entry : source.value("campaignRows", Json::array())) {
            // A second entry for the same staff id replaces the rows of the first; they are not
            // joined.
            project.campaignRows[entry.at("staffId").get<qint64>()] = entry.at("rows");
        }
        data.projects.push_back(std::move(project));
    }

    for (const auto& source : root.at("users")) {
        DemoUser user;
        user.userId = source.at("userId").get<qint64>();
        user.employeeFio = source.at("employeeFio").get<std::string>();
        // Hex digests are kept in lower case however the file spells them, so there is only one
        // form to compare with.
        user.passwordDigest =
            QByteArray::fromStdString(source.at("passwordDigest").get<std::string>()).toLower();
        user.socialNetworkId = optionalText(source, "socialNetworkId");
        for (const auto& login : source.at("logins")) {
            user.logins.push_back(
                {QString::fromStdString(login.at("login").get<std::string>()),
                 QByteArray::fromStdString(login.value("digest", std::string())).toLower()});
        }
        for (const auto& entry : source.at("accounts")) {
            DemoAccount account;
            account.projectId = entry.at("projectId").get<qint64>();
            account.staffId = entry.at("staffId").get<qint64>();
            account.extensionNumber = entry.at("extensionNumber").get<std::string>();
            account.sipForQvd = entry.at("sipForQvd").get<std::vector<std::string>>();
            account.tarnId = optionalText(entry, "tarnId");
            account.apiToken = optionalText(entry, "apiToken");
            account.hasAccessToPowerDialer = entry.value("hasAccessToPowerDialer", false);
            // Works on the half-built object because the projects are already in it. A wrong id
            // stops the load here, so every account in the finished data has its project.
            if (!data.project(account.projectId)) {
                throw std::runtime_error("user " + std::to_string(user.userId) + ": unknown project " +
                                         std::to_string(account.projectId));
            }
            for (const auto& sip : account.sipForQvd) {
                // Each SIP login of an account must have an entry in "sipAccounts", so a later
                // password lookup for it finds one.
                if (!data.sipPasswords.count(sip))
                    throw std::runtime_error("SIP login without password: " + sip);
            }
            user.accounts.push_back(std::move(account));
        }
        data.users.push_back(std::move(user));
    }
    return data;
}

const DemoUser* DemoData::userByLogin(const QString& login) const {
    // E-mail logins compare without case, SIP-style logins exactly (the
    // latter are part of their digest).
    const bool email = login.contains(QLatin1Char('@'));
    for (const auto& user : users) {
        for (const auto& own : user.logins) {
            // The login asked for picks the rule, not the stored one: "A@B" finds "a@b", but
            // "Line1" does not find "line1".
            if (email ? own.login.compare(login, Qt::CaseInsensitive) == 0 : own.login == login) return &user;
        }
    }
    return nullptr;
}

const DemoUser* DemoData::userById(qint64 userId) const {
    for (const auto& user : users) {
        if (user.userId == userId) return &user;
    }
    return nullptr;
}

// If two users list the same SIP login, the one earlier in the file is returned.
const DemoUser* DemoData::userBySip(const std::string& sip) const {
    for (const auto& user : users) {
        if (user.ownsSip(sip)) return &user;
    }
    return nullptr;
}

// Takes no id to search for: the first user with a "socialNetworkId" is the one, even if that text
// is empty.
const DemoUser* DemoData::googleUser() const {
    for (const auto& user : users) {
        if (user.socialNetworkId) return &user;
    }
    return nullptr;
}

const DemoProject* DemoData::project(qint64 id) const {
    for (const auto& project : projects) {
        if (project.id == id) return &project;
    }
    return nullptr;
}

const DemoProject* DemoData::projectByKey(const std::string& key) const {
    // Without this check an empty key would match a project whose own key is empty.
    if (key.empty()) return nullptr;
    for (const auto& project : projects) {
        if (project.kongAuthKey == key) return &project;
    }
    return nullptr;
}

bool DemoData::knowsTarnId(const std::string& tarnId) const {
    for (const auto& user : users) {
        for (const auto& account : user.accounts) {
            // An account without a tarnId matches nothing, not even an empty string, because an
            // optional without a value is unequal to every string.
            if (account.tarnId == tarnId) return true;
        }
    }
    return false;
}

}  // namespace local_service
