#pragma once

#include <QByteArray>
#include <QString>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "http_exchange.h"
#include "kamailio_calls.h"

namespace local_service {

struct DemoLogin {
    QString login;
    QByteArray digest;  // md5hex(login ":" realm ":" password); empty for e-mail logins
};

// One project of a user: what the sign-in answer lists as an account.
struct DemoAccount {
    qint64 projectId = 0;
    qint64 staffId = 0;
    std::string extensionNumber;
    std::vector<std::string> sipForQvd;
    std::optional<std::string> tarnId;
    std::optional<std::string> apiToken;
    bool hasAccessToPowerDialer = false;
};

struct DemoUser {
    qint64 userId = 0;
    std::string employeeFio;
    std::vector<DemoLogin> logins;
    QByteArray passwordDigest;  // md5hex(password), for e-mail logins
    std::optional<std::string> socialNetworkId;
    std::vector<DemoAccount> accounts;

    const DemoAccount* account(qint64 projectId) const;
    bool ownsSip(const std::string& sip) const;
};

struct DemoProject {
    qint64 id = 0;
    std::string kongAuthKey;
    bool qvdProductEnabled = true;
    std::string server;
    std::string registrationServer;
    std::string host;
    Json departments = Json::array();
    bool crmIntegrationExists = false;
    bool crmIntegrationEnabled = false;
    Json status;
    std::vector<DemoCall> calls;          // rows of the calls list, with "employee_number"
    std::vector<DemoCall> missedCalls;    // rows of the missed-calls report, with "userId"
    std::map<qint64, Json> campaignRows;  // staff id -> array of campaign rows
};

// The demo data set, read once at start from the built-in file or --data.
class DemoData {
public:
    // Throws std::exception with a readable text when the file is not valid.
    static DemoData fromJson(const QByteArray& text);

    QString sipRealm;
    QString oauthClientId;
    Json latestVersion;  // {"version": "x.y.z", "severity": "..."} or null
    std::map<std::string, std::string> sipPasswords;
    std::vector<DemoProject> projects;
    std::vector<DemoUser> users;

    const DemoUser* userByLogin(const QString& login) const;
    const DemoUser* userById(qint64 userId) const;
    const DemoUser* userBySip(const std::string& sip) const;
    const DemoUser* googleUser() const;
    const DemoProject* project(qint64 id) const;
    const DemoProject* projectByKey(const std::string& key) const;
    bool knowsTarnId(const std::string& tarnId) const;
};

}  // namespace local_service
