#pragma once

// The state of a call's SIP session as the user agent last reported it. The
// engine keeps it on each record; the names are the ones its log lines show.

#include <QString>

namespace softdesk {

enum class CallSessionStates {
    none,
    callInitiation,
    connecting,
    progress,
    accepted,
    confirmed,
    ended,
    failed,
    muted,
    unmuted,
    hold,
    unhold,
};

inline QString callSessionStateName(CallSessionStates state) {
    switch (state) {
    case CallSessionStates::none: return QStringLiteral("none");
    case CallSessionStates::callInitiation: return QStringLiteral("callInitiation");
    case CallSessionStates::connecting: return QStringLiteral("connecting");
    case CallSessionStates::progress: return QStringLiteral("progress");
    case CallSessionStates::accepted: return QStringLiteral("accepted");
    case CallSessionStates::confirmed: return QStringLiteral("confirmed");
    case CallSessionStates::ended: return QStringLiteral("ended");
    case CallSessionStates::failed: return QStringLiteral("failed");
    case CallSessionStates::muted: return QStringLiteral("muted");
    case CallSessionStates::unmuted: return QStringLiteral("unmuted");
    case CallSessionStates::hold: return QStringLiteral("hold");
    case CallSessionStates::unhold: return QStringLiteral("unhold");
    }
    return {};
}

}  // namespace softdesk
