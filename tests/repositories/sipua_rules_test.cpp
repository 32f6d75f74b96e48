// The agent settings the SIP repository builds: the ICE server list.
#include "env/env.h"
#include "models/settings/settings.h"
#include "repositories/sipua_repository.h"
#include "support/test_main.h"

#include <QTest>

namespace softdesk {

namespace {
QStringList urls(const QList<sip::IceServer>& servers) {
    QStringList out;
    for (const auto& s : servers)
        out << s.url;
    return out;
}

// The built-in entries, in their order, without `own`.
QStringList builtIns(const QString& own = {}) {
    QStringList out;
    for (const QString& address : Env::stunServers()) {
        // An address equal to `own` is left out, because the caller puts that one at the front
        // itself. The match is exact.
        if (address != own) out << "stun:" + address;
    }
    return out;
}
}  // namespace

class SipuaRulesTest : public QObject {
    Q_OBJECT
private slots:
    void iceServers_data() {
        QTest::addColumn<bool>("stored");       // a settings record is stored
        QTest::addColumn<QString>("userStun");  // VoIPSettings.userSTUNServer
        QTest::addColumn<QString>("first");     // the user's entry, empty for none
        // The third built-in, so that its move shows: as the user's entry it goes first, and the
        // entries at 0, 1, 3, 4 and 5 follow in their order, six in total.
        const QString builtIn = Env::stunServers().value(2);
        // clang-format off
        QTest::newRow("no settings") << false << "" << "";
        QTest::newRow("no user entry") << true << "" << "";
        QTest::newRow("user entry first") << true << "stun.example.com:3478" << "stun.example.com:3478";
        // The words around host and port must not get into the URL.
        QTest::newRow("only the matched address") << true << "my stun.example.com:3478 here" << "stun.example.com:3478";
        QTest::newRow("built-in listed once, first") << true << builtIn << builtIn;
        QTest::newRow("highest port") << true << "stun.example.com:65535" << "stun.example.com:65535";
        // One above the largest 16-bit port. The entry is dropped whole, not cut to a shorter port
        // such as 6553.
        QTest::newRow("port above 65535 dropped") << true << "stun.example.com:65536" << "";
        // Also five digits long, so a check of the digit count alone would let it through.
        QTest::newRow("five nines dropped") << true << "stun.example.com:99999" << "";
        // clang-format on
    }
    void iceServers() {
        QFETCH(bool, stored);
        QFETCH(QString, userStun);
        QFETCH(QString, first);
        // The row data reads index 2: on a shorter list value(2) would be an empty string, and
        // that row would no longer test the order.
        QCOMPARE(Env::stunServers().size(), 6);
        std::optional<Settings> settings;
        if (stored) {
            settings = Settings::defaultState();
            settings->voIPSettings.userSTUNServer = userStun;
        }
        QStringList expected = builtIns(first);
        if (!first.isEmpty()) expected.prepend("stun:" + first);
        QCOMPARE(urls(SIPUARepository::buildIceServers(settings)), expected);
    }
};

}  // namespace softdesk

SOFTDESK_TEST_MAIN(softdesk::SipuaRulesTest)
#include "sipua_rules_test.moc"
