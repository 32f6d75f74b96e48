#pragma once

#include "models/authentication_status.h"

namespace softdesk {

// The session status the root view switches routes by.
struct AuthenticationState {
    AuthenticationStatus status = AuthenticationStatus::unknown;
    bool operator==(const AuthenticationState&) const = default;
};

}  // namespace softdesk
