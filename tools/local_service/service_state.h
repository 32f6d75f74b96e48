#pragma once

#include <QByteArray>

#include <map>
#include <string>
#include <utility>

namespace local_service {

struct OAuthGrant {
    qint64 userId = 0;
    QByteArray nonce;
};

// What the service learns while it runs; the reset control empties it.
struct ServiceState {
    std::map<qint64, std::string> cloudSettings;   // user id -> Base64 settings of the last upload
    std::map<std::string, OAuthGrant> oauthCodes;  // issued, not yet used authorization codes
    std::map<std::pair<qint64, qint64>, std::size_t> dialerCursor;  // (project, staff) -> next row
    std::map<std::string, bool> tbxOffline;                         // SIP login -> last reported presence

    void reset() { *this = ServiceState(); }
};

}  // namespace local_service
