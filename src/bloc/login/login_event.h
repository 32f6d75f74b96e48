/*
 * Declares plain values added to LoginBloc, which picks a handler by the type alone; an event with
 * no fields is itself the whole request.
 */
#pragma once

#include "bloc/login/login_state.h"

namespace softdesk {

struct LoginUsernameChanged {
    QString username;
};
struct LoginPasswordChanged {
    QString password;
};
struct LoginSubmitted {};
struct LoginAccountSelectChanged {
    LoginAccountOption option;
};
struct LoginAccountSelectSubmit {};
struct LoginReset {};
struct GoogleSignInLogin {};
struct AppleSignInLogin {};
struct RequestToGoogleSignIn {};
struct RequestToAppleSignIn {};
struct SocialNetworkLoginAccountSelectSubmit {
    LoginType loginType;
};

}  // namespace softdesk
