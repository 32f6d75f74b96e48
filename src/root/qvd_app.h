#pragma once

#include "models/authentication_status.h"
#include "root/login_routes_arguments.h"
#include "ui/navigation/navigator.h"

#include <QTimer>
#include <QWidget>

#include <memory>

namespace softdesk {

class AuthenticationBloc;
class CoreScope;
class RepositoryProviders;

// The root view: the navigator with the routes "/", "/login" and "/core",
// switched by the session status.
class QvdApp : public QWidget {
    Q_OBJECT
public:
    // Makes the session controller from the registry's
    // AuthenticationRepository when it has one, and follows its state.
    explicit QvdApp(RepositoryProviders* repositories, QWidget* parent = nullptr);
    ~QvdApp() override;

    Navigator* navigator() const { return _navigator; }
    RepositoryProviders* repositories() const { return _repositories; }
    // The session controller of the process (null without a registry).
    AuthenticationBloc* authenticationBloc() const { return _authenticationBloc.get(); }
    // The controllers of "/core" (the call engine): made when the session
    // becomes authenticated, closed at once when it ends; null meanwhile.
    CoreScope* coreScope() const { return _coreScope.get(); }

    // The authentication listener: "/core" at once when signed in, "/login"
    // after the delay for every signed-out status, which also releases the
    // window's close interception. A newer status cancels a pending move.
    void onAuthenticationStatus(AuthenticationStatus status);
    // The notice the login page shows for a status ("", "", "" for none).
    static LoginRoutesArguments loginArgumentsFor(AuthenticationStatus status);

    void setLoginDelayMs(int ms) { _loginDelay.setInterval(ms); }

private:
    RepositoryProviders* _repositories;
    Navigator* _navigator;
    QTimer _loginDelay;
    LoginRoutesArguments _pendingLogin;
    std::unique_ptr<AuthenticationBloc> _authenticationBloc;
    std::unique_ptr<CoreScope> _coreScope;
    // The scope of a session that ended, closed, kept until the shell page
    // that reads its controllers has been replaced.
    std::unique_ptr<CoreScope> _retiredScope;
    void releaseRetiredScope();
};

}  // namespace softdesk
