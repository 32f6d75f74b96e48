/*
 * Builds the sign-in, SIP password and sign-out requests, sends them over the provider's ApiClient
 * and turns each answer into plain values, refusing an answer of the wrong shape with a
 * ModelError. The first two start from one helper that takes a single timestamp and hashes the
 * password over it; the sign-out carries no credentials. The login request is sent straight from
 * its own coroutine, while the other two run their body through serverCall. The projects of a
 * login are reordered before they are returned.
 */
#include "data_providers/api_data_providers/authentication_api_data_provider.h"

#include "base/app.h"
#include "base/app_logs.h"
#include "env/env.h"
#include "services/helpers/crypto_helpers.h"

namespace softdesk {

namespace {

Json textList(const QStringList& texts) {
    // Starting from an explicit array sends an empty list as [] and not as null.
    Json out = Json::array();
    for (const QString& t : texts)
        out.push_back(t.toStdString());
    return out;
}

// The comparison of the ordering: `b` (appended later) against `a`.
int compareAccounts(const Account& a, const Account& b) {
    // Positive when a's host sorts strictly before b's, which makes orderAccounts move b in front
    // of a. The operands are swapped for that: for a.host "a" and b.host "c" the comparison is of
    // "c" with "a".
    if (b.qvdProductEnabled && !b.sipForQvd.isEmpty())
        return QString::compare(b.host, a.host, Qt::CaseSensitive);
    // A project without the product or without SIP logins never moves forward; it stays where it
    // was appended.
    return -1;
}

// The start of a sign-in call: params with "timestamp" and "loginType", and
// the credentials of its "data" member (the password hashed over that
// timestamp). Each call adds the rest in its own member order.
struct SignInParams {
    Json params;
    Json data;
};

SignInParams signInParams(const QString& login, const QString& password, LoginType loginType) {
    // Read once, because the same text must go into the hash and into the "timestamp" member. Two
    // reads could fall into different seconds, and the hash would then not match the time stamp
    // sent with it.
    const QString timestamp = softdesk::getTimestamp();
    SignInParams out{Json::object(), Json::object()};
    out.data["login"] = login.toStdString();
    out.data["password"] =
        AuthenticationAPIDataProvider::passwordHash(login, password, loginType, timestamp, Env::sipRealm())
            .toStdString();
    out.params["timestamp"] = timestamp.toStdString();
    out.params["loginType"] = loginTypeName(loginType).toStdString();
    return out;
}

}  // namespace

AuthenticationAPIDataProvider::AuthenticationAPIDataProvider(std::unique_ptr<ApiClient> apiClient,
                                                             QString url)
    : APIDataProvider(std::move(apiClient)), _url(std::move(url)) {}

// Env is consulted at each call and not in the constructor, so an empty _url follows the value Env
// gives at that moment.
QString AuthenticationAPIDataProvider::url() const { return _url.isEmpty() ? Env::qvdBackendApi() : _url; }

QString AuthenticationAPIDataProvider::passwordHash(const QString& login, const QString& password,
                                                    LoginType loginType, const QString& timestamp,
                                                    const QString& realm) {
    // Both conditions are needed for the SIP hash: "101" with LoginType::credentials takes it,
    // while a login holding an "@", or another login type, takes the branch below, where login and
    // realm play no part.
    if (!login.contains(QLatin1Char('@')) && loginType == LoginType::credentials) {
        return softdesk::getSIPEncodedPassword(login, password, realm, timestamp);
    }
    return softdesk::getPAEncodedPassword(password, timestamp);
}

QList<Account> AuthenticationAPIDataProvider::orderAccounts(const QList<Account>& accounts) {
    // An insertion pass: stable, and defined for any length.
    QList<Account> out;
    out.reserve(accounts.size());
    for (const Account& account : accounts) {
        // The walk stops at the first neighbour that need not yield, so an ineligible project can
        // hold back a later one. With hosts m (eligible), z (not eligible), p (eligible), p is
        // compared with z first, sorts before it and stays last, although it would have passed m.
        qsizetype at = out.size();
        while (at > 0 && compareAccounts(out[at - 1], account) > 0)
            --at;
        out.insert(at, account);
    }
    return out;
}

// The arguments are taken by value so that the coroutine owns them across its suspension.
QCoro::Task<QList<Account>> AuthenticationAPIDataProvider::login(QString login, QString password,
                                                                 LoginType loginType) {
    log.d("AuthenticationAPIDataProvider:login");
    SignInParams signIn = signInParams(login, password, loginType);
    // A reference into signIn, which lives in the coroutine frame and so stays valid over the
    // co_await.
    Json& params = signIn.params;
    params["data"] = std::move(signIn.data);
    params["platform"] = kPlatformName;
    auto rpcTask = apiClient().rpc("qvdApplicationGetSips", url(), params);
    const ApiResponse response = co_await std::move(rpcTask);
    const Json result = response.result();
    if (!result.is_array()) throw ModelError("qvdApplicationGetSips: \"result\" is not a list");
    QList<Account> accounts;
    for (const Json& element : result) {
        // One malformed account fails the whole sign-in; it is not skipped. An empty list is
        // accepted and gives no accounts.
        if (!element.is_object()) throw ModelError("qvdApplicationGetSips: an account is not an object");
        accounts.push_back(Account::fromJson(element));
    }
    co_return orderAccounts(accounts);
}

QCoro::Task<QString> AuthenticationAPIDataProvider::authSips(QString login, QString password,
                                                             QStringList sips, LoginType loginType) {
    // The lambda copies the arguments but holds the provider by pointer, so the provider must
    // outlive the returned task.
    return serverCall("AuthenticationAPIDataProvider:authSips", [=, this]() -> QCoro::Task<QString> {
        SignInParams signIn = signInParams(login, password, loginType);
        Json& params = signIn.params;
        params["sips"] = textList(sips);
        params["platform"] = kPlatformName;
        params["data"] = std::move(signIn.data);
        auto rpcTask = apiClient().rpc("qvdApplicationAuthSips", url(), params);
        const ApiResponse response = co_await std::move(rpcTask);
        const Json result = response.result();
        // The order of the tests matters: front() may be called only on an array known to hold an
        // element.
        if (!result.is_array() || result.empty() || !result.front().is_object()) {
            throw ModelError("qvdApplicationAuthSips: \"result\" holds no SIP login");
        }
        // One password comes back even when several logins were sent in "sips"; later elements are
        // ignored.
        const Json& first = result.front();
        const auto it = first.find("qvdPassword");
        if (it == first.end() || !it->is_string())
            throw ModelError("qvdApplicationAuthSips: no \"qvdPassword\" text");
        co_return QString::fromStdString(it->get<std::string>());
    });
}

QCoro::Task<bool> AuthenticationAPIDataProvider::logout(QStringList sips, long long projectId) {
    return serverCall("AuthenticationAPIDataProvider:logout", [=, this]() -> QCoro::Task<bool> {
        Json params = Json::object();
        params["sips"] = textList(sips);
        params["projectId"] = projectId;
        auto rpcTask = apiClient().rpc("qvdApplicationLogout", url(), params);
        const ApiResponse response = co_await std::move(rpcTask);
        const Json result = response.result();
        if (!result.is_object()) throw ModelError("qvdApplicationLogout: \"result\" is not an object");
        const auto it = result.find("logout");
        // A missing or non-boolean flag is an error, whereas a false flag is an ordinary result
        // that the caller has to check.
        if (it == result.end() || !it->is_boolean())
            throw ModelError("qvdApplicationLogout: \"logout\" is not a flag");
        co_return it->get<bool>();
    });
}

}  // namespace softdesk
