/*
 * Turns the repository's status signal into events and publishes each changed status as the new
 * state. Refreshing and signing out only call the repository; their outcome comes back through the
 * same signal, so the state is emitted in _onStatusChanged() alone. A requested sign-out runs as a
 * detached task, with _signingOut marking it as under way. Handlers of different event types can
 * overlap at a co_await, since the sequential order holds within one type only.
 */
#include "bloc/authentication/authentication_bloc.h"

#include "base/task_helper.h"
#include "repositories/authentication_repository.h"

#include <QPointer>

namespace softdesk {

AuthenticationBloc::AuthenticationBloc(AuthenticationRepository* authenticationRepository)
    : AbstractInternetBloc<AuthenticationState>("AuthenticationBloc", AuthenticationState{}),
      _authenticationRepository(authenticationRepository) {
    // The handlers come first: an event added without one is logged and dropped, and both
    // checkUser() and the refresh below may lead to events.
    on<AuthenticationStatusChanged>(&AuthenticationBloc::_onStatusChanged, Transformer::Sequential);
    on<AuthenticationLogoutRequested>(&AuthenticationBloc::_onLogoutRequested, Transformer::Sequential);
    on<AuthenticationRefreshUser>(&AuthenticationBloc::_onRefreshUser, Transformer::Sequential);
    if (!_authenticationStatusSubscription) {
        _authenticationStatusSubscription =
            QObject::connect(_authenticationRepository, &AuthenticationRepository::statusChanged, this,
                             [this](AuthenticationStatus status) {
                                 if (!isClosed()) add(AuthenticationStatusChanged{status});
                             });
        // Called after connecting, so a status published during the call is not missed.
        _authenticationRepository->checkUser();
    }
    add(AuthenticationRefreshUser{});
}

// After close() the handle is empty and this does nothing.
AuthenticationBloc::~AuthenticationBloc() { QObject::disconnect(_authenticationStatusSubscription); }

void AuthenticationBloc::onInternetOnline() {
    AbstractInternetBloc<AuthenticationState>::onInternetOnline();
    add(AuthenticationRefreshUser{});
}

// Disconnects first, so a status published while the repository is disposed adds no event. The
// base close comes last, so isClosed() stays false until dispose() has ended.
QCoro::Task<> AuthenticationBloc::close() {
    if (_authenticationStatusSubscription) {
        QObject::disconnect(_authenticationStatusSubscription);
        _authenticationStatusSubscription = {};
    }
    auto disposeTask = _authenticationRepository->dispose();
    co_await std::move(disposeTask);
    auto closeTask = AbstractInternetBloc<AuthenticationState>::close();
    co_await std::move(closeTask);
}

QCoro::Task<> AuthenticationBloc::_onStatusChanged(AuthenticationStatusChanged event,
                                                   Emitter<AuthenticationState> emitter) {
    log.d("AuthenticationBloc:_onAuthenticationStatusChanged " + toString(state().status) + " -> " +
          toString(event.status));
    // A repeated status ends here. This also covers a first `unknown`, which the emitter would
    // publish, as it lets the first emit through.
    if (event.status == state().status) co_return;
    // A new session: the last one's sign-out, still telling the server,
    // does not hold up a sign-out of this one.
    if (event.status == AuthenticationStatus::authenticated) setSigningOut(false);
    emitter(AuthenticationState{event.status});
}

QCoro::Task<> AuthenticationBloc::_onLogoutRequested(AuthenticationLogoutRequested,
                                                     Emitter<AuthenticationState>) {
    log.d("AuthenticationBloc:_onAuthenticationLogoutRequested");
    // One sign-out at a time: a second request while one is under way adds
    // nothing.
    if (_signingOut) co_return;
    setSigningOut(true);
    // The pointers are parameters because a coroutine keeps those in its own frame, while captures
    // would go with the lambda object. The QPointer is needed as the task may outlive the
    // controller.
    auto signOut = [](QPointer<AuthenticationBloc> self,
                      AuthenticationRepository* repository) -> QCoro::Task<> {
        try {
            auto logoutTask = repository->logout();
            co_await std::move(logoutTask);
        } catch (...) {
            log.e("AuthenticationBloc:_onAuthenticationLogoutRequested", ErrorInfo::fromCurrentException());
        }
        // Reached after a failure too, so a failed logout does not block the next request.
        if (self) self->setSigningOut(false);
    };
    // Not awaited, so the handler ends at once. Otherwise a second request would wait in the queue
    // and sign out again afterwards, instead of being dropped above.
    startTask(signOut(QPointer<AuthenticationBloc>(this), _authenticationRepository),
              "AuthenticationBloc:_onAuthenticationLogoutRequested");
    co_return;
}

void AuthenticationBloc::setSigningOut(bool signingOut) {
    if (_signingOut == signingOut) return;
    _signingOut = signingOut;
    emit signingOutChanged();
}

QCoro::Task<> AuthenticationBloc::_onRefreshUser(AuthenticationRefreshUser,
                                                 Emitter<AuthenticationState> emitter) {
    log.d("AuthenticationBloc:_onAuthenticationRefreshUser");
    AuthenticationRepository* repository = _authenticationRepository;
    auto refreshUserTask = repository->refreshUser();
    co_await std::move(refreshUserTask);
    // The controller may have closed or gone during the wait; state() may be read only after this
    // check.
    if (emitter.isDone()) co_return;
    // Only a session that has not ended yet is signed out here: one that
    // already ended keeps its status, and the login page its notice.
    if (state().status == AuthenticationStatus::unknown || state().status == AuthenticationStatus::progress) {
        // Awaited, unlike a requested sign-out, so the next refresh waits for it; isSigningOut()
        // does not change.
        auto logoutTask = repository->logout();
        co_await std::move(logoutTask);
    }
}

}  // namespace softdesk
