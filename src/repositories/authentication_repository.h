#pragma once

#include "data_providers/api_data_providers/authentication_api_data_provider.h"
#include "data_providers/api_data_providers/google_sign_in_data_provider.h"
#include "models/authentication_status.h"
#include "models/google_sign_in_args.h"
#include "models/user/user.h"

#include <QObject>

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
                             std::unique_ptr<GoogleSignInDataProvider> googleSignInDataProvider);
    ~AuthenticationRepository() override;

    // The credentials check; on success the stored settings become the
    // defaults. Throws the ApiException.
    QCoro::Task<QList<Account>> login(QString login, QString password, LoginType loginType);
    // The SIP password of the chosen SIP login; throws the ApiException.
    QCoro::Task<QString> authSips(QString login, QString password, QStringList sips, LoginType loginType);
    // Stores the chosen project's settings, the account list and the user,
    // then pushes `authenticated`. Throws std::runtime_error, storing
    // nothing, when the user's project is not among `accounts`.
    void authorization(const User& user, const QList<Account>& accounts);
    bool requestToGoogleSignIn(const GoogleSignInArgs& args);

    // Subscribes the one listener: pushes `authenticated` when a user is
    // stored and otherwise signs out, then delivers every status. A second
    // call is refused (false).
    bool checkUser();
    // Signs the stored user in again. A JSON-RPC error answer signs out
    // first; every failure is thrown on as an ApiException. An answer that
    // arrives after a sign-out or another sign-in is dropped.
    QCoro::Task<> refreshUser();
    // Tells the server (when a user is stored), clears the stored user and
    // settings and pushes the sign-out status. The local session is cleared
    // even when the server call fails; that failure is thrown afterwards.
    // `conflictLogout`: the SIP account was signed in on another device;
    // `projectNoActive`: the project-status check said no.
    QCoro::Task<> logout(bool conflictLogout = false, bool projectNoActive = false);
    // Closes the status stream; nothing is delivered afterwards.
    QCoro::Task<> dispose();
    bool isDisposed() const { return _disposed; }

signals:
    void statusChanged(softdesk::AuthenticationStatus status);

private:
    void _setAccountsInSettings(const QList<Account>& accounts);
    // Whether `current` is still the record a refresh asked about, in the
    // session it started in.
    bool isSameSession(quint64 session, const User& asked, const std::optional<User>& current) const;
    void pushStatus(AuthenticationStatus status);
    void scheduleDelivery();
    void deliver();

    std::unique_ptr<AuthenticationAPIDataProvider> _dataProvider;
    SettingsDataProvider* _settingsDataProvider;
    UserDataProvider* _userDataProvider;
    std::unique_ptr<GoogleSignInDataProvider> _googleSignInDataProvider;
    std::deque<AuthenticationStatus> _pending;
    bool _listened = false;
    bool _deliveryScheduled = false;
    bool _disposed = false;
    // Counts sign-ins and sign-outs: tells a refresh its session has ended.
    quint64 _session = 0;
};

}  // namespace softdesk
