// The foundation service calls and the repositories that make them.
#include "base/app_version.h"
#include "base/type_name.h"
#include "data_providers/api_data_providers/client_ip_data_provider.h"
#include "data_providers/events_data_providers/desktop_events_data_provider.h"
#include "data_providers/store_data_providers/app_info_data_provider.h"
#include "data_providers/store_data_providers/settings_data_provider.h"
#include "data_providers/store_data_providers/user_data_provider.h"
#include "repositories/settings_repository.h"
#include "repositories/user_repository.h"
#include "repositories/version_repository.h"
#include "support/await.h"
#include "support/http_fixture.h"
#include "support/local_service_process.h"
#include "support/log_capture.h"
#include "support/memory_storage.h"
#include "support/test_main.h"

#include <QElapsedTimer>
#include <QTest>

namespace softdesk {

namespace {

// Runs a callable and turns its outcome into one text the tests can compare: "Class:message" for
// an ApiException, "std:" plus what() for other standard exceptions, "nothing" when it returns
// normally. Only what leaves f() itself is seen, so a task has to be awaited inside the callable
// for its failure to count.
template <typename F>
QString thrown(F&& f) {
    try {
        f();
    } catch (const ApiException& e) {
        // typeid on the caught reference gives the class that was really thrown, so rows can
        // expect UnableToProcess or ErrorResponse although the handler names only ApiException.
        return demangledTypeName(typeid(e)) + ":" + e.message();
    } catch (const std::exception& e) {
        return QString("std:") + e.what();
    }
    return "nothing";
}

// The wait function completes at once, so a back-off between attempts costs no real time. Each
// call builds a fresh client, whose ownership passes to the provider under test.
std::unique_ptr<ApiClient> quietClient() {
    auto client = std::make_unique<ApiClient>();
    client->setBackoff(nullptr, [](std::chrono::milliseconds) -> QCoro::Task<> { co_return; });
    return client;
}

// The address as text ("absent" for none): waiting on a task of a nested
// optional trips this compiler's coroutine code.
QCoro::Task<QString> ipText(ClientIpDataProvider& provider) {
    // The coroutine holds only a reference to the provider, so the provider must outlive the task.
    // The callers await it in the scope that owns the provider.
    const std::optional<QString> ip = co_await provider.getClientIp();
    co_return ip.value_or("absent");
}

// The expected request bodies below repeat these values, for example projectId "1234", sip "101"
// and the login, so a change here must be made there too.
User signedIn(AppStatus status = AppStatus::online) {
    User user;
    user.id = 1234;
    user.username = "ann@example.test";
    user.password = "pw";
    user.qvdSip = "101";
    user.appStatus = status;
    return user;
}

// Cuts the params out of the recorded JSON-RPC body and dumps them again without whitespace. The
// result is compared as text, so key order and the form of the values count; a body without params
// throws.
QByteArray params(const test::HttpRequest& request) {
    return QByteArray::fromStdString(Json::parse(request.body.toStdString()).at("params").dump());
}

}  // namespace

// Qt Test runs the private slots as tests and feeds each test that has a matching _data slot row
// by row. The class has no fields: servers, storage and providers are locals of each test, so no
// state passes between tests except the app version prepared in initTestCase.
class RepoNetTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this once before the first test, so the version is ready before any of them
    // sends a request.
    void initTestCase() { test::await(appVersion().ensureInitialized()); }

    void clientIp_data() {
        QTest::addColumn<QByteArray>("answer");
        // Holds either the address or the failure text made by thrown(), so one column covers both
        // outcomes.
        QTest::addColumn<QString>("expected");
        // clang-format off
        QTest::newRow("two addresses") << QByteArray(R"({"result":"203.0.113.5, 198.51.100.7"})") << "203.0.113.5";
        QTest::newRow("one address") << QByteArray(R"({"result":"203.0.113.9"})") << "203.0.113.9";
        QTest::newRow("null") << QByteArray(R"({"result":null})") << "absent";
        // A missing result counts the same as a null one: no address, but no failure either. Only
        // a result of the wrong type, as in the next row, is an error.
        QTest::newRow("no result") << QByteArray(R"({"id":"1"})") << "absent";
        QTest::newRow("not a text") << QByteArray(R"({"result":5})") << "UnableToProcess:Unable to process the data";
        QTest::newRow("rpc error") << QByteArray(R"({"error":{"code":1,"message":"Denied"}})") << "ErrorResponse:Denied";
        // clang-format on
    }
    void clientIp() {
        QFETCH(QByteArray, answer);
        QFETCH(QString, expected);
        test::HttpFixture server;
        server.pushJson(answer);
        ClientIpDataProvider provider(quietClient(), server.url());
        QString got;
        // When the await throws, got stays empty and failure carries the text; the next line picks
        // whichever applies.
        const QString failure = thrown([&] { got = test::await(ipText(provider)); });
        QCOMPARE(failure == "nothing" ? got : failure, expected);
        // Compares the whole body byte for byte, which also pins the id as a string and params as
        // an empty object rather than left out.
        QCOMPARE(server.requests()[0].body,
                 QByteArray(R"({"id":"1","jsonrpc":"2.0","method":"getClientIP","params":{}})"));
    }

    void clientIpFailureIsLoggedAndMapped() {
        test::HttpFixture server;
        server.pushJson("{}", 500);
        ClientIpDataProvider provider(quietClient(), server.url());
        test::LogCapture logs;
        QCOMPARE(thrown([&] { test::await(ipText(provider)); }),
                 QString("InternalServerError:Internal Server Error"));
        // Exactly one line: the failure must be logged, and not a second time on its way to the
        // caller.
        QCOMPARE(logs.linesMatching("[E] ClientIpDataProvider:getClientIP").size(), 1);
    }

    void tbxPresenceReport_data() {
        // The status travels through the table as an int and is cast back to AppStatus in the
        // test.
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("sent");
        // clang-format off
        QTest::newRow("online") << int(AppStatus::online)
                                << QByteArray(R"({"projectId":"1234","sip":"101","tbxOffline":false})");
        // The timed and the open-ended do-not-disturb states both have to come out as tbxOffline
        // true; online gives false.
        QTest::newRow("dnd 1h") << int(AppStatus::dnd1h) << QByteArray(R"({"projectId":"1234","sip":"101","tbxOffline":true})");
        QTest::newRow("dnd") << int(AppStatus::dnd) << QByteArray(R"({"projectId":"1234","sip":"101","tbxOffline":true})");
        // clang-format on
    }
    void tbxPresenceReport() {
        QFETCH(int, status);
        QFETCH(QByteArray, sent);
        test::HttpFixture server;
        server.pushJson(R"({"result":true})");
        test::MemoryStorage storage;
        UserDataProvider users(&storage);
        UserRepository repository(&users, std::make_unique<TBXAPIDataProvider>(quietClient(), server.url()));
        // The call is not awaited here, so this passes only if the missing user is reported by an
        // exception from the call itself.
        QVERIFY(thrown([&] { repository.sendTbxSipStatus(); }).startsWith("std:"));  // no user yet
        test::await(repository.setUser(signedIn(static_cast<AppStatus>(status))));
        QCOMPARE(repository.getUser()->qvdSip, QString("101"));
        repository.sendTbxSipStatus();  // not waited for
        // There is no task to wait on, so the event loop is kept running until the request shows
        // up. Reading requests()[0] before that would be out of range.
        QTRY_COMPARE(server.requests().size(), 1);
        QCOMPARE(params(server.requests()[0]), sent);
        QVERIFY(Json::parse(server.requests()[0].body.toStdString()).at("method") ==
                Json("catchTbxSipStatus"));
    }

    void tbxResultAndFailures() {
        test::HttpFixture server;
        TBXAPIDataProvider provider(quietClient(), server.url());
        // One provider serves all three calls, and each answer is queued just before the call that
        // uses it, so the order of these pairs matters.
        server.pushJson(R"({"result":true})");
        QCOMPARE(test::await(provider.setTbxSipStatus("1", "101", true)), true);
        server.pushJson(R"({"result":false})");
        QCOMPARE(test::await(provider.setTbxSipStatus("1", "101", true)), false);
        // A text is not read as true or false: it must raise UnableToProcess, so that a malformed
        // answer can't pass for a refusal.
        server.pushJson(R"({"result":"yes"})");
        QCOMPARE(thrown([&] { test::await(provider.setTbxSipStatus("1", "101", true)); }),
                 QString("UnableToProcess:Unable to process the data"));
        // The repository only logs a failed report.
        test::MemoryStorage storage;
        UserDataProvider users(&storage);
        users.setUser(signedIn());
        UserRepository repository(&users, std::make_unique<TBXAPIDataProvider>(quietClient(), server.url()));
        server.pushJson("{}", 503);
        // The capture has to exist before the call, because the log line is the only trace this
        // failure leaves.
        test::LogCapture logs;
        repository.sendTbxSipStatus();
        QTRY_COMPARE(logs.linesMatching("[E] UserRepository:sendTbxSipStatus").size(), 1);
    }

    void settingsUpload_data() {
        QTest::addColumn<QByteArray>("answer");
        // Spells out the three states of an optional bool: "true", "false" and "absent".
        QTest::addColumn<QString>("expected");
        // clang-format off
        QTest::newRow("saved") << QByteArray(R"({"result":true})") << "true";
        QTest::newRow("refused") << QByteArray(R"({"result":false})") << "false";
        // A malformed result and an RPC error both end as an empty optional. The await in the test
        // is not wrapped in thrown(), so an exception would fail the row.
        QTest::newRow("result not a flag") << QByteArray(R"({"result":"ok"})") << "absent";
        QTest::newRow("rpc error") << QByteArray(R"({"error":{"code":3,"message":"User not found"}})") << "absent";
        // clang-format on
    }
    void settingsUpload() {
        QFETCH(QByteArray, answer);
        QFETCH(QString, expected);
        test::HttpFixture server;
        server.pushJson(answer);
        test::MemoryStorage storage;
        UserDataProvider users(&storage);
        SettingsDataProvider settingsStore(&storage);
        users.setUser(signedIn());
        Settings settings = Settings::defaultState();
        // The language and width set here are looked for in the request further down, which ties
        // the upload to the stored settings.
        settings.applicationSettings.lang = "pl";
        settings.applicationSettings.appWidth = 480.0;
        settingsStore.setSettings(settings);
        SettingsRepository repository(
            &settingsStore, &users, std::make_unique<CloudSettingsDataProvider>(quietClient(), server.url()));
        test::LogCapture logs;
        const std::optional<bool> saved = test::await(repository.saveSettingsToCloud());
        QCOMPARE(saved ? QString(*saved ? "true" : "false") : QString("absent"), expected);
        // The cloud copy carries the projects' keys and tokens: the log names
        // its size only, whatever the answer.
        const QString blob = settings.toBase64();
        // The first 16 characters are enough to find the blob even if a log line had cut it short.
        QVERIFY(logs.matching(blob.left(16)).isEmpty());
        QVERIFY(!logs.matching(QString("\"settings\":\"*** (%1 characters)\"").arg(blob.size())).isEmpty());
        const Json sent = Json::parse(server.requests()[0].body.toStdString());
        QVERIFY(sent.at("method") == Json("saveSettings"));
        const Json& p = sent.at("params");
        QCOMPARE(
            QByteArray::fromStdString(Json::array({p.at("login"), p.at("platform"), p.at("lang")}).dump()),
            QByteArray(R"(["ann@example.test","linux","pl"])"));
        // The params must hold exactly four entries. Together with the at() calls, which throw on
        // a missing key, this rules out both a lost and an extra one.
        QCOMPARE(QStringList({"login", "platform", "settings", "lang"}).size(), int(p.size()));
        QCOMPARE(QString::fromStdString(p.at("settings").get<std::string>()), settings.toBase64());
        // Decodes the upload and checks that a whole-number double keeps its fraction: 480.0 must
        // not turn into 480.
        QVERIFY(QByteArray::fromBase64(QByteArray::fromStdString(p.at("settings").get<std::string>()))
                    .contains("\"appWidth\":480.0"));
    }

    void settingsRepositoryLocalRules() {
        test::MemoryStorage storage;
        SettingsDataProvider settingsStore(&storage);
        UserDataProvider users(&storage);
        // Without the cloud provider or a user, nothing is uploaded.
        SettingsRepository local(&settingsStore);
        QCOMPARE(test::await(local.saveSettingsToCloud()), std::nullopt);
        test::HttpFixture server;
        // This repository has a cloud provider, but the storage holds no user. The result is again
        // an empty optional, this time with one error line and no request.
        SettingsRepository noUser(&settingsStore, &users,
                                  std::make_unique<CloudSettingsDataProvider>(quietClient(), server.url()));
        test::LogCapture logs;
        QCOMPARE(test::await(noUser.saveSettingsToCloud()), std::nullopt);
        QCOMPARE(logs.linesMatching("[E] SettingsRepository:saveSettingsToCloud").size(), 1);
        QCOMPARE(server.requests().size(), 0);
        // Defaults when nothing is stored, not written back; a write is read back at once.
        QVERIFY(local.getSettings() == Settings::defaultState());
        // Reading the defaults must leave the storage key unset.
        QVERIFY(!storage.get("settings"));
        Settings changed = Settings::defaultState();
        changed.voIPSettings.declineInbound = false;
        local.setSettings(changed);
        QVERIFY(local.getSettings() == changed);
    }

    void versionCheck_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("expected");
        // clang-format off
        QTest::newRow("up to date") << QByteArray(R"({"result":false})") << "none";
        QTest::newRow("block") << QByteArray(R"({"result":{"severity":"block","version":"9.0.0"}})") << "block";
        QTest::newRow("minor") << QByteArray(R"({"result":{"severity":"minor"}})") << "minor";
        // Only false means up to date; true carries no severity and is refused as malformed.
        QTest::newRow("true is a failure") << QByteArray(R"({"result":true})")
                                           << "UnableToProcess:Unable to process the data";
        // "500" is a marker, not a body: the test turns it into an HTTP 500 answer.
        QTest::newRow("http 500") << QByteArray("500") << "InternalServerError:Internal Server Error";
        // clang-format on
    }
    void versionCheck() {
        QFETCH(QByteArray, answer);
        QFETCH(QString, expected);
        test::HttpFixture server;
        if (answer == "500") {
            server.pushJson("{}", 500);
        } else {
            server.pushJson(answer);
        }
        test::MemoryStorage storage;
        auto appInfo = std::make_unique<AppInfoDataProvider>(&storage);
        // The app info is stored before the provider is moved into the repository, since appInfo
        // is null after the move.
        appInfo->setAppInfo(AppInfo{"Vexmoor Softdesk", "1.0.0", "main", "abc1234", "linux"});
        VersionRepository repository(
            std::move(appInfo), std::make_unique<QVDVersionAPIDataProvider>(quietClient(), server.url()));
        QString got;
        const QString failure = thrown([&] { got = test::await(repository.checkVersion()); });
        QCOMPARE(failure == "nothing" ? got : failure, expected);
        QCOMPARE(
            params(server.requests()[0]),
            QByteArray(
                R"({"appName":"Vexmoor Softdesk","branchName":"main","version":"1.0.0","commitHash":"abc1234","platform":"linux"})"));
    }

    void versionCheckNeedsTheAppInfo() {
        test::MemoryStorage storage;
        test::HttpFixture server;
        VersionRepository repository(
            std::make_unique<AppInfoDataProvider>(&storage),
            std::make_unique<QVDVersionAPIDataProvider>(quietClient(), server.url()));
        // With no app info stored, the check fails with a standard exception before anything is
        // sent, as the request count of zero confirms.
        QVERIFY(thrown([&] { test::await(repository.checkVersion()); }).startsWith("std:"));
        QCOMPARE(server.requests().size(), 0);
    }

    void againstTheLocalService() {
        LocalServiceProcess service;
        // A service that can't start skips this test, whereas the event channel test below fails
        // in that case.
        if (!service.start()) QSKIP(qPrintable(service.errorString()));
        const QString api = service.url("/api/softdesk").toString();
        ClientIpDataProvider ip(quietClient(), api);
        QCOMPARE(test::await(ipText(ip)), QString("127.0.0.1"));

        test::MemoryStorage storage;
        UserDataProvider users(&storage);
        SettingsDataProvider settingsStore(&storage);
        User user = signedIn(AppStatus::dnd1d);
        user.id = 1001;
        user.username = "101";
        users.setUser(user);
        UserRepository userRepository(&users, std::make_unique<TBXAPIDataProvider>(quietClient(), api));
        userRepository.sendTbxSipStatus();
        // The report is not awaited, so the service's own record is polled until the call appears.
        QTRY_COMPARE(int(service.requests("catchTbxSipStatus").size()), 1);
        QCOMPARE(
            LocalServiceProcess::bodyOf(service.requests("catchTbxSipStatus")[0]),
            QByteArray(
                R"({"id":"1","jsonrpc":"2.0","method":"catchTbxSipStatus","params":{"projectId":"1001","sip":"101","tbxOffline":true}})"));

        SettingsRepository settings(&settingsStore, &users,
                                    std::make_unique<CloudSettingsDataProvider>(quietClient(), api));
        QCOMPARE(test::await(settings.saveSettingsToCloud()), std::optional<bool>(true));

        auto appInfo = std::make_unique<AppInfoDataProvider>(&storage);
        appInfo->setAppInfo(AppInfo{"Vexmoor Softdesk", "0.9.0", "main", "abc", "linux"});
        VersionRepository version(std::move(appInfo),
                                  std::make_unique<QVDVersionAPIDataProvider>(quietClient(), api));
        QCOMPARE(test::await(version.checkVersion()), QString("minor"));

        // A failure the service is told to make reaches the caller as its class.
        QVERIFY(service.failNext({{"method", "getClientIP"}, {"httpStatus", 503}}));
        // The same provider got an address from this service earlier, so the failure comes from
        // the ordered 503 and not from the setup.
        QCOMPARE(thrown([&] { test::await(ipText(ip)); }), QString("ServiceUnavailable:Service unavailable"));
        QVERIFY(service.failNext(
            {{"method", "checkVersion"}, {"rpcError", {{"code", -32000}, {"message", "Try later"}}}}));
        QCOMPARE(thrown([&] { test::await(version.checkVersion()); }), QString("ErrorResponse:Try later"));
    }

    // The service drops both event sockets and refuses new ones for a while:
    // each channel keeps trying through the refusals, is back within its
    // back-off once the service takes sockets again, and gets what is pushed.
    void eventChannelsComeBackAfterRefusedHandshakes() {
        using std::chrono::milliseconds;
        LocalServiceProcess service;
        QVERIFY2(service.start(), qPrintable(service.errorString()));
        DesktopEventsDataProvider events(service.wsUrl("/ws/notify").toString(),
                                         service.wsUrl("/ws/chat").toString());
        events.setChannelTiming(milliseconds(2000), milliseconds(50), milliseconds(200));
        auto listener = std::make_shared<EventsListener>();
        QStringList live;
        listener->onLiveEvent = [&](QString clientId) { live << clientId; };
        events.addListener(listener);
        User user = signedIn();
        user.id = 1001;
        // The two channels are addressed by different ids: the pushes below reach notify by the
        // user id 1001 and chat by this 9101.
        user.tarnId = "9101";
        events.setup(user);
        // Counted per channel, so that a busy one can't hide another that has stopped trying. The
        // signals are connected before connect() so that no retry goes uncounted.
        int notifyRetries = 0;
        int chatRetries = 0;
        connect(events.notificationsChannel(), &EventsWebSocketChannel::retryScheduled, this,
                [&] { ++notifyRetries; });
        connect(events.messengerChannel(), &EventsWebSocketChannel::retryScheduled, this,
                [&] { ++chatRetries; });
        test::await(events.connect());
        QVERIFY(service.waitForSockets(2));

        QCOMPARE(service.dropSockets(1500), 2);
        // With waits of at most 200 ms, three retries take about 600 ms of waiting, well inside
        // the refusal period; the 10 seconds are only an upper limit.
        QTRY_VERIFY_WITH_TIMEOUT(notifyRetries >= 3 && chatRetries >= 3, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(service.control("GET", "/control/sockets").json()["accepting"] == true,
                                 10000);
        // Started only once the service accepts sockets again, so the measured time leaves out the
        // refusal period.
        QElapsedTimer back;
        back.start();
        QVERIFY(service.waitForSockets(2, 10000));
        // The ceiling is 200 ms; the rest is slack for a loaded machine.
        QVERIFY2(back.elapsed() < 3000, qPrintable(QString::number(back.elapsed()) + " ms"));

        const Json message{{"eventid", "live"}, {"text", {{"data", {{"clientId", "v1"}}}}}};
        QCOMPARE(service.pushEvent("notify", "1001", message), 1);
        QCOMPARE(service.pushEvent("chat", "9101", message), 1);
        // One "v1" per channel. Both pushes carry the same client id, so the order in which they
        // arrive doesn't matter.
        QTRY_COMPARE(live, QStringList({"v1", "v1"}));
        // Awaited while the list and counters that the callbacks write to by reference still
        // exist.
        test::await(events.dispose());
    }
};

}  // namespace softdesk

// The .moc include after this is needed because a class with Q_OBJECT is defined in a .cpp file,
// so its generated code has to be compiled here.
SOFTDESK_TEST_MAIN(softdesk::RepoNetTest)
#include "repo_net_test.moc"
