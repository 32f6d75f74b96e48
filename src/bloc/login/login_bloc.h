#pragma once

#include "app/deep_linking/app_deep_linking.h"
#include "bloc/base/abstract_lifecycle_bloc.h"
#include "bloc/login/login_event.h"
#include "bloc/login/login_state.h"

#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>

namespace softdesk {

class AuthenticationRepository;
class DesktopSleepHelper;

// The login page's controller: the credentials form (or Google sign-in),
// then the choice of one SIP login. It never navigates: a successful choice
// makes the session authenticated and the root view moves on.
class LoginBloc : public AbstractLifecycleBloc<LoginState> {
public:
    // `deepLinking` replaces the application's deep-link service (tests).
    explicit LoginBloc(AuthenticationRepository* authenticationRepository,
                       AppDeepLinking* deepLinking = nullptr);
    ~LoginBloc() override;

    QCoro::Task<> close() override;
    void onPausedLifecycle() override;

    // Whether a Google sign-in is waiting for its return link.
    bool hasPendingGoogleSignIn() const { return _oauthHandler != nullptr; }

    // Random texts for the Google request's nonce (tests).
    void setNonceSource(std::function<QString()> source) { _nonceSource = std::move(source); }

    // How long a Google attempt waits for its return link; a link that
    // comes later is not taken. For the attempts that start afterwards.
    void setGoogleSignInLifetime(std::chrono::milliseconds lifetime) { _oauthLifetime = lifetime; }
    static constexpr std::chrono::minutes kGoogleSignInLifetime{10};

private:
    QCoro::Task<> _onUsernameChanged(LoginUsernameChanged event, Emitter<LoginState> emitter);
    QCoro::Task<> _onPasswordChanged(LoginPasswordChanged event, Emitter<LoginState> emitter);
    QCoro::Task<> _onSubmitted(LoginSubmitted event, Emitter<LoginState> emitter);
    QCoro::Task<> _onAccountSelectChanged(LoginAccountSelectChanged event, Emitter<LoginState> emitter);
    QCoro::Task<> _onAccountSelectSubmit(LoginAccountSelectSubmit event, Emitter<LoginState> emitter);
    QCoro::Task<> _onReset(LoginReset event, Emitter<LoginState> emitter);
    QCoro::Task<> _onGoogleSignInLogin(GoogleSignInLogin event, Emitter<LoginState> emitter);
    QCoro::Task<> _onAppleSignInLogin(AppleSignInLogin event, Emitter<LoginState> emitter);
    QCoro::Task<> _requestToGoogleSignIn(RequestToGoogleSignIn event, Emitter<LoginState> emitter);
    QCoro::Task<> _requestToAppleSignIn(RequestToAppleSignIn event, Emitter<LoginState> emitter);
    QCoro::Task<> _onSocialNetworkLoginAccountSelectSubmit(SocialNetworkLoginAccountSelectSubmit event,
                                                           Emitter<LoginState> emitter);

    QCoro::Task<> socialSignInLogin(LoginType loginType, QString tag, Emitter<LoginState> emitter);

    // What confirms a chosen project: the login and password sent for its SIP
    // password, and the login the signed-in user keeps.
    struct SipLoginCredentials {
        QString login;
        QString password;
        QString userLogin;
    };
    // Throws when the project cannot be confirmed this way.
    using CredentialsOf =
        std::function<SipLoginCredentials(const LoginState&, const Account&, const LoginAccountOption&)>;
    // The choice of one SIP login, shared by both ways of signing in: confirms
    // the chosen project and signs its user in; a failure (logged under `tag`)
    // leaves the choice and shows the page's error.
    QCoro::Task<> submitAccount(LoginType loginType, CredentialsOf credentialsOf, QString tag,
                                Emitter<LoginState> emitter);

    // Registers the return handler of a new attempt, replacing an older one.
    void registerOauthHandler(const QString& nonce);
    void removeOauthHandler();

    AuthenticationRepository* _authenticationRepository;
    AppDeepLinking* _deepLinking;
    std::unique_ptr<DesktopSleepHelper> _sleepHelper;
    std::shared_ptr<AppDeepLinking::OauthHandler> _oauthHandler;
    std::function<QString()> _nonceSource;
    std::chrono::milliseconds _oauthLifetime = kGoogleSignInLifetime;
    QTimer _oauthExpiry;
};

}  // namespace softdesk
