/*
 * Names the states of a sign-in and offers two views of them: a text for each state, and a test
 * that groups the three signed-out ones.
 */
#pragma once

#include <QString>

namespace softdesk {

enum class AuthenticationStatus {
    unknown,
    progress,
    authenticated,
    unauthenticated,
    conflictUnauthenticated,
    projectNoActive
};

inline QString toString(AuthenticationStatus s) {
    switch (s) {
    case AuthenticationStatus::unknown: return "unknown";
    case AuthenticationStatus::progress: return "progress";
    case AuthenticationStatus::authenticated: return "authenticated";
    case AuthenticationStatus::unauthenticated: return "unauthenticated";
    case AuthenticationStatus::conflictUnauthenticated: return "conflictUnauthenticated";
    case AuthenticationStatus::projectNoActive: return "projectNoActive";
    }
    // Reached only by a value outside the enumerators, such as a cast integer; without it that
    // value would run off the end of the function.
    return "unknown";
}

// A status that the sign-out of a session publishes.
inline bool isSignedOut(AuthenticationStatus s) {
    return s == AuthenticationStatus::unauthenticated || s == AuthenticationStatus::conflictUnauthenticated ||
           s == AuthenticationStatus::projectNoActive;
}

}  // namespace softdesk
