// The call engine's own CRM lookup for a ringing call: sipp calls the engine
// from a number through Kamailio, the engine asks the caller-information
// repository, and that asks the local service (its mini CRM, or the
// project's CRM integration). The ringing call gets the card and the name.

#include "repositories/scout_info_repository.h"
#include "support/local_service_process.h"
#include "support/log_capture.h"
#include "support/test_main.h"
#include "support/voip_engine_fixture.h"

#include <QTest>

namespace softdesk {

using test::EngineFixture;

namespace {

// Every test here uses the same port for its caller, which works because they run one after
// another and each waits for its sipp to finish.
constexpr int kSippPort = 5090;

// The demo user of project 1001 with what the mini CRM's login needs.
User crmUser(bool crmIntegrationExists) {
    // The flag chooses the source of the lookup: true leads to the project's CRM integration under
    // /api/platform, false to the mini CRM under /minicrm.
    User u = test::demoUser("101");
    u.userId = 7001;
    u.apiToken = QStringLiteral("demo-crm-token-1001");
    u.kongAuthKey = QStringLiteral("demo-key-1001");
    u.crmIntegrationExists = crmIntegrationExists;
    return u;
}

}  // namespace

// Kamailio and the local service are shared by all tests, while each test builds its own engine.
// The evidence comes from three places: the call record, the captured log, and the requests the
// service has received.
class VoipCrmLookupTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QVERIFY2(QFile::exists(sip::test::certDir() + "/ca.crt"), "test certificates missing");
        QVERIFY2(_kamailio.start(), "Kamailio did not start");
        QVERIFY2(_service.start(), qPrintable(_service.errorString()));
    }
    // Runs before each test and each data row. The reset comes first, because the tests count
    // requests from zero: "exactly one contact search" would fail with those of an earlier row
    // still there. Kamailio is restarted only if it has died, so one crash does not fail all later
    // tests.
    void init() {
        QVERIFY(_service.reset());
        if (_kamailio.running()) return;
        qWarning("Kamailio had stopped; its log ends:\n%s", qPrintable(_kamailio.logTail()));
        _kamailio.stop();
        QVERIFY2(_kamailio.start(), "Kamailio did not start again");
    }

    // Both sources must give the same name and organization for the known number, though under
    // different card ids. For the unknown one the number itself is shown, formatted: 380990000000
    // becomes +380 99 000 0000.
    void ringingCallGetsItsCard_data() {
        QTest::addColumn<bool>("integration");
        QTest::addColumn<QString>("caller");
        QTest::addColumn<int>("cardId");  // -1: the call gets no card
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("organizations");
        // clang-format off
        QTest::newRow("mini CRM knows the caller") << false << "380441234567" << 301 << "Olena Kovalenko" << "Acme";
        QTest::newRow("CRM integration knows the caller") << true << "380441234567" << 55 << "Olena Kovalenko" << "Acme";
        QTest::newRow("mini CRM does not") << false << "380990000000" << -1 << "+380 99 000 0000" << "";
        QTest::newRow("CRM integration does not") << true << "380990000000" << -1 << "+380 99 000 0000" << "";
        // clang-format on
    }
    void ringingCallGetsItsCard() {
        QFETCH(bool, integration);
        QFETCH(QString, caller);
        QFETCH(int, cardId);
        QFETCH(QString, shown);
        QFETCH(QString, organizations);
        // Created before the engine, so it captures the engine's log from the start.
        test::LogCapture logs;
        EngineFixture e("101", {}, EngineFixture::fastTimings(), scoutInfoFactory());
        // The user is in place before the call arrives, since the lookup takes the project and the
        // choice of the source from it.
        e.users.setUser(crmUser(integration));
        QVERIFY(e.waitRegistered());

        sip::test::Sipp sipp;
        // sipp's -key option fills the scenario's caller keyword, so one scenario serves every
        // number.
        sipp.startCaller("caller_number_is_declined.xml", "101", kSippPort, {"-key", "caller", caller});
        QVERIFY(sipp.waitForStarted());
        QVERIFY(e.waitCalls(1));
        // The shared pointer keeps the record readable after the engine has dropped the call; the
        // last checks depend on that.
        const CallPtr call = e.call(0);
        QCOMPARE(call->number, caller);

        // The lookup's answer has reached the engine.
        const QString lookupPath = integration ? "/api/platform" : "/minicrm/contacts?search=" + caller;
        // Waiting for the logged answer matters most in the rows without a card: "no card" would
        // also be true before the service had replied.
        QTRY_VERIFY_WITH_TIMEOUT(!logs.matching("<< url:" + _service.url(lookupPath).toString()).isEmpty(),
                                 8000);
        if (cardId >= 0) {
            // The answer is logged before the engine has put the card on the call, hence a second
            // wait.
            QTRY_VERIFY_WITH_TIMEOUT(call->clientName.has_value(), 4000);
            QVERIFY(call->crmCallData.has_value());
            QCOMPARE(call->crmCallData->id, std::optional<long long>(cardId));
            QCOMPARE(call->clientName, call->crmCallData->getClientName());
            // A later card for a call that has one brings only its links.
            const CRMCallData first = *call->crmCallData;
            // Differs from the first card in id, name and the presence flag as well as in the
            // link, so that any field taken over by mistake shows up in the comparison.
            CRMCallData later;
            later.id = 99;
            later.firstName = "Other";
            later.lead = "http://127.0.0.1/crm/lead/2";
            later.crmDataIsPresent = !first.crmDataIsPresent;
            e.bloc->add(SetCrmDataToCallVoIPEvent{caller, later});
            QTRY_COMPARE(call->crmCallData->lead, later.lead);
            // What is expected is the first card with only the lead replaced: id 301 or 55 stays,
            // not 99, and the name stays Olena Kovalenko.
            CRMCallData merged = first;
            merged.lead = later.lead;
            QVERIFY(*call->crmCallData == merged);
        }
        QCOMPARE(call->extendedStatus, ExtendedCallStatuses::connecting);  // still ringing
        e.bloc->add(DeclineCallControlVoIPEvent{call->id});
        QVERIFY2(sipp.finishedOk(), qPrintable(sipp.output().right(2000) + sipp.errors()));
        QVERIFY(e.waitCalls(0));

        // What the call showed, and what went over the wire.
        if (cardId < 0) {
            // Checked after the call has ended, so a card that came late would be noticed too. The
            // log shows that the event which sets a card was not even handled.
            QVERIFY(!call->crmCallData);
            QVERIFY(!call->clientName);
            QVERIFY(logs.matching("VoIPBloc:_setCrmDataToCallVoIPEvent").isEmpty());
        }
        // The argument is the fallback: a call with a card gives the card's name, one without
        // gives the number in readable form.
        QCOMPARE(call->getName(call->number), shown);
        QCOMPARE(call->getOrganizations(""), organizations);
        if (integration) {
            // The comparison is made on the dumped text, so it fixes the order of the keys as well
            // as their values. The ids of lead and contact are sent as empty strings and not left
            // out.
            const Json sent = _service.requests("getCallerDataFromCRM").at(0);
            const Json body = Json::parse(LocalServiceProcess::bodyOf(sent).toStdString());
            QCOMPARE(QString::fromStdString(body.at("params").dump()),
                     R"({"projectId":"1001","callerId":")" + caller + R"(","leadId":"","contactId":""})");
            // Only the source chosen by the flag may be asked. The mini CRM must also be searched
            // just once per call.
            QVERIFY(_service.requests({}, "/minicrm/contacts").empty());
        } else {
            QVERIFY(_service.requests("getCallerDataFromCRM").empty());
            QCOMPARE(_service.requests({}, "/minicrm/contacts").size(), std::size_t(1));
        }
    }

    // Short numbers (extensions) and SIP names are not looked up.
    void notLookedUp_data() {
        QTest::addColumn<QString>("caller");
        // clang-format off
        QTest::newRow("five digits") << "20001";
        QTest::newRow("sip name") << "sales1";
        // clang-format on
    }
    // These calls still reach the engine's lookup handler, which has to stop there: no repository
    // call, no login at the mini CRM, and no card.
    void notLookedUp() {
        QFETCH(QString, caller);
        test::LogCapture logs;
        EngineFixture e("101", {}, EngineFixture::fastTimings(), scoutInfoFactory());
        e.users.setUser(crmUser(false));
        QVERIFY(e.waitRegistered());

        sip::test::Sipp sipp;
        sipp.startCaller("caller_number_is_declined.xml", "101", kSippPort, {"-key", "caller", caller});
        QVERIFY(sipp.waitForStarted());
        QVERIFY(e.waitCalls(1));
        const CallPtr call = e.call(0);
        QCOMPARE(call->number, caller);
        // Shows that the handler has run. Without this wait the empty results below could just
        // mean that the test looked too early.
        QTRY_VERIFY(!logs.matching("VoIPBloc:_getCrmDataByNumberVoIPEvent").isEmpty());
        e.bloc->add(DeclineCallControlVoIPEvent{call->id});
        QVERIFY2(sipp.finishedOk(), qPrintable(sipp.output().right(2000) + sipp.errors()));

        QVERIFY(logs.matching("ScoutInfoRepository:getCallerDataFromCRM").isEmpty());
        QVERIFY(_service.requests({}, "/minicrm/login").empty());
        QVERIFY(!call->crmCallData);
        // Unlike a full phone number, a short one or a name is shown exactly as it came.
        QCOMPARE(call->getName(call->number), caller);
    }

    // A failed lookup is logged and leaves the call ringing without a card.
    void failedLookup() {
        test::LogCapture logs;
        EngineFixture e("101", {}, EngineFixture::fastTimings(), scoutInfoFactory());
        // The integration is chosen because the failure armed below is for its method; a user of
        // the mini CRM would not send that request.
        e.users.setUser(crmUser(true));
        QVERIFY(e.waitRegistered());
        // Armed after init() has reset the service and before the call comes in, so the lookup of
        // this call is the request that fails.
        QVERIFY(_service.failNext({{"method", "getCallerDataFromCRM"}, {"httpStatus", 500}}));

        sip::test::Sipp sipp;
        sipp.startCaller("caller_number_is_declined.xml", "101", kSippPort,
                         {"-key", "caller", "380441234567"});
        QVERIFY(sipp.waitForStarted());
        QVERIFY(e.waitCalls(1));
        const CallPtr call = e.call(0);
        // The error line marks the end of the lookup. Only after it do the missing card and the
        // ringing state show what a failure leaves behind.
        QTRY_VERIFY_WITH_TIMEOUT(
            !logs.linesMatching("[E] VoIPBloc:_getCrmDataByNumberVoIPEvent: number:380441234567").isEmpty(),
            8000);
        QVERIFY(!call->crmCallData);
        QCOMPARE(call->extendedStatus, ExtendedCallStatuses::connecting);
        // The call can still be declined in the normal way after the error.
        e.bloc->add(DeclineCallControlVoIPEvent{call->id});
        QVERIFY2(sipp.finishedOk(), qPrintable(sipp.output().right(2000) + sipp.errors()));
    }

private:
    // The repository as the root builds it, with the service's addresses.
    EngineFixture::ScoutInfoFactory scoutInfoFactory() const {
        // Copied into the lambda as a string, so the factory does not refer back to the test
        // object.
        const QString base = _service.url("").toString();
        // The two providers come from whoever calls the factory and are passed on as plain
        // pointers, so they have to outlive the repository.
        return [base](UserDataProvider* users, SettingsDataProvider* settings) {
            // The paths have to agree with those the tests look for: /api/platform for the
            // integration and /minicrm for the mini CRM. Each data provider gets an ApiClient of
            // its own.
            return std::make_unique<ScoutInfoRepository>(
                users, settings,
                std::make_unique<ScoutInfoAPIDataProvider>(std::make_unique<ApiClient>(),
                                                           base + "/api/analytics", base + "/api/platform",
                                                           base + "/reports/"),
                std::make_shared<MiniCrmAPIDataProvider>(std::make_unique<ApiClient>(), base + "/minicrm"));
        };
    }

    sip::test::KamailioRig _kamailio;
    LocalServiceProcess _service;
};

}  // namespace softdesk

SOFTDESK_TEST_MAIN(softdesk::VoipCrmLookupTest)
#include "voip_crm_lookup_test.moc"
