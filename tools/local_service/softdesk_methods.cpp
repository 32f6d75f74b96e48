// The JSON-RPC methods of the main back end (qvdBackendApi): sign-in,
// sign-out, project status, version check, settings upload, client IP,
// presence report and call-statistics report.
#include <QRegularExpression>

#include "endpoints.h"
#include "local_service.h"
#include "password_hash.h"

namespace local_service {

namespace {

// An unknown login and a wrong hash both end in this one error, so the caller cannot tell which it
// was.
const RpcError invalidLogin{rpc_code::serverError, "Invalid login or password", Json()};

// Eighteen digits are the limit because the largest such number, 999999999999999999, still fits a
// signed 64-bit integer; callers can convert an accepted text without overflow. Empty text, signs
// and spaces are refused.
bool isDecimal(const std::string& text) {
    if (text.empty() || text.size() > 18) return false;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// Tells whether the dialer still has a row to hand out. The cursor holds the index of the next
// row, and a missing cursor counts as 0: with 3 rows, cursor 2 gives true and cursor 3 gives
// false.
bool campaignHasRows(LocalService& service, const DemoProject& project, const DemoAccount& account) {
    const Json* rows = campaignRowsOf(service, project, account.staffId);
    if (!rows) return false;
    auto& cursors = service.state().dialerCursor;
    const auto cursor = cursors.find({project.id, account.staffId});
    const std::size_t next = cursor == cursors.end() ? 0 : cursor->second;
    return next < rows->size();
}

// One project of the sign-in answer, members in the account record's order.
Json accountJson(LocalService& service, const DemoUser& user, const DemoAccount& account) {
    const DemoProject& project = *service.data().project(account.projectId);
    Json out;
    out["id"] = project.id;
    out["kongAuthKey"] = project.kongAuthKey;
    out["qvdProductEnabled"] = project.qvdProductEnabled;
    out["employeeFio"] = user.employeeFio;
    // An optional member without a value is left out of the answer, not sent as null; the same
    // goes for apiToken and userSocialNetworkId.
    if (account.tarnId) out["tarnId"] = *account.tarnId;
    out["extensionNumber"] = account.extensionNumber;
    out["staffId"] = account.staffId;
    out["userId"] = user.userId;
    out["server"] = project.server;
    out["registrationServer"] = project.registrationServer;
    out["host"] = project.host;
    out["departments"] = project.departments;
    out["sipForQvd"] = account.sipForQvd;
    if (account.apiToken) out["apiToken"] = *account.apiToken;
    if (user.socialNetworkId) out["userSocialNetworkId"] = *user.socialNetworkId;
    out["crmIntegrationExists"] = project.crmIntegrationExists;
    out["crmIntegrationEnabled"] = project.crmIntegrationEnabled;
    // Settings are kept per user, so all accounts of one user carry the same upload. The member is
    // missing until saveSettings has stored something since the last reset.
    const auto settings = service.state().cloudSettings.find(user.userId);
    if (settings != service.state().cloudSettings.end()) out["settings"] = settings->second;
    out["hasAccessToPowerDialer"] = account.hasAccessToPowerDialer;
    out["campaignsHasNumbersForPowerDialer"] =
        account.hasAccessToPowerDialer && campaignHasRows(service, project, account);
    return out;
}

// Checks the login and the password hash of a sign-in call and gives the
// user. A SIP-style login (no at sign) of the credentials type is hashed over
// "login:realm:password", every other login over the password alone; both
// with the call's timestamp appended. Google sign-in sends an authorization
// code issued by the local OAuth page (hash over its nonce) or, later, the
// user id (hash over the social network id).
const DemoUser& authenticate(LocalService& service, const Params& params, bool acceptCode) {
    // Kept as text because its exact characters go into the hash: "007" and "7" give different
    // digests.
    const std::string timestamp = params.text("timestamp");
    if (!isDecimal(timestamp)) Params::fail("\"timestamp\" must be a decimal text");
    const std::string loginType = params.text("loginType");
    if (loginType != "credentials" && loginType != "googleOauth" && loginType != "appleOauth") {
        Params::fail("\"loginType\" must be credentials, googleOauth or appleOauth");
    }
    const Params data(params.object("data"));
    const QString login = QString::fromStdString(data.text("login"));
    const QByteArray hash = QByteArray::fromStdString(data.text("password"));
    const QByteArray stamp = QByteArray::fromStdString(timestamp);

    const DemoUser* user = nullptr;
    // Stays empty on each path that finds no usable credential; the check at the end treats that
    // as a refusal, so a branch need not throw by itself.
    QByteArray expected;
    std::string usedCode;
    if (loginType == "credentials") {
        user = service.data().userByLogin(login);
        // The at sign picks the digest: an e-mail login uses the user's password digest, a
        // SIP-style login the digest stored with that very login.
        if (user && login.contains(QLatin1Char('@'))) {
            expected = timedHash(user->passwordDigest, stamp);
        } else if (user) {
            for (const auto& own : user->logins) {
                if (own.login == login && !own.digest.isEmpty()) expected = timedHash(own.digest, stamp);
            }
        }
    } else if (loginType == "googleOauth") {
        // For Google sign-in the login field carries either the authorization code or the user id.
        const auto grant = service.state().oauthCodes.find(login.toStdString());
        // A code is 32 hex characters, over isDecimal's limit of 18, so a used or unaccepted code
        // can't be taken for a user id below and ends in refusal.
        if (acceptCode && grant != service.state().oauthCodes.end()) {
            user = service.data().userById(grant->second.userId);
            expected = timedHash(md5Hex(grant->second.nonce), stamp);
            // Copied now but erased only after the hash has matched, so a failed attempt does not
            // use up the code.
            usedCode = grant->first;
        } else if (isDecimal(login.toStdString())) {
            user = service.data().userById(login.toLongLong());
            if (user && user->socialNetworkId) {
                expected = timedHash(md5Hex(QByteArray::fromStdString(*user->socialNetworkId)), stamp);
            }
        }
    }
    // appleOauth: the desktop offers no Apple sign-in, so no demo user has one.
    if (!user || expected.isEmpty() || !sameDigest(expected, hash)) {
        service.logLine(QStringLiteral("sign-in refused (%1)").arg(QString::fromStdString(loginType)));
        throw invalidLogin;
    }
    // An authorization code is good for one sign-in.
    if (!usedCode.empty()) service.state().oauthCodes.erase(usedCode);
    return *user;
}

// Throws instead of returning null; some handlers call it only to check that the project exists
// and drop the result.
const DemoProject& projectOf(LocalService& service, qint64 projectId) {
    const DemoProject* project = service.data().project(projectId);
    if (!project) throw RpcError{rpc_code::serverError, "Project not found", Json()};
    return *project;
}

// "1.2.10" > "1.2.9": numeric, segment by segment; anything after the
// digits of a segment ("1.0.0-beta") is ignored.
std::vector<int> versionParts(const std::string& text) {
    // The parts are compared as vectors, first difference deciding: "1.9.5" gives {1, 9, 5} and
    // "1.10" gives {1, 10}, so the second is newer, although as plain text it would sort first.
    std::vector<int> parts;
    for (const QString& segment : QString::fromStdString(text).split(QLatin1Char('.'))) {
        static const QRegularExpression leadingDigits(QStringLiteral("^\\d+"));
        const auto match = leadingDigits.match(segment);
        // Nine digits keep toInt within range, since 999999999 is below 2147483647. A segment
        // without leading digits counts as 0.
        parts.push_back(match.hasMatch() ? match.captured().left(9).toInt() : 0);
    }
    return parts;
}

}  // namespace

// The handlers hold a plain pointer to the service, so it must outlive the endpoint they are added
// to. They share its state: saveSettings writes what a later sign-in returns, and sign-in uses up
// codes the OAuth page issued.
void registerSoftdeskMethods(LocalService& service) {
    RpcEndpoint& rpc = service.rpc(endpoints::softdesk);
    LocalService* s = &service;

    rpc.add("qvdApplicationGetSips", [s](const RpcCall& call) {
        const Params params(call.params);
        params.text("platform");
        // The only call that accepts an authorization code; qvdApplicationAuthSips, which passes
        // false, needs the user id for Google sign-in.
        const DemoUser& user = authenticate(*s, params, true);
        Json accounts = Json::array();
        for (const auto& account : user.accounts)
            accounts.push_back(accountJson(*s, user, account));
        return accounts;
    });

    rpc.add("qvdApplicationAuthSips", [s](const RpcCall& call) {
        const Params params(call.params);
        params.text("platform");
        const std::vector<std::string> sips = params.texts("sips");
        if (sips.empty()) Params::fail("\"sips\" must name at least one SIP login");
        const DemoUser& user = authenticate(*s, params, false);
        Json result = Json::array();
        for (const auto& sip : sips) {
            // Ownership is checked before the password is looked up. One SIP login of another user
            // fails the whole call, with no partial list.
            if (!user.ownsSip(sip)) throw RpcError{rpc_code::serverError, "SIP account not found", Json()};
            result.push_back(Json{{"sip", sip}, {"qvdPassword", s->data().sipPasswords.at(sip)}});
        }
        return result;
    });

    // Changes no state: stored settings and presence stay as they were.
    rpc.add("qvdApplicationLogout", [s](const RpcCall& call) {
        const Params params(call.params);
        params.texts("sips");
        projectOf(*s, params.integer("projectId"));
        return Json{{"logout", true}};
    });

    rpc.add("checkProjectStatusAndIsTbxEnabled", [s](const RpcCall& call) {
        const Params params(call.params);
        params.text("sipName");
        return projectOf(*s, params.decimalText("projectId")).status;
    });

    rpc.add("checkVersion", [s](const RpcCall& call) {
        const Params params(call.params);
        for (const char* key : {"appName", "branchName", "commitHash", "platform"})
            params.text(key);
        const std::string version = params.text("version");
        const Json& latest = s->data().latestVersion;
        // Without a version record in the demo data, the answer is that there is no update.
        if (!latest.is_object()) return Json(false);
        const std::string newest = latest.at("version").get<std::string>();
        // False means the client is up to date or ahead; otherwise the answer is an object with
        // the newer version and its severity.
        if (versionParts(version) >= versionParts(newest)) return Json(false);
        return Json{{"severity", latest.at("severity")}, {"version", newest}};
    });

    rpc.add("saveSettings", [s](const RpcCall& call) {
        const Params params(call.params);
        const std::string login = params.text("login");
        params.text("platform");
        params.text("lang");
        const std::string settings = params.text("settings");
        const auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromStdString(settings),
                                                            QByteArray::AbortOnBase64DecodingErrors);
        // Empty text decodes without error, so it needs its own check. The decoded bytes serve
        // only as proof; the Base64 text itself is stored.
        if (!decoded || settings.empty()) Params::fail("\"settings\" must be Base64 text");
        // The upload names the login of the sign-in: an account login or
        // e-mail, the SIP login of a social sign-in, or the user id.
        const QString text = QString::fromStdString(login);
        // The first match wins: a text of digits that is also a login finds that login's user, and
        // only then is it tried as a user id.
        const DemoUser* user = s->data().userByLogin(text);
        if (!user) user = s->data().userBySip(login);
        if (!user && isDecimal(login)) user = s->data().userById(text.toLongLong());
        if (!user) throw RpcError{rpc_code::serverError, "User not found", Json()};
        // Replaces the previous upload, so only the last one is kept.
        s->state().cloudSettings[user->userId] = settings;
        return Json(true);
    });

    rpc.add("getClientIP", [](const RpcCall& call) {
        bool mapped = false;
        const QHostAddress v4(call.http.peer.toIPv4Address(&mapped));
        return Json((mapped ? v4 : call.http.peer).toString().toStdString());
    });

    rpc.add("catchTbxSipStatus", [s](const RpcCall& call) {
        const Params params(call.params);
        projectOf(*s, params.decimalText("projectId"));
        const std::string sip = params.text("sip");
        // A later report for the same login overwrites the earlier one. The flag is read before
        // the entry is made, so a failure there leaves the map untouched.
        s->state().tbxOffline[sip] = params.flag("tbxOffline");
        return Json(true);
    });

    // Checks the parameters and the project, then answers "OK"; the statistics themselves are not
    // stored here.
    rpc.add("setSoftdeskCallStatisticsRedis", [s](const RpcCall& call) {
        const Params params(call.params);
        params.text("sip");
        params.flag("isQVDApp");
        projectOf(*s, params.decimalText("projectId"));
        return Json("OK");
    });
}

}  // namespace local_service
