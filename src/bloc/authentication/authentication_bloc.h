#pragma once

#include "bloc/authentication/authentication_event.h"
#include "bloc/authentication/authentication_state.h"
#include "bloc/base/abstract_internet_bloc.h"

#include <QMetaObject>

namespace softdesk {

class AuthenticationRepository;

// The session controller: lives for the process, takes every status the
// repository publishes, signs the stored user in again at start and each
// time the internet returns, and signs out on request. Each event type is
// handled strictly one after another.
class AuthenticationBloc : public AbstractInternetBloc<AuthenticationState> {
    Q_OBJECT
public:
    explicit AuthenticationBloc(AuthenticationRepository* authenticationRepository);
    ~AuthenticationBloc() override;

    void onInternetOnline() override;
    QCoro::Task<> close() override;

    // A requested sign-out is under way (from the request until the
    // sign-out has ended, on the server or by its bound). Not part of the
    // state: the root view switches routes by the status alone.
    bool isSigningOut() const { return _signingOut; }

signals:
    void signingOutChanged();

private:
    void setSigningOut(bool signingOut);

    QCoro::Task<> _onStatusChanged(AuthenticationStatusChanged event, Emitter<AuthenticationState> emitter);
    QCoro::Task<> _onLogoutRequested(AuthenticationLogoutRequested event,
                                     Emitter<AuthenticationState> emitter);
    QCoro::Task<> _onRefreshUser(AuthenticationRefreshUser event, Emitter<AuthenticationState> emitter);

    AuthenticationRepository* _authenticationRepository;
    QMetaObject::Connection _authenticationStatusSubscription;
    bool _signingOut = false;
};

}  // namespace softdesk
