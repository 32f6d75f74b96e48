#include "repositories/authentication_repository.h"

#include "api/api_exception.h"
#include "api/api_response.h"
#include "base/app_logs.h"
#include "base/task_helper.h"
#include "data_providers/store_data_providers/settings_data_provider.h"
#include "data_providers/store_data_providers/user_data_provider.h"
#include "models/settings/settings_merge.h"
#include "repositories/settings_upload.h"

#include <QMetaObject>
#include <QPointer>
#include <QTimer>

#include <QCoroTimer>

#include <stdexcept>

namespace softdesk {

namespace {
// A sign-out nobody waits for; its failure is only logged.
QCoro::Task<> detached(QCoro::Task<> task, QString tag) {
    try {
        co_await std::move(task);
    } catch (...) {
        log.e(tag, ErrorInfo::fromCurrentException());
    }
}
}  // namespace

AuthenticationRepository::AuthenticationRepository(
    std::unique_ptr<AuthenticationAPIDataProvider> dataProvider, SettingsDataProvider* settingsDataProvider,
    UserDataProvider* userDataProvider, std::unique_ptr<GoogleSignInDataProvider> googleSignInDataProvider,
    std::unique_ptr<CloudSettingsDataProvider> cloudSettingsDataProvider)
    : _dataProvider(dataProvider ? std::move(dataProvider)
                                 : std::make_unique<AuthenticationAPIDataProvider>()),
      _settingsDataProvider(settingsDataProvider),
      _userDataProvider(userDataProvider),
      _googleSignInDataProvider(googleSignInDataProvider ? std::move(googleSignInDataProvider)
                                                         : std::make_unique<GoogleSignInDataProvider>()),
      _cloudSettingsDataProvider(cloudSettingsDataProvider ? std::move(cloudSettingsDataProvider)
                                                           : std::make_unique<CloudSettingsDataProvider>(
                                                                 std::make_unique<ApiClient>())) {}

AuthenticationRepository::~AuthenticationRepository() = default;

QCoro::Task<QList<Account>> AuthenticationRepository::login(QString login, QString password,
                                                            LoginType loginType) {
    log.d("AuthenticationRepository:login");
    std::exception_ptr failure;
    try {
        auto loginTask = _dataProvider->login(login, password, loginType);
        QList<Account> accounts = co_await std::move(loginTask);
        // The device's own settings stay: a project without a cloud copy keeps them.
        if (!_settingsDataProvider->getSettings()) _settingsDataProvider->setDefaultSettings();
        co_return accounts;
    } catch (...) {
        failure = std::current_exception();
    }
    rethrowAsApiException(failure);
}

QCoro::Task<QString> AuthenticationRepository::authSips(QString login, QString password, QStringList sips,
                                                        LoginType loginType) {
    log.d("AuthenticationRepository:authSips");
    auto authSipsTask = _dataProvider->authSips(login, password, sips, loginType);
    co_return co_await std::move(authSipsTask);
}

bool AuthenticationRepository::authorization(const User& user, const QList<Account>& accounts) {
    log.d("AuthenticationRepository:authorization");
    const Account* chosen = nullptr;
    for (const Account& account : accounts) {
        if (account.id == user.id) {
            chosen = &account;
            break;
        }
    }
    if (!chosen) throw std::runtime_error("the chosen project is not among the accounts");
    // Kept settings go up at the next background sign-in or settings upload.
    storeSettingsOf(*chosen, accounts);
    const bool saved = _userDataProvider->setUser(user);
    if (!saved) log.w("AuthenticationRepository:authorization", "the session is not in the local store");
    ++_session;
    pushStatus(AuthenticationStatus::authenticated);
    return saved;
}

bool AuthenticationRepository::storeSettingsOf(const Account& account, const QList<Account>& accounts) {
    const std::optional<Settings> stored = _settingsDataProvider->getSettings();
    if (!account.settings) {
        // The service has no copy (or an unreadable one): this device's
        // record becomes it.
        if (!stored) _settingsDataProvider->setDefaultSettings();
        _settingsDataProvider->forgetKnownCloudCopy();
        _setAccountsInSettings(accounts);
        return true;
    }
    const Settings& cloud = *account.settings;
    // The user's changes not yet uploaded stay, unless the cloud copy
    // changed them later; everything else is the cloud's.
    const SettingsMergeResult merged =
        stored ? mergeSettings(*stored, cloud, _settingsDataProvider->knownCloudCopy(),
                               _settingsDataProvider->knownCloudCopyTime(),
                               _settingsDataProvider->changedFields())
               : SettingsMergeResult{cloud, {}};
    const bool took = !stored || !settingsFieldsDiffering(*stored, merged.settings).isEmpty();
    _settingsDataProvider->setSettings(merged.settings);
    _settingsDataProvider->setKnownCloudCopy(cloud);
    _settingsDataProvider->setChangedFields(merged.kept);
    _setAccountsInSettings(accounts);
    // What shows the record (the shell's language) follows it at once.
    if (took) _settingsDataProvider->tellTaken();
    return !merged.kept.isEmpty();
}

QCoro::Task<> AuthenticationRepository::uploadSettings(QString login) {
    log.d("AuthenticationRepository:uploadSettings");
    const QPointer<AuthenticationRepository> self(this);
    try {
        // Asked right after this session's sign-in took the cloud copy: no
        // need to read it again, but a sign-out meanwhile drops it.
        const quint64 session = _session;
        auto sameSession = [self, session] { return self && self->_session == session; };
        auto upload =
            uploadStoredSettings(_settingsDataProvider, _cloudSettingsDataProvider.get(), login, sameSession);
        const bool saved = co_await std::move(upload);
        if (self && !saved) log.w("AuthenticationRepository:uploadSettings", "the settings were not saved");
    } catch (...) {
        // Gone with the repository: nothing to report.
        if (self) log.e("AuthenticationRepository:uploadSettings", ErrorInfo::fromCurrentException());
    }
}

void AuthenticationRepository::_setAccountsInSettings(const QList<Account>& accounts) {
    log.d("AuthenticationRepository:_setAccountsInSettings");
    Settings settings = _settingsDataProvider->getSettings().value_or(Settings::defaultState());
    settings.accountsSettings.accounts = accounts;
    _settingsDataProvider->setSettings(settings);
}

bool AuthenticationRepository::requestToGoogleSignIn(const GoogleSignInArgs& args) {
    log.d("AuthenticationRepository:requestToGoogleSignIn");
    return _googleSignInDataProvider->requestToGoogleSignIn(args);
}

bool AuthenticationRepository::checkUser() {
    log.d("AuthenticationRepository:checkUser");
    if (_listened || _disposed) {
        log.e("AuthenticationRepository:checkUser", "the status stream has one listener only");
        return false;
    }
    _listened = true;
    if (_userDataProvider->getUser()) {
        pushStatus(AuthenticationStatus::authenticated);
    } else {
        detached(logout(), "AuthenticationRepository:checkUser:logout");
    }
    scheduleDelivery();
    return true;
}

QCoro::Task<> AuthenticationRepository::refreshUser() {
    log.d("AuthenticationRepository:refreshUser");
    const std::optional<User> stored = _userDataProvider->getUser();
    if (!stored) {
        detached(logout(), "AuthenticationRepository:refreshUser:logout");
        co_return;
    }
    const quint64 session = _session;
    std::exception_ptr failure;
    bool serverRefused = false;
    try {
        QString login;
        if (stored->loginType == LoginType::credentials) {
            login = stored->username;
        } else if (stored->loginType == LoginType::appleOauth && stored->userSocialNetworkId) {
            login = *stored->userSocialNetworkId;
        } else {
            login = QString::number(stored->userId);
        }
        auto loginTask = _dataProvider->login(login, stored->password, stored->loginType);
        const QList<Account> accounts = co_await std::move(loginTask);
        // The answer belongs to the session that asked: a sign-out or another
        // sign-in meanwhile makes it stale, and it must not bring that
        // session back or overwrite the new one.
        const std::optional<User> current = _userDataProvider->getUser();
        if (!isSameSession(session, *stored, current)) {
            log.w("AuthenticationRepository:refreshUser the session changed meanwhile: answer dropped");
            co_return;
        }
        const Account* account = nullptr;
        for (const Account& a : accounts) {
            if (a.id == current->id) {
                account = &a;
                break;
            }
        }
        if (!account) throw std::runtime_error("the stored project is no longer among the accounts");
        const bool upload = storeSettingsOf(*account, accounts);
        // Onto the record as it is now: presence, do-not-disturb and the
        // project check's time may have changed while the server answered.
        _userDataProvider->setUser(User::fromAccount(
            *account, current->appStatus, current->username, current->password, current->qvdPassword,
            current->qvdSip, current->dndUntil, current->projectStatusTime, account->apiToken,
            account->crmIntegrationExists, account->crmIntegrationEnabled, std::nullopt, current->loginType));
        // Not awaited: the sign-in is done, the upload only follows it.
        if (upload) detached(uploadSettings(current->username), "AuthenticationRepository:uploadSettings");
        co_return;
    } catch (const ErrorResponse&) {
        failure = std::current_exception();
        serverRefused = true;
        log.e("AuthenticationRepository:refreshUser", ErrorInfo::fromCurrentException());
    } catch (...) {
        failure = std::current_exception();
        log.e("AuthenticationRepository:refreshUser", ErrorInfo::fromCurrentException());
    }
    if (!isSameSession(session, *stored, _userDataProvider->getUser())) {
        // A refusal of the old credentials must not sign the new session out.
        log.w("AuthenticationRepository:refreshUser the session changed meanwhile: failure dropped");
        co_return;
    }
    if (serverRefused) {
        // The server no longer accepts the stored credentials.
        try {
            auto logoutTask = logout();
            co_await std::move(logoutTask);
        } catch (...) {
            log.e("AuthenticationRepository:refreshUser:logout", ErrorInfo::fromCurrentException());
        }
    }
    rethrowAsApiException(failure);
}

bool AuthenticationRepository::isSameSession(quint64 session, const User& asked,
                                             const std::optional<User>& current) const {
    return session == _session && current && current->id == asked.id && current->userId == asked.userId &&
           current->qvdSip == asked.qvdSip && current->username == asked.username &&
           current->loginType == asked.loginType;
}

QCoro::Task<> AuthenticationRepository::logout(bool conflictLogout, bool projectNoActive) {
    log.d(QString("AuthenticationRepository:logout conflictLogout=%1 projectNoActive=%2")
              .arg(conflictLogout ? "true" : "false")
              .arg(projectNoActive ? "true" : "false"));
    // The local session ends first: a process closed or killed while the
    // server is still being told must not start signed in again. The
    // server call keeps its own copy of what it sends.
    const std::optional<User> user = _userDataProvider->getUser();
    _userDataProvider->clear();
    _settingsDataProvider->clear();
    ++_session;
    if (!user && _lastStatus && isSignedOut(*_lastStatus)) {
        // The session has already ended (a forced sign-out, say): its status
        // and the login page's notice stand.
        log.d("AuthenticationRepository:logout already signed out");
        co_return;
    }
    if (conflictLogout) {
        pushStatus(AuthenticationStatus::conflictUnauthenticated);
    } else if (projectNoActive) {
        pushStatus(AuthenticationStatus::projectNoActive);
    } else {
        pushStatus(AuthenticationStatus::unauthenticated);
    }
    if (!user) co_return;
    std::exception_ptr failure;
    try {
        auto serverTask = tellServerOfLogout(QStringList{user->qvdSip}, user->id);
        co_await std::move(serverTask);
    } catch (...) {
        // The session has ended here all the same; the caller hears of it.
        failure = std::current_exception();
        log.e("AuthenticationRepository:logout", ErrorInfo::fromCurrentException());
    }
    if (failure) rethrowAsApiException(failure);
}

QCoro::Task<> AuthenticationRepository::tellServerOfLogout(QStringList sips, long long projectId) {
    // The call runs on by itself; whichever ends first, it or the timer,
    // ends the wait. A server that never answers holds the sign-out up for
    // the bound only.
    struct Race {
        QTimer timer;
        bool finished = false;
        std::exception_ptr failure;
    };
    auto race = std::make_shared<Race>();
    race->timer.setSingleShot(true);
    race->timer.setInterval(_logoutServerWait);
    auto call = [](AuthenticationAPIDataProvider* provider, QStringList sips, long long projectId,
                   std::shared_ptr<Race> race) -> QCoro::Task<> {
        try {
            auto logoutTask = provider->logout(sips, projectId);
            co_await std::move(logoutTask);
        } catch (...) {
            race->failure = std::current_exception();
        }
        race->finished = true;
        // Fires at the next turn of the loop and wakes the waiter.
        race->timer.start(0);
    };
    race->timer.start();
    auto callTask = call(_dataProvider.get(), std::move(sips), projectId, race);
    startTask(std::move(callTask), "AuthenticationRepository:logout server call");
    if (!race->finished) {
        // The timer's own awaiter: a signal awaiter on timeout() would bind
        // its private-signal tag, which Qt passes as a null pointer.
        auto fired = qCoro(&race->timer).waitForTimeout();
        co_await std::move(fired);
    }
    race->timer.stop();
    if (race->failure) std::rethrow_exception(race->failure);
    if (!race->finished) throw ReceiveTimeout();
}

QCoro::Task<> AuthenticationRepository::dispose() {
    log.d("AuthenticationRepository:dispose");
    _disposed = true;
    _pending.clear();
    co_return;
}

void AuthenticationRepository::pushStatus(AuthenticationStatus status) {
    if (_disposed) {
        log.w("AuthenticationRepository:pushStatus after dispose: " + toString(status));
        return;
    }
    _pending.push_back(status);
    _lastStatus = status;
    if (_listened) scheduleDelivery();
}

void AuthenticationRepository::scheduleDelivery() {
    if (_deliveryScheduled || _pending.empty()) return;
    _deliveryScheduled = true;
    QMetaObject::invokeMethod(this, &AuthenticationRepository::deliver, Qt::QueuedConnection);
}

void AuthenticationRepository::deliver() {
    _deliveryScheduled = false;
    while (!_pending.empty() && !_disposed) {
        const AuthenticationStatus status = _pending.front();
        _pending.pop_front();
        emit statusChanged(status);
    }
}

}  // namespace softdesk
