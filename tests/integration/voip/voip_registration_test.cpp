// Registration answers Kamailio does not give (409 Conflict), from a
// scripted registrar on the system's wss port, in a private namespace.

#include "support/scripted_registrar.h"
#include "support/test_main.h"
#include "support/voip_engine_fixture.h"

#include "app/deep_linking/app_deep_linking.h"
#include "sip/sip_message.h"

#include <QFile>
#include <QPointer>
#include <QSslCertificate>
#include <QSslKey>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>

namespace softdesk {

using test::ScriptedRegistrar;

class VoipRegistrationTest : public QObject {
    Q_OBJECT
private slots:
    void conflictSignsOut_data() {
        QTest::addColumn<bool>("serverFails");
        // clang-format off
        QTest::newRow("logout call succeeds") << false;
        // clang-format on
        // The account is in use elsewhere: the session ends here anyway.
        // clang-format off
        QTest::newRow("logout call fails") << true;
        // clang-format on
    }
    void conflictSignsOut() {
        QFETCH(bool, serverFails);
        ScriptedRegistrar registrar;
        registrar.script = {409};
        QVERIFY(registrar.listen());
        test::LogCapture logs;
        test::EngineFixture e("101");
        e.signOut.serverFails = serverFails;
        QTRY_VERIFY_WITH_TIMEOUT(e.signOut.signedOut, 8000);
        QCOMPARE(e.signOut.remoteCalls, 1);
        QCOMPARE(e.s().kamailioRegistrationStatus, KamailioRegistrationStatus::failed);
        // No restart timer for a conflict.
        QTest::qWait(test::EngineFixture::fastTimings().conflictRegistrationMs + 300);
        QCOMPARE(logs.matching("VoIPBloc:_reconnectVoIPEvent").size(), 0);
        QCOMPARE(registrar.registers, 1);
    }

    void failureRestartsUntilRegistered() {
        ScriptedRegistrar registrar;
        registrar.script = {503, 503, 200};
        QVERIFY(registrar.listen());
        test::LogCapture logs;
        test::EngineFixture e("101");
        QVERIFY(e.waitRegistered(8000));
        QCOMPARE(registrar.registers, 3);
        QCOMPARE(logs.matching("VoIPBloc:_reconnectVoIPEvent").size(), 2);
        QVERIFY(!e.signOut.signedOut);
    }

    // A restart whose new agent cannot start leaves the registration shown
    // as lost and is tried again on the failed registration's rule.
    void failedRestartIsRetried_data() {
        QTest::addColumn<bool>("userStored");
        // clang-format off
        QTest::newRow("no user stored") << false;
        QTest::newRow("account the agent refuses") << true;
        // clang-format on
    }
    void failedRestartIsRetried() {
        QFETCH(bool, userStored);
        ScriptedRegistrar registrar;
        QVERIFY(registrar.listen());
        test::LogCapture logs;
        test::EngineFixture e("101");
        QVERIFY(e.waitRegistered());
        if (userStored) {
            User refused = test::demoUser("101");
            refused.qvdSip.clear();
            e.users.setUser(refused);
        } else {
            e.users.clear();
        }
        e.bloc->add(ReconnectVoIPEvent{});
        QTRY_COMPARE(e.s().kamailioRegistrationStatus, KamailioRegistrationStatus::failed);
        e.users.setUser(test::demoUser("101"));
        QVERIFY(e.waitRegistered());
        QVERIFY(!logs.matching("_conflictRegistrationTimer: add ReconnectVoIPEvent").isEmpty());
    }

    void startingLinkIsDialledOnce() {
        ScriptedRegistrar registrar;
        QVERIFY(registrar.listen());
        QTemporaryDir dir;
        AppDeepLinking links;
        links.setStartArguments({"softdesk", "tel:+1 (234) 567"});
        links.setServerName(dir.filePath("links.sock"));
        test::await(links.ensureInitialized());
        auto take = [&links] { return links.takeInitialNumber(); };
        {
            // The first sign-in's engine dials the starting number once connected.
            test::EngineFixture first("101", {}, test::EngineFixture::fastTimings(), {}, take);
            QVERIFY(first.waitRegistered());
            QTRY_COMPARE(registrar.invites, QList<QByteArray>{"sip:+1234567"});
            first.bloc->shutdown(2000);
        }
        // The next sign-in's engine does not: its own call is the next one out.
        test::EngineFixture second("101", {}, test::EngineFixture::fastTimings(), {}, take);
        QVERIFY(second.waitRegistered());
        second.bloc->add(CallTheNumberVoipEvent{"555", {}, ExtendedCallTypes::outgoing});
        QTRY_COMPARE(registrar.invites.size(), 2);
        QCOMPARE(registrar.invites, (QList<QByteArray>{"sip:+1234567", "sip:555"}));
        QCOMPARE(links.getInitialNumber(), std::nullopt);
    }

    // The server drops the connection; the agent is back on a new one before
    // the restart timer runs out, but the REGISTER's answer comes after it.
    // A registration under way is not a failed one: the timer leaves the
    // agent alone, and the answer registers it.
    void registrationUnderWayIsNotRestarted() {
        ScriptedRegistrar registrar;
        registrar.delaysMs = {0, 4000};
        QVERIFY(registrar.listen());
        test::LogCapture logs;
        VoIPTimings timings = test::EngineFixture::fastTimings();
        timings.conflictRegistrationMs = 1500;
        test::EngineFixture e("101", {}, timings);
        QVERIFY(e.waitRegistered());
        registrar.dropClients();
        QTRY_COMPARE_WITH_TIMEOUT(e.s().kamailioRegistrationStatus, KamailioRegistrationStatus::failed, 8000);
        QTRY_COMPARE_WITH_TIMEOUT(registrar.registers, 2, 8000);
        QVERIFY(e.sipua->isRegistering());
        QVERIFY(e.waitRegistered(8000));
        QCOMPARE(logs.matching("VoIPBloc:_reconnectVoIPEvent").size(), 0);
        QVERIFY(!logs.matching("_conflictRegistrationTimer: registering").isEmpty());
        QCOMPARE(registrar.registers, 2);
    }

    void closeStopsTheTimer() {
        ScriptedRegistrar registrar;
        registrar.script = {503};
        QVERIFY(registrar.listen());
        test::LogCapture logs;
        test::EngineFixture e("101");
        QTRY_COMPARE_WITH_TIMEOUT(registrar.registers, 1, 8000);
        test::await(e.bloc->close());
        QTest::qWait(test::EngineFixture::fastTimings().conflictRegistrationMs + 300);
        QCOMPARE(logs.matching("_conflictRegistrationTimer").size(), 0);
        QCOMPARE(registrar.registers, 1);
    }
};

}  // namespace softdesk

SOFTDESK_TEST_MAIN(softdesk::VoipRegistrationTest)
#include "voip_registration_test.moc"
