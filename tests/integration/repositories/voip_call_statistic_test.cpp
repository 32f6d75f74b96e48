// The call-statistics report against the local service.

#include "base/app_version.h"
#include "data_providers/store_data_providers/user_data_provider.h"
#include "repositories/call_statistic_repository.h"
#include "services/storage/preferences_local_storage.h"
#include "support/await.h"
#include "support/local_service_process.h"
#include "support/test_main.h"

#include <QTemporaryDir>
#include <QTest>

namespace softdesk {

// Sets the user's SIP number and id in a fresh store, sends the report through the repository to a
// local service process, and checks both the boolean that comes back and the request the service
// recorded. One service process is shared by all the tests, so each test resets it before arming
// an answer or counting requests. A refused result comes back as false, while a missing user or an
// HTTP error throws.
class VoipCallStatisticTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        // The API client names the version in its user agent.
        test::await(appVersion().ensureInitialized());
        // When this check fails in initTestCase, Qt Test runs none of the test functions, so no
        // test meets a service that did not start.
        QVERIFY2(_service.start(), qPrintable(_service.errorString()));
    }

    void report_data() {
        QTest::addColumn<QString>("result");  // empty: the service's own answer
        QTest::addColumn<bool>("expected");
        // clang-format off
        QTest::newRow("OK") << "" << true;
        QTest::newRow("true") << "true" << false;
        // The cell is parsed as JSON, so the inner quotes make it a string. With the row above it
        // shows that neither a true value nor another letter case counts as success.
        QTest::newRow("lower-case ok") << "\"ok\"" << false;
        QTest::newRow("false") << "false" << false;
        // clang-format on
    }
    void report() {
        QFETCH(QString, result);
        QFETCH(bool, expected);
        // A new folder for each row keeps a user saved by one row out of the next. Declared before
        // the storage, it is removed only after the storage is gone.
        QTemporaryDir dir;
        PreferencesLocalStorage storage(dir.filePath("preferences.json"));
        test::await(storage.init());
        UserDataProvider users(&storage);
        User user;
        user.id = 1001;
        user.qvdSip = "101";
        users.setUser(user);
        // Must come before failNext and the call: the check below expects exactly one recorded
        // request, whatever earlier rows sent.
        _service.reset();
        if (!result.isEmpty()) {
            QVERIFY(_service.failNext({{"method", "setSoftdeskCallStatisticsRedis"},
                                       {"result", Json::parse(result.toStdString())}}));
        }
        CallStatisticRepository repo(
            std::make_unique<CallStatisticDataProvider>(nullptr, _service.url("/api/softdesk").toString()),
            &users);
        bool answer = false;
        try {
            answer = test::await(repo.setQVDCallStatisticRedis());
        } catch (const std::exception& error) {
            // A refused result has to arrive as false, so an exception fails the row even where
            // false is expected.
            QFAIL(error.what());
        }
        QCOMPARE(answer, expected);
        // The recorded requests, each with its body in Base64.
        using Recorded = ::LocalServiceProcess::Json;  // keeps the key order
        const Recorded sent = _service.requests("setSoftdeskCallStatisticsRedis");
        QCOMPARE(sent.size(), size_t(1));
        const QByteArray body = ::LocalServiceProcess::bodyOf(sent.at(0));
        const Recorded params = Recorded::parse(body.begin(), body.end()).at("params");
        // Comparing the dumped text also pins types and order: the numeric id 1001 must go out as
        // the string "1001", after "sip".
        QCOMPARE(QString::fromStdString(params.dump()),
                 QString(R"({"sip":"101","projectId":"1001","isQVDApp":true})"));
    }

    void failures() {
        QTemporaryDir dir;
        PreferencesLocalStorage storage(dir.filePath("preferences.json"));
        test::await(storage.init());
        UserDataProvider users(&storage);
        CallStatisticRepository repo(
            std::make_unique<CallStatisticDataProvider>(nullptr, _service.url("/api/softdesk").toString()),
            &users);
        _service.reset();
        // No user is set yet, so the call must throw before anything is sent, which the zero count
        // confirms.
        QVERIFY_THROWS_EXCEPTION(std::exception, test::await(repo.setQVDCallStatisticRedis()));
        QCOMPARE(_service.requests("setSoftdeskCallStatisticsRedis").size(), size_t(0));

        User user;
        user.id = 1001;
        user.qvdSip = "101";
        users.setUser(user);
        QVERIFY(_service.failNext({{"method", "setSoftdeskCallStatisticsRedis"}, {"httpStatus", 503}}));
        QVERIFY_THROWS_EXCEPTION(std::exception, test::await(repo.setQVDCallStatisticRedis()));
    }

private:
    ::LocalServiceProcess _service;
};

}  // namespace softdesk

SOFTDESK_TEST_MAIN(softdesk::VoipCallStatisticTest)
#include "voip_call_statistic_test.moc"
