#pragma once

// The local service on its demo ports (the test runs in its own network
// namespace), a fresh store per test, and the session repository over them.
#include "data_providers/store_data_providers/settings_data_provider.h"
#include "data_providers/store_data_providers/user_data_provider.h"
#include "repositories/authentication_repository.h"
#include "services/storage/preferences_local_storage.h"
#include "support/await.h"
#include "support/local_service_process.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>

#include <memory>
#include <stdexcept>

namespace softdesk::test {

struct AuthFixture {
    QTemporaryDir dir;
    std::unique_ptr<PreferencesLocalStorage> storage;
    std::unique_ptr<UserDataProvider> users;
    std::unique_ptr<SettingsDataProvider> settings;
    QList<QUrl> opened;  // what the repository asked the browser to open
    bool browserOpens = true;

    AuthFixture() { reopenStore(); }

    // A new store object over the same file: as after a restart.
    void reopenStore() {
        if (storage) storage->flush();
        storage = std::make_unique<PreferencesLocalStorage>(dir.filePath("preferences.json"));
        await(storage->init());
        users = std::make_unique<UserDataProvider>(storage.get());
        settings = std::make_unique<SettingsDataProvider>(storage.get());
    }

    std::unique_ptr<AuthenticationRepository> makeRepository() {
        return std::make_unique<AuthenticationRepository>(
            std::make_unique<AuthenticationAPIDataProvider>(), settings.get(), users.get(),
            std::make_unique<GoogleSignInDataProvider>([this](const QUrl& url) {
                opened << url;
                return browserOpens;
            }));
    }

    // A whole password sign-in with the first SIP login of project 1001.
    void signIn(AuthenticationRepository& repository, const QString& login = "demouser",
                const QString& password = "Softdesk-demo-1");
};

// The login page's password sign-in: the projects of the login, the SIP
// password of the chosen SIP login (empty: the project's first), then the
// stored user.
inline void signInWithPassword(AuthenticationRepository& repository, const QString& login,
                               const QString& password, long long projectId, QString sip = {}) {
    const QList<Account> accounts = await(repository.login(login, password, LoginType::credentials));
    const Account* chosen = nullptr;
    for (const Account& a : accounts) {
        if (a.id == projectId) chosen = &a;
    }
    if (!chosen) throw std::runtime_error("project not offered");
    if (sip.isEmpty()) sip = chosen->sipForQvd.value(0);
    const QString sipPassword = await(repository.authSips(login, password, {sip}, LoginType::credentials));
    repository.authorization(
        User::fromAccount(*chosen, AppStatus::online, login, password, sipPassword, sip, std::nullopt,
                          std::nullopt, chosen->apiToken, chosen->crmIntegrationExists,
                          chosen->crmIntegrationEnabled, std::nullopt, LoginType::credentials),
        accounts);
}

inline void AuthFixture::signIn(AuthenticationRepository& repository, const QString& login,
                                const QString& password) {
    signInWithPassword(repository, login, password, 1001);
}

// GET without following redirects: the Location of the answer.
inline QString locationOf(const QUrl& url) {
    QNetworkAccessManager network;
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply* reply = network.get(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    const QString location = QString::fromUtf8(reply->rawHeader("Location"));
    reply->deleteLater();
    return location;
}

// The "params" of a recorded JSON-RPC request.
inline LocalServiceProcess::Json paramsOf(const LocalServiceProcess::Json& recorded) {
    const QByteArray body = LocalServiceProcess::bodyOf(recorded);
    return LocalServiceProcess::Json::parse(body.begin(), body.end()).at("params");
}

}  // namespace softdesk::test
