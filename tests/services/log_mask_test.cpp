/*
 * Feeds sample JSON, header maps and URLs to the free masking functions and checks both sides of
 * each result: the secret is gone, and the harmless data beside it is still there. Where a slot
 * has a twin ending in _data, Qt Test runs the twin first to fill a table, then runs the slot once
 * per row, and the slot fetches its columns by name. The tests share no state, so they can run
 * singly or in any order.
 */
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
        // The one-letter secrets are searched for with their JSON quotes. A bare k or a also
        // occurs in names such as token and params, which stay in the output, so the search would
        // fail on correct masking.
        for (const char* secret :
             {"pw1", "pw2", "t1", "t2", "\"k\"", "t3", "\"a\"", "\"b\"", "deep", "upper"}) {
            QVERIFY2(out.find(secret) == std::string::npos, secret);
        }
        const Json masked = softdesk::maskSecrets(in);
        QVERIFY(masked["params"]["login"] == "ann");
        QVERIFY(masked["params"]["password"] == softdesk::kMaskedValue);
        QVERIFY(masked["params"]["nested"][1] == "password");  // a value, not a member name
        // A null is not turned into the mask text, so the log still shows that no value was sent.
        QVERIFY(masked["params"]["pushTokens"].is_null());
        // Member order is kept.
        QCOMPARE(masked.begin().key(), std::string("jsonrpc"));
    }

    // The login is hidden when loginType is one of the two OAuth kinds, where it carries a code or
    // identity token. With credentials or no loginType it is a plain name and stays readable.
    void masksOauthCodesAndTheSettingsCopy_data() {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("secret");    // must not be in the masked text
        QTest::addColumn<QString>("expected");  // must be in it
        // clang-format off
        QTest::newRow("google code") << R"({"params":{"loginType":"googleOauth","data":{"login":"4/0AbC-code","password":"h"}}})"
                                     << "4/0AbC-code" << R"("login":"***")";
        QTest::newRow("apple code") << R"({"params":{"loginType":"appleOauth","data":{"login":"apple-user:a@b.c"}}})"
                                    << "apple-user" << R"("login":"***")";
        // The secret is sought as "p" with quotes, because the bare letter is also in params and
        // password.
        QTest::newRow("credentials keep the login") << R"({"params":{"loginType":"credentials","data":{"login":"ann","password":"p"}}})"
                                                    << "\"p\"" << R"("login":"ann")";
        QTest::newRow("no login type keeps the login") << R"({"params":{"login":"ann","settings":"eyJrZXkiOiJzZWNyZXQifQ=="}})"
                                                       << "eyJrZXkiOiJzZWNyZXQifQ" << R"("login":"ann")";
        // The text has six groups of four characters, hence 24. The raw string needs the x
        // delimiter: the expected text itself contains a parenthesis followed by a quote, which
        // would end a plain one.
        QTest::newRow("settings copy as its size") << R"({"params":{"settings":"eyJrZXkiOiJzZWNyZXQifQ=="}})"
                                                   << "eyJr" << R"x("settings":"*** (24 characters)")x";
        // Settings given as an object are not reduced to a size: the members are judged one by
        // one, so token is hidden and lang survives.
        QTest::newRow("settings object is walked") << R"({"settings":{"lang":"en","token":"t0k"}})"
                                                   << "t0k" << R"("lang":"en")";
        // clang-format on
    }
    void masksOauthCodesAndTheSettingsCopy() {
        QFETCH(QString, json);
        QFETCH(QString, secret);
        QFETCH(QString, expected);
        const QString out =
            QString::fromStdString(softdesk::maskSecrets(Json::parse(json.toStdString())).dump());
        QVERIFY2(!out.contains(secret), qPrintable(out));
        QVERIFY2(out.contains(expected), qPrintable(out));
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
        // The byte array overload must match names without regard to case and keep the key as it
        // was spelled. A lookup under a changed key would give an empty value and fail the
        // comparison.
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
        // The name is decoded before it is judged, so %2D cannot hide it. The result carries the
        // decoded hyphen.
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
