#pragma once

// The demo SIP accounts of the test Kamailio (testing/kamailio): agent
// settings for one login over wss on 127.0.0.1:5071, trusting the test CA.

#include "sip/sip_types.h"
#include "support/kamailio_rig.h"

namespace softdesk::test {

// `userAgent` names the test in Kamailio's log and the peers' headers.
inline sip::UaSettings demoAccount(const QString& login, const QString& userAgent) {
    sip::UaSettings s;
    s.webSocketUrl = QStringLiteral("wss://127.0.0.1:5071");
    s.sipUri = QStringLiteral("sip:%1@127.0.0.1:5071").arg(login);
    s.contactUri = s.sipUri + QStringLiteral(";transport=ws");
    s.registerContactParams = {{QStringLiteral("transport"), QStringLiteral("ws")},
                               {QStringLiteral("port"), QStringLiteral("5071")}};
    s.authorizationUser = login;
    s.displayName = login;
    s.password = QStringLiteral("Demo-%1-pass").arg(login);
    s.userAgent = userAgent;
    s.trustedCaFile = sip::test::certDir() + QStringLiteral("/ca.crt");
    s.sipDomain = QStringLiteral("127.0.0.1");
    return s;
}

}  // namespace softdesk::test
