/*
 * Turns login events into LoginState changes in two steps: a login request yields the list of
 * accounts, then one SIP login of that list is confirmed and the session authorized. A Google
 * sign-in joins the same path: its request registers a one-time return handler, which feeds the
 * returned code and the nonce into the state's username and password before the login is sent.
 * Handlers read their input from state(), so field changes and choices must be added before the
 * event that submits them. The pending Google attempt lives in _oauthHandler and _oauthExpiry,
 * which are set and cleared together.
 */
#include "bloc/login/login_bloc.h"

#include "app/window/desktop_sleep_helper.h"
#include "base/app_config.h"
#include "models/google_sign_in_args.h"
#include "repositories/authentication_repository.h"
#include "services/helpers/crypto_helpers.h"

#include <QCoreApplication>
#include <QPointer>

#include <stdexcept>

namespace softdesk {

namespace {
// The failure's text for the page: an ApiException's message (the server's
// own for an error answer), else the error's text.
QString failureText(std::exception_ptr failure) {
    // The stored exception is thrown again so that its type can be matched; the first fitting
    // clause wins, so ApiException must stay ahead of std::exception.
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    // Reached when the thrown object is neither of the two types above and so has no text to show.
    return QCoreApplication::translate("LoginBloc", "Unexpected error occurred");
}

// The result points into `accounts` and is valid only as long as that list is alive and unchanged.
// Null means the id is not listed; of two entries with the same id the first is taken.
const Account* findAccount(const QList<Account>& accounts, long long id) {
    for (const Account& a : accounts) {
        if (a.id == id) return &a;
    }
    return nullptr;
}
}  // namespace

LoginBloc::LoginBloc(AuthenticationRepository* authenticationRepository, AppDeepLinking* deepLinking)
    : AbstractLifecycleBloc<LoginState>("LoginBloc", LoginState{}),
      _authenticationRepository(authenticationRepository),
      _deepLinking(deepLinking ? deepLinking : &appDeepLinking()),
      _nonceSource([] { return softdesk::getNonce(); }) {
    on<LoginUsernameChanged>(&LoginBloc::_onUsernameChanged);
    on<LoginPasswordChanged>(&LoginBloc::_onPasswordChanged);
    on<LoginSubmitted>(&LoginBloc::_onSubmitted);
    on<LoginAccountSelectChanged>(&LoginBloc::_onAccountSelectChanged);
    on<LoginAccountSelectSubmit>(&LoginBloc::_onAccountSelectSubmit);
    on<LoginReset>(&LoginBloc::_onReset);
    on<GoogleSignInLogin>(&LoginBloc::_onGoogleSignInLogin);
    on<AppleSignInLogin>(&LoginBloc::_onAppleSignInLogin);
    on<RequestToGoogleSignIn>(&LoginBloc::_requestToGoogleSignIn);
    on<RequestToAppleSignIn>(&LoginBloc::_requestToAppleSignIn);
    on<SocialNetworkLoginAccountSelectSubmit>(&LoginBloc::_onSocialNetworkLoginAccountSelectSubmit);
    // Without callbacks: on the login page an end-of-session notice ends the
    // application and wake-ups are ignored.
    _sleepHelper = std::make_unique<DesktopSleepHelper>();
    // Each attempt starts the timer anew and it fires once. Expiry drops the handler, so
    // hasPendingGoogleSignIn() turns false and a late link finds nothing to sign in with.
    _oauthExpiry.setSingleShot(true);
    QObject::connect(&_oauthExpiry, &QTimer::timeout, this, [this] {
        log.d("LoginBloc:oauthExpiry the Google sign-in is no longer pending");
        removeOauthHandler();
    });
}

// Covers a bloc destroyed without close(); after a close() this finds nothing left to remove.
LoginBloc::~LoginBloc() { removeOauthHandler(); }

QCoro::Task<> LoginBloc::close() {
    // The handler goes before the base class closes, so that no return link adds events to a bloc
    // that is shutting down.
    removeOauthHandler();
    auto closeTask = AbstractLifecycleBloc<LoginState>::close();
    co_await std::move(closeTask);
}

void LoginBloc::onPausedLifecycle() { AbstractLifecycleBloc<LoginState>::onPausedLifecycle(); }

void LoginBloc::registerOauthHandler(const QString& nonce) {
    removeOauthHandler();
    QPointer<LoginBloc> self(this);
    auto handler = std::make_shared<AppDeepLinking::OauthHandler>();
    // The handler is created empty first, so that the lambda can refer to the very object that
    // holds it. The reference is weak because a shared_ptr captured here would form a cycle and
    // never be freed.
    std::weak_ptr<AppDeepLinking::OauthHandler> weak = handler;
    *handler = [self, weak, nonce](const QString& code) {
        // The QPointer turns null when the bloc is destroyed, so a call that comes after that ends
        // here.
        if (!self || self->isClosed()) return;
        // Only the pending attempt's own return is taken, once.
        const auto own = weak.lock();
        // After a second request, for example, the first handler is no longer _oauthHandler and
        // its return stops here. Holding `own` also keeps this lambda and its captured nonce alive
        // once removeOauthHandler() below drops the bloc's reference.
        if (!own || self->_oauthHandler != own) {
            log.w("LoginBloc:oauthHandler a return of no pending sign-in is ignored");
            return;
        }
        // The code leaves the pending slot: a second link with it is ignored.
        self->removeOauthHandler();
        // The code travels as the username and the nonce as the password, which is where
        // socialSignInLogin() reads them. Both changes must be added before GoogleSignInLogin.
        self->add(LoginUsernameChanged{code});
        self->add(LoginPasswordChanged{nonce});
        self->add(GoogleSignInLogin{});
    };
    // The same shared pointer is kept and registered: removal passes it back to the service, and
    // the lambda compares itself with it.
    _oauthHandler = handler;
    _deepLinking->addOauthHandler(handler);
    _oauthExpiry.start(_oauthLifetime);
}

// May be called at any time: with nothing pending it only stops the timer. Whatever ends an
// attempt comes through here, be it a return link, a newer attempt, expiry, a password submit, a
// failed request or the bloc's end.
void LoginBloc::removeOauthHandler() {
    _oauthExpiry.stop();
    if (!_oauthHandler) return;
    _deepLinking->removeOauthHandler(_oauthHandler);
    _oauthHandler.reset();
}

QCoro::Task<> LoginBloc::_onUsernameChanged(LoginUsernameChanged event, Emitter<LoginState> emitter) {
    log.d("LoginBloc:_onUsernameChanged");
    // An edit also returns the state to an idle form, which ends a failure or success status. The
    // error text stays in the state but is not announced without the failure status.
    emitter(state().copyWith([&](LoginState& s) {
        s.status = LoginStatus::form;
        s.formStatus = SubmissionStatus::initial;
        s.username = Username::dirty(event.username);
    }));
    co_return;
}

QCoro::Task<> LoginBloc::_onPasswordChanged(LoginPasswordChanged event, Emitter<LoginState> emitter) {
    log.d("LoginBloc:_onPasswordChanged");
    emitter(state().copyWith([&](LoginState& s) {
        s.status = LoginStatus::form;
        s.formStatus = SubmissionStatus::initial;
        // `dirty` marks the input as edited, which lets the view show its error; a pristine input
        // shows none.
        s.password = Password::dirty(event.password);
    }));
    co_return;
}

QCoro::Task<> LoginBloc::_onSubmitted(LoginSubmitted, Emitter<LoginState> emitter) {
    log.d("LoginBloc:_onSubmitted");
    // An invalid input ends the handler with no new state, so a pending Google sign-in stays
    // pending too.
    if (!state().username.isValid() || !state().password.isValid()) co_return;
    // The user went on with a password: a Google return from now on would
    // sign in with a code nobody here asked for.
    removeOauthHandler();
    emitter(state().copyWith([&](LoginState& s) {
        s.status = LoginStatus::form;
        s.formStatus = SubmissionStatus::inProgress;
    }));
    // These copies live in the coroutine's frame, so they last through the wait below even if an
    // edit replaces the state meanwhile.
    const QString username = state().username.value().trimmed();
    const QString password = state().password.value().trimmed();
    AuthenticationRepository* repository = _authenticationRepository;
    std::exception_ptr failure;
    try {
        auto loginTask = repository->login(username, password, LoginType::credentials);
        QList<Account> accounts = co_await std::move(loginTask);
        // The handler may have been ended during the wait, and its emitter must not be used after
        // that.
        if (emitter.isDone()) co_return;
        // An earlier choice is dropped with the old list: its project may be missing from the new
        // one, and the view takes no tap while a choice is set.
        emitter(state().copyWith([&](LoginState& s) {
            s.status = LoginStatus::accounts;
            s.formStatus = SubmissionStatus::success;
            s.loginType = LoginType::credentials;
            s.accounts = std::move(accounts);
            s.loginAccountOption.reset();
        }));
        co_return;
    } catch (...) {
        // Keeps the exception alive past the catch block, where failureText() throws it again to
        // read its text.
        failure = std::current_exception();
        log.e("LoginBloc:_onSubmitted", ErrorInfo::fromCurrentException());
    }
    if (emitter.isDone()) co_return;
    emitter(state().copyWith([&](LoginState& s) {
        s.status = LoginStatus::form;
        s.formStatus = SubmissionStatus::failure;
        s.error = failureText(failure);
    }));
}

QCoro::Task<> LoginBloc::_onAccountSelectChanged(LoginAccountSelectChanged event,
                                                 Emitter<LoginState> emitter) {
    log.d("LoginBloc:_onAccountSelectChanged");
    // formStatus is left as it was, so a choice made after a failed one still carries the failure
    // status. The view's showAccountForm() relies on this when it tells a new failure from an old
    // one.
    emitter(state().copyWith([&](LoginState& s) {
        s.status = LoginStatus::accounts;
        s.loginAccountOption = event.option;
    }));
    co_return;
}

QCoro::Task<> LoginBloc::_onAccountSelectSubmit(LoginAccountSelectSubmit, Emitter<LoginState> emitter) {
    log.d("LoginBloc:_onAccountSelectSubmit");
    // The typed credentials confirm the project; the user keeps the typed login.
    auto credentials = [](const LoginState& current, const Account&, const LoginAccountOption&) {
        // The state still holds what was typed, because the success state of _onSubmitted() copies
        // both inputs over unchanged.
        const QString username = current.username.value().trimmed();
        return SipLoginCredentials{username, current.password.value().trimmed(), username};
    };
    QCoro::Task<> step = submitAccount(LoginType::credentials, credentials,
                                       "LoginBloc:_onAccountSelectSubmit", std::move(emitter));
    co_await std::move(step);
}

QCoro::Task<> LoginBloc::_onSocialNetworkLoginAccountSelectSubmit(SocialNetworkLoginAccountSelectSubmit event,
                                                                  Emitter<LoginState> emitter) {
    log.d("LoginBloc:_onSocialNetworkLoginAccountSelectSubmit");
    // The project's own user id and social network id confirm it; the user
    // keeps the SIP login as its login.
    auto credentials = [](const LoginState&, const Account& account, const LoginAccountOption& option) {
        // The throw happens inside submitAccount()'s try block, so a project without this id ends
        // as an ordinary failed choice.
        if (!account.userSocialNetworkId) throw std::runtime_error("the project has no social network id");
        // For a userId of 42 the login sent is the text "42", while the signed-in user keeps
        // option.sipName.
        return SipLoginCredentials{QString::number(account.userId), *account.userSocialNetworkId,
                                   option.sipName};
    };
    QCoro::Task<> step =
        submitAccount(event.loginType, credentials, "LoginBloc:_onSocialNetworkLoginAccountSelectSubmit",
                      std::move(emitter));
    co_await std::move(step);
}

QCoro::Task<> LoginBloc::submitAccount(LoginType loginType, CredentialsOf credentialsOf, QString tag,
                                       Emitter<LoginState> emitter) {
    AuthenticationRepository* repository = _authenticationRepository;
    // One copy serves the whole submit: the user is built from the accounts and inputs as they
    // were when the choice was made, whatever changes the state during the wait.
    const LoginState current = state();
    try {
        // A missing choice, an unlisted project, refused credentials and a failed request all
        // throw into the one catch below, so the page shows the same message for each and the log
        // tells them apart.
        if (!current.loginAccountOption || !current.accounts) throw std::runtime_error("no SIP login chosen");
        const LoginAccountOption option = *current.loginAccountOption;
        const Account* found = findAccount(*current.accounts, option.accountId);
        if (!found) throw std::runtime_error("the chosen project is not listed");
        const Account account = *found;
        const SipLoginCredentials credentials = credentialsOf(current, account, option);
        const QStringList sips{option.sipName};
        auto authSipsTask = repository->authSips(credentials.login, credentials.password, sips, loginType);
        const QString sipPassword = co_await std::move(authSipsTask);
        if (emitter.isDone()) co_return;
        const User user = User::fromAccount(account, AppStatus::online, credentials.userLogin,
                                            credentials.password, sipPassword, option.sipName, std::nullopt,
                                            std::nullopt, account.apiToken, account.crmIntegrationExists,
                                            account.crmIntegrationEnabled, std::nullopt, loginType);
        // No state follows a success. The choice stays set, so the view goes on refusing taps
        // while the session takes over.
        repository->authorization(user, *current.accounts);
        co_return;
    } catch (...) {
        log.e(tag, ErrorInfo::fromCurrentException());
    }
    // Only a failure gets here.
    if (emitter.isDone()) co_return;
    // The status is still `accounts`, so the list stays on screen, and clearing the choice lets
    // the user tap a card again.
    emitter(state().copyWith([&](LoginState& s) {
        s.formStatus = SubmissionStatus::failure;
        s.error = QCoreApplication::translate("LoginBloc", "Please provide correct account");
        s.loginAccountOption.reset();
    }));
}

QCoro::Task<> LoginBloc::_onReset(LoginReset, Emitter<LoginState> emitter) {
    log.d("LoginBloc:_onReset");
    // A default state replaces everything, the error and the accounts included. Its pristine
    // inputs are what tells the view to empty the fields.
    emitter(LoginState{});
    co_return;
}

QCoro::Task<> LoginBloc::_requestToGoogleSignIn(RequestToGoogleSignIn, Emitter<LoginState> emitter) {
    log.d("LoginBloc:_requestToGoogleSignIn");
    try {
        // A fresh nonce per attempt, bound to its handler; an older pending
        // attempt is dropped.
        const QString nonce = _nonceSource();
        // Registered before the request goes out, so that a return link cannot arrive ahead of its
        // handler.
        registerOauthHandler(nonce);
        const GoogleSignInArgs args =
            GoogleSignInArgs::fromCredentials(appConfig().stage().googleOauthWebAppCredentials(), nonce);
        // A refusal becomes an exception so that it shares the cleanup below. On success nothing
        // is emitted: the form stays usable until the return link or the timer ends the attempt.
        if (!_authenticationRepository->requestToGoogleSignIn(args)) {
            throw std::runtime_error(
                QCoreApplication::translate("LoginBloc", "Not found request error occurred").toStdString());
        }
        co_return;
    } catch (...) {
        log.e("LoginBloc:_requestToGoogleSignIn", ErrorInfo::fromCurrentException());
        // A failed attempt leaves nothing pending.
        removeOauthHandler();
        if (emitter.isDone()) co_return;
        // std::current_exception() still yields the failure because this copy is made inside the
        // catch block.
        emitter(state().copyWith([&](LoginState& s) {
            s.status = LoginStatus::form;
            s.formStatus = SubmissionStatus::failure;
            s.error = failureText(std::current_exception());
        }));
    }
}

QCoro::Task<> LoginBloc::_onGoogleSignInLogin(GoogleSignInLogin, Emitter<LoginState> emitter) {
    log.d("LoginBloc:_onGoogleSignInLogin");
    // Already done if a return link added this event; otherwise it ends an attempt that is still
    // waiting.
    removeOauthHandler();
    auto socialSignInLoginTask =
        socialSignInLogin(LoginType::googleOauth, "LoginBloc:_onGoogleSignInLogin", emitter);
    co_await std::move(socialSignInLoginTask);
}

QCoro::Task<> LoginBloc::_onAppleSignInLogin(AppleSignInLogin, Emitter<LoginState> emitter) {
    log.d("LoginBloc:_onAppleSignInLogin");
    auto socialSignInLoginTask =
        socialSignInLogin(LoginType::appleOauth, "LoginBloc:_onAppleSignInLogin", emitter);
    co_await std::move(socialSignInLoginTask);
}

QCoro::Task<> LoginBloc::socialSignInLogin(LoginType loginType, QString tag, Emitter<LoginState> emitter) {
    // A social type also stops the view from judging the username, which now holds a code. The
    // type changes together with formStatus, since LoginState's comparison leaves it out and a
    // change of type alone would not be published.
    emitter(state().copyWith([&](LoginState& s) {
        s.status = LoginStatus::form;
        s.formStatus = SubmissionStatus::inProgress;
        s.loginType = loginType;
    }));
    const QString code = state().username.value().trimmed();
    const QString nonce = state().password.value().trimmed();
    AuthenticationRepository* repository = _authenticationRepository;
    std::exception_ptr failure;
    try {
        auto loginTask = repository->login(code, nonce, loginType);
        QList<Account> accounts = co_await std::move(loginTask);
        if (emitter.isDone()) co_return;
        emitter(state().copyWith([&](LoginState& s) {
            s.status = LoginStatus::accounts;
            s.formStatus = SubmissionStatus::success;
            // The view reads this type when a card is tapped and picks the matching submit event
            // by it.
            s.loginType = loginType;
            s.accounts = std::move(accounts);
            s.loginAccountOption.reset();
        }));
        co_return;
    } catch (...) {
        failure = std::current_exception();
        log.e(tag, ErrorInfo::fromCurrentException());
    }
    if (emitter.isDone()) co_return;
    // The spent code and its nonce are not kept; the form is a password
    // form again, with its checks shown.
    emitter(state().copyWith([&](LoginState& s) {
        s.status = LoginStatus::form;
        s.formStatus = SubmissionStatus::failure;
        s.loginType = LoginType::credentials;
        s.username = Username();
        s.password = Password();
        s.error = failureText(failure);
    }));
}

QCoro::Task<> LoginBloc::_requestToAppleSignIn(RequestToAppleSignIn, Emitter<LoginState> emitter) {
    log.d("LoginBloc:_requestToAppleSignIn");
    // No Apple ID sign-in on this platform.
    emitter(state().copyWith([&](LoginState& s) {
        s.status = LoginStatus::form;
        s.formStatus = SubmissionStatus::failure;
        // The same text as the fallback of failureText(), so the page reports this like any other
        // failed attempt.
        s.error = QCoreApplication::translate("LoginBloc", "Unexpected error occurred");
    }));
    co_return;
}

}  // namespace softdesk
