#pragma once

#include "data_providers/api_data_providers/authentication_api_data_provider.h"
#include "data_providers/api_data_providers/cloud_settings_data_provider.h"
#include "data_providers/api_data_providers/google_sign_in_data_provider.h"
#include "models/authentication_status.h"
#include "models/google_sign_in_args.h"
#include "models/user/user.h"

#include <QObject>

#include <chrono>
#include <deque>
#include <memory>

namespace softdesk {

class SettingsDataProvider;
class UserDataProvider;

// Sign-in, the background sign-in and the one sign-out of the application,
// and the session status stream. The stream has a single listener: it
// subscribes with checkUser() and hears statusChanged; statuses pushed
// before that are kept and delivered, in order, when it subscribes.
// Delivery is always queued to the event loop.
class AuthenticationRepository : public QObject {
    Q_OBJECT
public:
    AuthenticationRepository(std::unique_ptr<AuthenticationAPIDataProvider> dataProvider,
                             SettingsDataProvider* settingsDataProvider, UserDataProvider* userDataProvider,
                             std::unique_ptr<GoogleSignInDataProvider> googleSignInDataProvider,
                             std::unique_ptr<CloudSettingsDataProvider> cloudSettingsDataProvider = nullptr);
    ~AuthenticationRepository() override;

    // The credentials check; on success the defaults are stored when no
    // settings are. Throws the ApiException.
    QCoro::Task<QList<Account>> login(QString login, QString password, LoginType loginType);
    // The SIP password of the chosen SIP login; throws the ApiException.
    QCoro::Task<QString> authSips(QString login, QString password, QStringList sips, LoginType loginType);
    // Stores the chosen project's settings (see storeSettingsOf), the
    // account list and the user,
    // then pushes `authenticated`. Throws std::runtime_error, storing
    // nothing, when the user's project is not among `accounts`. False when
    // the session is not in the local file (a full disk): it holds for
    // this run only, and the shell says so.
    bool authorization(const User& user, const QList<Account>& accounts);
    bool requestToGoogleSignIn(const GoogleSignInArgs& args);

    // Subscribes the one listener: pushes `authenticated` when a user is
    // stored and otherwise signs out, then delivers every status. A second
    // call is refused (false).
    bool checkUser();
    // Signs the stored user in again; settings kept on this device are
    // uploaded as the new cloud copy. A JSON-RPC error answer signs out
    // first; every failure is thrown on as an ApiException. An answer that
    // arrives after a sign-out or another sign-in is dropped.
    QCoro::Task<> refreshUser();
    // Clears the stored user and settings and pushes the sign-out status at
    // once, then tells the server (when a user was stored). A failure of the
    // server call, or its not ending within the sign-out's bound
    // (ReceiveTimeout), is thrown afterwards; the local session has ended
    // either way.
    // `conflictLogout`: the SIP account was signed in on another device;
    // `projectNoActive`: the project-status check said no.
    QCoro::Task<> logout(bool conflictLogout = false, bool projectNoActive = false);
    // How long a sign-out waits for the server before it ends locally.
    static constexpr std::chrono::milliseconds kLogoutServerWait{5000};
    void setLogoutServerWait(std::chrono::milliseconds wait) { _logoutServerWait = wait; }

    // Closes the status stream; nothing is delivered afterwards.
    QCoro::Task<> dispose();
    bool isDisposed() const { return _disposed; }

signals:
    void statusChanged(softdesk::AuthenticationStatus status);

private:
    void _setAccountsInSettings(const QList<Account>& accounts);
    // Stores the project's cloud copy with the user's changes not yet
    // uploaded kept over it (see mergeSettings); without a cloud copy (or
    // with an unreadable one) the stored record stays. Either way with the
    // account list. True when the stored record is to be uploaded.
    bool storeSettingsOf(const Account& account, const QList<Account>& accounts);
    // Uploads the stored record; a failure is only logged (the change mark
    // stays, so the next sign-in keeps the record and tries again).
    QCoro::Task<> uploadSettings(QString login);
    // Whether `current` is still the record a refresh asked about, in the
    // session it started in.
    bool isSameSession(quint64 session, const User& asked, const std::optional<User>& current) const;
    // The server's sign-out, waited for at most _logoutServerWait.
    QCoro::Task<> tellServerOfLogout(QStringList sips, long long projectId);
    void pushStatus(AuthenticationStatus status);
    void scheduleDelivery();
    void deliver();

    std::unique_ptr<AuthenticationAPIDataProvider> _dataProvider;
    SettingsDataProvider* _settingsDataProvider;
    UserDataProvider* _userDataProvider;
    std::unique_ptr<GoogleSignInDataProvider> _googleSignInDataProvider;
    std::unique_ptr<CloudSettingsDataProvider> _cloudSettingsDataProvider;
    std::deque<AuthenticationStatus> _pending;
    bool _listened = false;
    bool _deliveryScheduled = false;
    bool _disposed = false;
    // Counts sign-ins and sign-outs: tells a refresh its session has ended.
    quint64 _session = 0;
    // The status pushed last, delivered or not.
    std::optional<AuthenticationStatus> _lastStatus;
    std::chrono::milliseconds _logoutServerWait = kLogoutServerWait;
};

}  // namespace softdesk
