#pragma once

#include "models/authentication_status.h"

namespace softdesk {

struct AuthenticationStatusChanged {
    AuthenticationStatus status;
};

// The shell's "Log out".
struct AuthenticationLogoutRequested {};

// Sign the stored user in again in the background.
struct AuthenticationRefreshUser {};

}  // namespace softdesk
