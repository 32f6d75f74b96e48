// The call-history repository against the local service: the two requests
// as they reach the wire, the rows read back, the 5-second caches and the
// secrets kept out of the log.
#include "repositories/call_history_repository.h"
#include "api/api_exception.h"
#include "base/app_version.h"
#include "base/type_name.h"
#include "data_providers/store_data_providers/settings_data_provider.h"
#include "data_providers/store_data_providers/user_data_provider.h"
#include "services/helpers/transformer_helper.h"
#include "services/storage/preferences_local_storage.h"
#include "support/await.h"
#include "support/demo_user.h"
#include "support/local_service_process.h"
#include "support/log_capture.h"
#include "support/test_main.h"

#include <QTemporaryDir>
#include <QTest>

namespace softdesk {

namespace {

// This user carries no CRM token.
User demoUser() { return test::signedInUser({{"apiToken", nullptr}}); }

QString header(const Json& recorded, const char* name) {
    for (const Json& pair : recorded.at("headers")) {
        if (QString::fromStdString(pair[0].get<std::string>()).compare(name, Qt::CaseInsensitive) == 0)
            return QString::fromStdString(pair[1].get<std::string>());
    }
    return "<none>";
}

QString text(const Json& recorded, const char* key) {
    return QString::fromStdString(recorded.value(key, std::string()));
}

template <typename F>
QString thrown(F&& f) {
    try {
        f();
    } catch (const ApiException& e) {
        return demangledTypeName(typeid(e)) + ":" + e.message();
    } catch (const std::exception& e) {
        return QString("std:") + e.what();
    }
    return "nothing";
}

const QString kMyCallsPath = "/api/calls/calls/list";

// The service, a store with the demo user and its settings, and one clock
// (moved by the test) for the caches and the dates of the requests.
struct Rig {
    LocalServiceProcess service;
    QTemporaryDir dir;
    PreferencesLocalStorage storage{dir.filePath("preferences.json")};
    UserDataProvider users{&storage};
    SettingsDataProvider settings{&storage};
    QDateTime now = QDateTime::currentDateTime();
    std::unique_ptr<CallHistoryRepository> repository;

    explicit Rig(const QString& periodInDays = "7", const QString& callsLimit = "25") {
        if (!service.start()) qFatal("%s", qPrintable(service.errorString()));
        test::await(storage.init());
        users.setUser(demoUser());
        Settings stored = Settings::defaultState();
        stored.callHistorySettings.periodInDays = periodInDays;
        stored.callHistorySettings.callsLimit = callsLimit;
        settings.setSettings(stored);
        auto clock = [this] { return now; };
        repository = std::make_unique<CallHistoryRepository>(
            &users, &settings,
            std::make_unique<CallHistoryDataProvider>(test::quickApiClient(),
                                                      service.url("/api/calls").toString(),
                                                      service.url("/api/reports").toString(), clock),
            clock);
    }
    std::size_t myCallsFetches() const { return service.requests({}, kMyCallsPath).size(); }
    std::size_t missedFetches() const { return service.requests("getDataForMissedCallsForQVD").size(); }
};

}  // namespace

class CallHistoryRepositoryTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { test::await(appVersion().ensureInitialized()); }

    // Query members in their order, the date of the period's first day, the
    // columns, the order and the limit from the settings; the demo user's
    // own rows come back newest first.
    void myCallsRequest_data() {
        QTest::addColumn<QString>("period");
        QTest::addColumn<QString>("limit");
        QTest::addColumn<int>("rows");
        QTest::newRow("defaults") << "7"
                                  << "25" << 4;
        QTest::newRow("a day, two calls") << "1"
                                          << "2" << 2;
        QTest::newRow("60 days, 100 calls") << "60"
                                            << "100" << 5;
    }
    void myCallsRequest() {
        QFETCH(QString, period);
        QFETCH(QString, limit);
        QFETCH(int, rows);
        Rig rig(period, limit);
        const std::vector<MyCall> calls = test::await(rig.repository->getMyCallsList());
        const Json sent = rig.service.requests({}, kMyCallsPath);
        QCOMPARE(sent.size(), std::size_t(1));
        QCOMPARE(text(sent[0], "method"), QString("GET"));
        const QString from = rig.now.addSecs(-86400LL * period.toInt()).toString("yyyy-MM-dd");
        QCOMPARE(text(sent[0], "query"), "from=" + from +
                                             "&filters=employee_number=101&auth-key=demo-key-1001"
                                             "&fields=client_id,calldate,caller,dst,disposition,billsec,call_"
                                             "type,client_name,vxmr_contact_id"
                                             "&limit=" +
                                             limit + "&order=calldate%20desc");
        QCOMPARE(int(calls.size()), rows);
        for (std::size_t i = 1; i < calls.size(); ++i)
            QVERIFY(calls[i - 1].calldate >= calls[i].calldate);
        // The demo's second row: an unanswered outgoing call, shown by its number.
        QCOMPARE(calls[1].disposition, QString("NO ANSWER"));
        QVERIFY(calls[1].isNotSuccessFullCall());
        QCOMPARE(calls[1].getCallerNumber(), QString("380501112233"));
        QVERIFY(!calls[1].vxmrContactId);
        QCOMPARE(calls[0].vxmrContactId, std::optional<long long>(301));
    }

    // The method, the "apikey" header and the params byte for byte: the
    // period's first local midnight to 23:59:59 today, newest first, the
    // limit from the settings.
    void missedCallsRequest() {
        Rig rig("14", "50");
        const std::vector<MissedCall> calls = test::await(rig.repository->getMissedCallsList());
        const Json sent = rig.service.requests("getDataForMissedCallsForQVD");
        QCOMPARE(sent.size(), std::size_t(1));
        QCOMPARE(text(sent[0], "path"), QString("/api/reports"));
        QCOMPARE(header(sent[0], "apikey"), QString("demo-key-1001"));
        const auto [from, to] = TransformerHelper::getDateFromTo(14, rig.now);
        QCOMPARE(from, rig.now.date().addDays(-13).startOfDay().toSecsSinceEpoch());
        QCOMPARE(LocalServiceProcess::bodyOf(sent[0]),
                 QByteArray(R"({"id":"1","jsonrpc":"2.0","method":"getDataForMissedCallsForQVD","params":)") +
                     R"({"projectId":1001,"userId":7001,"date":[)" + QByteArray::number(from) + "," +
                     QByteArray::number(to) +
                     R"(],"orderBy":{"column":"calldate","direction":"DESC"},"limit":[0,50]}})");
        // The demo user's two missed calls, the report's "client" as caller.
        QCOMPARE(calls.size(), std::size_t(2));
        QCOMPARE(calls[0].caller, QString("380671231231"));
        QCOMPARE(calls[0].schemeName, QString("Main line"));
        QCOMPARE(calls[0].vxmrContactId, std::optional<long long>(303));
        QVERIFY(!calls[1].vxmrContactId);
    }

    void failures_data() {
        QTest::addColumn<bool>("missed");
        QTest::addColumn<QByteArray>("instruction");
        QTest::addColumn<QString>("failure");
        // clang-format off
        QTest::newRow("my: error member") << false
            << QByteArray(R"({"path":"/api/calls/calls/list","result":{"error":{"message":"Bad filter"}}})")
            << "ErrorResponse:Bad filter";
        QTest::newRow("my: one bad row fails all") << false
            << QByteArray(R"({"path":"/api/calls/calls/list","result":[{"calldate":"2026-12-16 10:00:00"},{"calldate":5}]})")
            << "UnableToProcess:Unable to process the data";
        QTest::newRow("my: server error") << false
            << QByteArray(R"({"path":"/api/calls/calls/list","httpStatus":500})")
            << "InternalServerError:Internal Server Error";
        QTest::newRow("missed: rpc error") << true
            << QByteArray(R"({"method":"getDataForMissedCallsForQVD","rpcError":{"code":1,"message":"No project"}})")
            << "ErrorResponse:No project";
        QTest::newRow("missed: contact id as a number") << true
            << QByteArray(R"({"method":"getDataForMissedCallsForQVD","result":[{"calldate":"2026-12-16 10:00:00","vxmr_contact_id":5}]})")
            << "UnableToProcess:Unable to process the data";
        // clang-format on
    }
    void failures() {
        QFETCH(bool, missed);
        QFETCH(QByteArray, instruction);
        QFETCH(QString, failure);
        Rig rig;
        QVERIFY(rig.service.failNext(Json::parse(instruction.toStdString())));
        test::LogCapture logs;
        const QString got = thrown([&] {
            if (missed) {
                test::await(rig.repository->getMissedCallsList());
            } else {
                test::await(rig.repository->getMyCallsList());
            }
        });
        QCOMPARE(got, failure);
        const QString tag = missed ? "[E] CallHistoryDataProvider:getMissedCallList"
                                   : "[E] CallHistoryDataProvider:getMyCallList";
        QCOMPARE(logs.linesMatching(tag).size(), 1);
        // Not in any line, also not in a logged URL or error text.
        QVERIFY2(logs.matching("demo-key-1001").isEmpty(),
                 qPrintable(logs.matching("demo-key-1001").join('\n')));
    }

    // No stored settings: the fetch fails before any request, unlogged by the provider.
    void noSettingsNoRequest() {
        Rig rig;
        rig.settings.clear();
        test::LogCapture logs;
        QVERIFY(thrown([&] { test::await(rig.repository->getCachedMyCallsList()); }).startsWith("std:"));
        QCOMPARE(rig.myCallsFetches(), std::size_t(0));
        QVERIFY(logs.linesMatching("[E] CallHistoryDataProvider").isEmpty());
    }

    // Two loads within 5 s fetch once per list; past 5 s the cached lists
    // come at once and one background fetch hands the fresh ones to the
    // callbacks. No line of all this shows a key.
    void cachesForFiveSeconds() {
        Rig rig;
        test::LogCapture logs;
        int myUpdates = 0;
        int missedUpdates = 0;
        auto load = [&] {
            test::await(
                rig.repository->getCachedMyCallsList([&](const std::vector<MyCall>&) { ++myUpdates; }));
            test::await(rig.repository->getCachedMissedCallsList(
                [&](const std::vector<MissedCall>&) { ++missedUpdates; }));
        };
        load();
        rig.now = rig.now.addMSecs(4999);
        load();
        QCOMPARE(rig.myCallsFetches(), std::size_t(1));
        QCOMPARE(rig.missedFetches(), std::size_t(1));
        QCOMPARE(myUpdates + missedUpdates, 0);

        rig.now = rig.now.addMSecs(2);  // 5001 ms after the fetch
        const std::vector<MyCall> stale = test::await(
            rig.repository->getCachedMyCallsList([&](const std::vector<MyCall>&) { ++myUpdates; }));
        QCOMPARE(stale.size(), std::size_t(4));
        test::await(rig.repository->getCachedMissedCallsList(
            [&](const std::vector<MissedCall>&) { ++missedUpdates; }));
        // The callbacks of the two loads that found a cached list.
        QTRY_COMPARE(myUpdates, 2);
        QTRY_COMPARE(missedUpdates, 2);
        QCOMPARE(rig.myCallsFetches(), std::size_t(2));
        QCOMPARE(rig.missedFetches(), std::size_t(2));

        // A failed refresh empties the cache: the next load waits for a fetch.
        rig.now = rig.now.addSecs(6);
        QVERIFY(rig.service.failNext({{"path", kMyCallsPath.toStdString()}, {"httpStatus", 503}}));
        test::await(rig.repository->getCachedMyCallsList());
        QTRY_COMPARE(rig.myCallsFetches(), std::size_t(3));
        QTRY_COMPARE(logs.linesMatching("[E] CallHistoryDataProvider:getMyCallList").size(), 1);
        QCOMPARE(test::await(rig.repository->getCachedMyCallsList()).size(), std::size_t(4));
        QCOMPARE(rig.myCallsFetches(), std::size_t(4));
        QVERIFY(logs.matching("demo-key-1001").isEmpty());
    }

    // The provider's headers belong to the signed-in user and project: after
    // a sign-out and another user's sign-in, and after a change of project,
    // no request carries an earlier key, the first calls list included; and
    // no request carries the key of another method.
    void headersBelongToTheSignedInUser() {
        Rig rig;
        struct Session {
            bool signOutFirst;
            Json changes;
            QString key;
        };
        const std::vector<Session> sessions{
            {false, Json::object(), "demo-key-1001"},
            {true,
             {{"id", 1003},
              {"userId", 7002},
              {"username", "testuser"},
              {"kongAuthKey", "demo-key-1003"},
              {"extensionNumber", "104"},
              {"qvdSip", "104"}},
             "demo-key-1003"},
            {false,
             {{"id", 1002}, {"kongAuthKey", "demo-key-1002"}, {"extensionNumber", "103"}, {"qvdSip", "103"}},
             "demo-key-1002"},
        };
        for (const Session& session : sessions) {
            if (session.signOutFirst) rig.users.clear();
            rig.users.setUser(test::signedInUser(session.changes));
            const std::size_t before = rig.service.requests().size();
            test::await(rig.repository->getMyCallsList());
            test::await(rig.repository->getMissedCallsList());
            test::await(rig.repository->getMyCallsList());
            const Json sent = rig.service.requests();
            QCOMPARE(sent.size(), before + 3);
            // The missed calls' key goes with their request only; the calls
            // list (another service) carries none, before or after it.
            for (std::size_t i : {before, before + 2})
                QVERIFY2(header(sent[i], "apikey") == "<none>",
                         qPrintable(text(sent[i], "path") + " carried " + header(sent[i], "apikey")));
            QCOMPARE(header(sent[before + 1], "apikey"), session.key);
        }
    }
};

}  // namespace softdesk

SOFTDESK_TEST_MAIN(softdesk::CallHistoryRepositoryTest)
#include "call_history_repository_test.moc"
