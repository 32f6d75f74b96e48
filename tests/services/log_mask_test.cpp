#include "services/log_mask.h"
#include "support/test_main.h"

#include <QTest>

using softdesk::Json;

class LogMaskTest : public QObject {
    Q_OBJECT
private slots:
    void masksEverySecretAtAnyDepth() {
        const Json in = Json::parse(R"({
            "jsonrpc": "2.0", "method": "qvdApplicationAuthSips",
            "params": {"login": "ann", "password": "pw1", "qvdPassword": "pw2", "apitoken": "t1",
                       "apiToken": "t2", "kongAuthKey": "k", "token": "t3", "auth-key": "a", "apikey": "b",
                       "nested": [{"user": {"password": "deep"}}, "password"], "pushTokens": null,
                       "Password": "upper"}
        })");
        const std::string out = softdesk::maskSecrets(in).dump();
        for (const char* secret :
             {"pw1", "pw2", "t1", "t2", "\"k\"", "t3", "\"a\"", "\"b\"", "deep", "upper"}) {
            QVERIFY2(out.find(secret) == std::string::npos, secret);
        }
        const Json masked = softdesk::maskSecrets(in);
        QVERIFY(masked["params"]["login"] == "ann");
        QVERIFY(masked["params"]["password"] == softdesk::kMaskedValue);
        QVERIFY(masked["params"]["nested"][1] == "password");  // a value, not a member name
        QVERIFY(masked["params"]["pushTokens"].is_null());
        // Member order is kept.
        QCOMPARE(masked.begin().key(), std::string("jsonrpc"));
    }

    void headers() {
        const QMap<QString, QString> h{{"auth-key", "secret"},
                                       {"apikey", "secret"},
                                       {"Authorization", "Bearer x"},
                                       {"x-project-id", "42"},
                                       {"Content-Type", "application/json"}};
        const auto m = softdesk::maskHeaders(h);
        QCOMPARE(m.value("auth-key"), QString("***"));
        QCOMPARE(m.value("apikey"), QString("***"));
        QCOMPARE(m.value("Authorization"), QString("***"));
        QCOMPARE(m.value("x-project-id"), QString("42"));
        QCOMPARE(m.value("Content-Type"), QString("application/json"));
        const QMap<QByteArray, QByteArray> raw{{"Auth-Key", "secret"}, {"Accept", "*/*"}};
        QCOMPARE(softdesk::maskHeaders(raw).value("Auth-Key"), QByteArray("***"));
        QCOMPARE(softdesk::maskHeaders(raw).value("Accept"), QByteArray("*/*"));
    }

    void urls_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("masked");
        // clang-format off
        QTest::newRow("auth-key") << "http://127.0.0.1:8080/rows?auth-key=s3cr3t&page=2"
                                  << "http://127.0.0.1:8080/rows?auth-key=***&page=2";
        QTest::newRow("no query") << "http://127.0.0.1/api" << "http://127.0.0.1/api";
        QTest::newRow("nothing secret") << "http://127.0.0.1/a?page=1" << "http://127.0.0.1/a?page=1";
        QTest::newRow("encoded name") << "http://127.0.0.1/a?auth%2Dkey=s3cr3t" << "http://127.0.0.1/a?auth-key=***";
        // clang-format on
    }
    void urls() {
        QFETCH(QString, url);
        QFETCH(QString, masked);
        QCOMPARE(softdesk::maskUrl(url), masked);
        QVERIFY(!softdesk::maskUrl(url).contains("s3cr3t"));
    }
};

SOFTDESK_TEST_MAIN(LogMaskTest)
#include "log_mask_test.moc"
