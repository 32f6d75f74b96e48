// The local service's wire contract: answer shapes of every method and
// resource, the sign-in hash checks, the settings round trip and the
// JSON-RPC error answers to bad requests.
#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include "support/local_service_process.h"

using Json = nlohmann::ordered_json;

namespace {

// Both paths take JSON-RPC, but each knows its own methods: getClientIP answers on the softdesk
// path and gets -32601 on the reports one.
const QString softdesk = QStringLiteral("/api/softdesk");
const QString reports = QStringLiteral("/api/reports");

// The digest comes back as lower-case hex text. sipHash and paHash feed that text, not the raw 16
// bytes, into the second hash, so both its form and its letter case affect the result.
QByteArray md5hex(const QByteArray& data) {
    return QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex();
}
QByteArray sha256hex(const QByteArray& data) {
    return QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex();
}
// The inner MD5 covers login, the fixed realm softdesk.local and password joined by colons, the
// same form as HA1 in digest authentication. The timestamp's decimal digits follow the 32 hex
// characters with no separator, and SHA-256 is taken over the whole text.
std::string sipHash(const QString& login, const QString& password, const QByteArray& timestamp) {
    return sha256hex(md5hex((login + ":softdesk.local:" + password).toUtf8()) + timestamp).toStdString();
}
// The login takes no part in this form, so the same hash fits any spelling of it. Social sign-ins
// use it too, with the nonce or the social id in place of the password.
std::string paHash(const QString& password, const QByteArray& timestamp) {
    return sha256hex(md5hex(password.toUtf8()) + timestamp).toStdString();
}
// Seconds since the epoch as decimal text. The same bytes must go into the hash and into the
// request's timestamp member, so callers take the stamp once and pass it to both.
QByteArray nowStamp() { return QByteArray::number(QDateTime::currentSecsSinceEpoch()); }

// Builds the parameters of qvdApplicationGetSips. The hash must already have been made with this
// same timestamp, since nothing here ties the two together.
Json signInParams(const QString& login, const std::string& hash, const QByteArray& timestamp,
                  const char* loginType = "credentials") {
    return Json{{"timestamp", timestamp.toStdString()},
                {"loginType", loginType},
                {"data", Json{{"login", login.toStdString()}, {"password", hash}}},
                {"platform", "windows"}};
}

// Differs from signInParams by the sips list, which names the SIP account whose password is
// wanted. The tests ask for one account per request.
Json authSipsParams(const QString& login, const std::string& hash, const QByteArray& timestamp,
                    const QString& sip, const char* loginType = "credentials") {
    return Json{{"timestamp", timestamp.toStdString()},
                {"loginType", loginType},
                {"sips", Json::array({sip.toStdString()})},
                {"platform", "windows"},
                {"data", Json{{"login", login.toStdString()}, {"password", hash}}}};
}

// The keys come in the order of the received text because Json is an ordered_json. With the plain
// nlohmann::json they would be sorted by name, and the member order checks would lose their
// meaning.
QStringList keysOf(const Json& object) {
    QStringList keys;
    for (const auto& item : object.items())
        keys.push_back(QString::fromStdString(item.key()));
    return keys;
}

// Json converts to nearly anything, which QCOMPARE's overloads cannot take:
// compare the compact texts instead.
#define QCOMPARE_JSON(actual, expected) \
    QCOMPARE(QString::fromStdString(Json(actual).dump()), QString::fromStdString(Json(expected).dump()))

}  // namespace

// One service process is shared by the tests of this class. Qt Test calls initTestCase once, then
// init before each test function and each data row, so a test may change the service's state
// without disturbing the next. Most checks go through rpc, which wraps a method and its
// parameters; post and get are used where the raw body or another path matters.
class LocalServiceWireTest : public QObject {
    Q_OBJECT

private:
    LocalServiceProcess _service;

    // The login's form picks the hash: one with an '@' gets paHash, another such as demouser gets
    // sipHash. The whole answer is returned, error or result, so callers look inside it
    // themselves. The OAuth test builds its own requests, because a code or a numeric user id has
    // no '@' and yet needs paHash.
    Json signIn(const QString& login, const QString& password) {
        const QByteArray stamp = nowStamp();
        const std::string hash =
            login.contains('@') ? paHash(password, stamp) : sipHash(login, password, stamp);
        return _service.rpc(softdesk, "qvdApplicationGetSips", signInParams(login, hash, stamp)).json();
    }

private slots:
    // When this check fails, Qt Test runs none of the test functions, so the tests need not check
    // that the service is up.
    void initTestCase() { QVERIFY2(_service.start(), qPrintable(_service.errorString())); }
    // Stored settings, for one, outlive the request that made them. Without the reset, the check
    // that a fresh sign-in has no settings would depend on the order of the tests.
    void init() { QVERIFY(_service.reset()); }

    void signInAnswerListsTheProjects() {
        const Json answer = signIn("demouser", "Softdesk-demo-1");
        QCOMPARE(keysOf(answer), (QStringList{"jsonrpc", "result", "id"}));
        // The id is the text "1", not a number. QCOMPARE_JSON compares dumps, where the quotes
        // make the two differ.
        QCOMPARE_JSON(answer["id"], "1");
        const Json& accounts = answer["result"];
        // The size is checked before any indexing: operator[] on a const Json array does no range
        // check, and a failed QCOMPARE leaves the test here.
        QCOMPARE(accounts.size(), std::size_t(2));
        // The account record's member order.
        QCOMPARE(keysOf(accounts[0]),
                 (QStringList{"id", "kongAuthKey", "qvdProductEnabled", "employeeFio", "tarnId",
                              "extensionNumber", "staffId", "userId", "server", "registrationServer", "host",
                              "departments", "sipForQvd", "apiToken", "userSocialNetworkId",
                              "crmIntegrationExists", "crmIntegrationEnabled", "hasAccessToPowerDialer",
                              "campaignsHasNumbersForPowerDialer"}));
        QCOMPARE_JSON(accounts[0]["id"], 1001);
        QCOMPARE_JSON(accounts[0]["sipForQvd"], Json::array({"101", "102"}));
        QCOMPARE_JSON(accounts[0]["registrationServer"], "127.0.0.1");
        QCOMPARE_JSON(accounts[0]["departments"][0], (Json{{"id", 11}, {"name", "Sales"}}));
        QCOMPARE_JSON(accounts[0]["campaignsHasNumbersForPowerDialer"], true);
        QCOMPARE_JSON(accounts[1]["id"], 1002);
        // Absence is asked with contains, because operator[] on a const Json must not be used with
        // a missing key.
        QVERIFY(!accounts[1].contains("tarnId"));  // no messenger in that project
        QCOMPARE_JSON(accounts[1]["hasAccessToPowerDialer"], false);
    }

    // The hashes are made once, when Qt Test asks for the table, and then serve both methods in
    // the test body. Each refused row changes one thing about a hash or login that would otherwise
    // fit.
    void signInChecksTheHash_data() {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QByteArray>("hash");
        QTest::addColumn<QByteArray>("timestamp");
        QTest::addColumn<bool>("accepted");
        const QByteArray t = nowStamp();
        // One second back is enough: the hash row built from it is correct for its own timestamp
        // but is sent along with t.
        const QByteArray earlier = QByteArray::number(t.toLongLong() - 1);
        // The hash helpers return std::string while the column holds QByteArray. Qt Test needs the
        // streamed type to match the column's type, hence the conversions here.
        auto row = [&](const char* name, const char* login, const std::string& hash, const QByteArray& stamp,
                       bool ok) {
            // clang-format off
            QTest::newRow(name) << QString(login) << QByteArray::fromStdString(hash) << stamp << ok;
            // clang-format on
        };
        row("SIP-style login", "demouser", sipHash("demouser", "Softdesk-demo-1", t), t, true);
        row("e-mail login", "demo@softdesk.local", paHash("Softdesk-demo-1", t), t, true);
        // The e-mail login is matched without regard to case. This works with an unchanged hash
        // because paHash does not cover the login.
        row("e-mail login, other case", "Demo@Softdesk.Local", paHash("Softdesk-demo-1", t), t, true);
        row("second user", "testuser", sipHash("testuser", "Softdesk-test-1", t), t, true);
        row("wrong password", "demouser", sipHash("demouser", "Softdesk-demo-2", t), t, false);
        row("hash of another timestamp", "demouser", sipHash("demouser", "Softdesk-demo-1", earlier), t,
            false);
        row("password form for a SIP-style login", "demouser", paHash("Softdesk-demo-1", t), t, false);
        // Login and password are both right here, so a refusal shows that the form of the hash has
        // to suit the form of the login.
        row("SIP form for an e-mail login", "demo@softdesk.local",
            sipHash("demo@softdesk.local", "Softdesk-demo-1", t), t, false);
        row("another user's password", "testuser", sipHash("testuser", "Softdesk-demo-1", t), t, false);
        row("unknown login", "nobody1", sipHash("nobody1", "Softdesk-demo-1", t), t, false);
        // sipHash gives lower-case hex, and the same digest in upper case is refused: the hash is
        // compared as text.
        row("upper-case hex", "demouser",
            QByteArray::fromStdString(sipHash("demouser", "Softdesk-demo-1", t)).toUpper().toStdString(), t,
            false);
    }
    void signInChecksTheHash() {
        QFETCH(QString, login);
        QFETCH(QByteArray, hash);
        QFETCH(QByteArray, timestamp);
        QFETCH(bool, accepted);
        // Both sign-in methods must judge a hash alike, so every row goes through each of them.
        for (const char* method : {"qvdApplicationGetSips", "qvdApplicationAuthSips"}) {
            // 104 belongs to testuser and 101 to demouser. Asking for an account of one's own
            // keeps an accepted row from failing with "SIP account not found" instead.
            const QString sip = login.startsWith("test") ? "104" : "101";
            const Json params = QByteArray(method) == "qvdApplicationGetSips"
                                    ? signInParams(login, hash.toStdString(), timestamp)
                                    : authSipsParams(login, hash.toStdString(), timestamp, sip);
            const auto reply = _service.rpc(softdesk, method, params);
            // A refused sign-in is still HTTP 200, and the refusal shows in the JSON-RPC error
            // alone.
            QCOMPARE(reply.status, 200);
            const Json answer = reply.json();
            if (accepted) {
                QVERIFY2(answer.contains("result"), reply.body.constData());
            } else {
                // Code and text are the same for an unknown login as for a wrong password, so the
                // answer does not tell which of the two was wrong.
                QCOMPARE_JSON(answer["error"],
                              (Json{{"code", -32000}, {"message", "Invalid login or password"}}));
                QVERIFY(!answer.contains("result"));
            }
        }
    }

    // The demo accounts' SIP logins and passwords are the provisioned SIP users.
    void authSipsGivesTheProvisionedSipPasswords() {
        // The test run must set SOFTDESK_SOURCE_DIR to the source tree. Without it the path starts
        // at /testing, and the open check below fails.
        QFile users(qEnvironmentVariable("SOFTDESK_SOURCE_DIR") + "/testing/demo_sip_users.tsv");
        QVERIFY(users.open(QIODevice::ReadOnly));
        int checked = 0;
        while (!users.atEnd()) {
            const QString line = QString::fromUtf8(users.readLine()).trimmed();
            if (line.isEmpty() || line.startsWith('#')) continue;
            const QStringList fields = line.split('\t');
            // The three tab-separated fields are the SIP login, its password and the server it
            // registers at, in the order they are used below.
            QCOMPARE(fields.size(), 3);
            const QString login = fields[0] == "104" ? "testuser" : "demouser";
            const QString password = fields[0] == "104" ? "Softdesk-test-1" : "Softdesk-demo-1";
            const QByteArray t = nowStamp();
            const Json answer = _service
                                    .rpc(softdesk, "qvdApplicationAuthSips",
                                         authSipsParams(login, sipHash(login, password, t), t, fields[0]))
                                    .json();
            QCOMPARE_JSON(answer["result"], Json::array({Json{{"sip", fields[0].toStdString()},
                                                              {"qvdPassword", fields[1].toStdString()}}}));
            // ...and the account offering it registers at that server.
            bool offered = false;
            // The answer is kept in a variable because the loop walks a part of it. Looping
            // straight over signIn(...)["result"] would refer into a temporary that is destroyed
            // before the first pass, under the rules before C++23.
            const Json accounts = signIn(login, password);
            for (const Json& account : accounts["result"]) {
                for (const Json& sip : account["sipForQvd"]) {
                    if (sip == fields[0].toStdString()) {
                        offered = true;
                        QCOMPARE_JSON(account["registrationServer"], fields[2].toStdString());
                    }
                }
            }
            QVERIFY(offered);
            ++checked;
        }
        // A file with nothing but comments would pass the loop without a single check. The count
        // also has to be changed when a demo SIP user is added or removed.
        QCOMPARE(checked, 4);

        const QByteArray t = nowStamp();
        // demouser signs in correctly but asks for testuser's 104. The hash passes and the account
        // lookup fails, which gives a different message from that of a bad hash.
        const Json foreign =
            _service
                .rpc(softdesk, "qvdApplicationAuthSips",
                     authSipsParams("demouser", sipHash("demouser", "Softdesk-demo-1", t), t, "104"))
                .json();
        QCOMPARE_JSON(foreign["error"]["message"], "SIP account not found");
    }

    // The nonce stands in for a password throughout: the page receives it in the query, and the
    // client later proves it knows the nonce by sending paHash(nonce, t) with the returned code as
    // its login. The steps must keep their order, because a successful sign-in uses up the code.
    void googleSignInThroughTheLocalPage() {
        const QString nonce = "n0nce-Of-32-characters-abcdefghi";
        QUrlQuery query;
        query.addQueryItem("scope", "email+profile");
        query.addQueryItem("response_type", "code");
        // QUrlQuery takes values in percent-encoded form, so the colon and slashes are already
        // written as %3A and %2F. FullyEncoded keeps them that way in the request.
        query.addQueryItem("redirect_uri", "vexmoor-oauth%3A%2F%2Foauth");
        query.addQueryItem("client_id", "softdesk-local-client");
        query.addQueryItem("state", "qvd-app");
        query.addQueryItem("nonce", nonce);
        query.addQueryItem("prompt", "select_account+consent");
        const auto page = _service.get("/oauth/authorize?" + query.toString(QUrl::FullyEncoded));
        // The redirect itself is the answer under test, so it has to arrive unfollowed. Its target
        // has an application's own scheme, not a web address.
        QCOMPARE(page.status, 302);
        const QUrl back(QString::fromUtf8(page.header("Location")));
        QCOMPARE(back.scheme(), "vexmoor-oauth");
        QCOMPARE(back.host(), "oauth");
        const QUrlQuery backQuery(back);
        QCOMPARE(backQuery.queryItemValue("state"), "qvd-app");
        const QString code = backQuery.queryItemValue("code");
        QVERIFY(!code.isEmpty());

        QByteArray t = nowStamp();
        // The failed attempt comes first on purpose: the sign-in after it uses the same code and
        // succeeds, which shows that a wrong nonce does not use the code up.
        const Json wrongNonce = _service
                                    .rpc(softdesk, "qvdApplicationGetSips",
                                         signInParams(code, paHash("other", t), t, "googleOauth"))
                                    .json();
        QVERIFY(wrongNonce.contains("error"));
        const Json accounts = _service
                                  .rpc(softdesk, "qvdApplicationGetSips",
                                       signInParams(code, paHash(nonce, t), t, "googleOauth"))
                                  .json();
        QVERIFY2(accounts.contains("result"), accounts.dump().c_str());
        const std::string socialId = accounts["result"][0]["userSocialNetworkId"];
        // The user id is a JSON number in the account record, but a login is sent as text, hence
        // the conversion to decimal digits.
        const QString userId = QString::number(accounts["result"][0]["userId"].get<qint64>());
        // A code signs in once.
        const Json again = _service
                               .rpc(softdesk, "qvdApplicationGetSips",
                                    signInParams(code, paHash(nonce, t), t, "googleOauth"))
                               .json();
        QVERIFY(again.contains("error"));

        // Then the user id with the social id as the password, as a social account does.
        t = nowStamp();
        // The social id is hashed with the fresh timestamp, and the same hash and timestamp serve
        // the refresh request below as well.
        const Json sip = _service
                             .rpc(softdesk, "qvdApplicationAuthSips",
                                  authSipsParams(userId, paHash(QString::fromStdString(socialId), t), t,
                                                 "101", "googleOauth"))
                             .json();
        QCOMPARE_JSON(sip["result"][0]["qvdPassword"], "Demo-101-pass");
        const Json refresh =
            _service
                .rpc(softdesk, "qvdApplicationGetSips",
                     signInParams(userId, paHash(QString::fromStdString(socialId), t), t, "googleOauth"))
                .json();
        // Unlike the code, the user id with its social id is good for more than one request.
        QCOMPARE(refresh["result"].size(), std::size_t(2));
    }

    // Each row spoils one of the four parameters response_type, client_id, nonce and redirect_uri,
    // and gives the other three in an acceptable form.
    void oauthPageRefusesBadRequests_data() {
        QTest::addColumn<QString>("query");
        // clang-format off
        QTest::newRow("foreign redirect") << "response_type=code&client_id=softdesk-local-client&nonce=x"
                                             "&redirect_uri=https%3A%2F%2Fexample.org%2F";
        QTest::newRow("unknown client")
            << "response_type=code&client_id=other&nonce=x&redirect_uri=vexmoor-oauth%3A%2F%2Foauth";
        QTest::newRow("no nonce")
            << "response_type=code&client_id=softdesk-local-client&redirect_uri=vexmoor-oauth%3A%2F%2Foauth";
        QTest::newRow("token flow") << "response_type=token&client_id=softdesk-local-client&nonce=x"
                                       "&redirect_uri=vexmoor-oauth%3A%2F%2Foauth";
        // clang-format on
    }
    // A refusal is answered in place with 400. The empty Location matters most for the foreign
    // redirect, where sending the browser on would deliver it to an address the service does not
    // accept.
    void oauthPageRefusesBadRequests() {
        QFETCH(QString, query);
        const auto page = _service.get("/oauth/authorize?" + query);
        QCOMPARE(page.status, 400);
        QVERIFY(page.header("Location").isEmpty());
    }

    void uploadedSettingsComeBackAsTheCloudCopy() {
        // This holds because init has just reset the service. It also makes sure that the settings
        // found later come from the upload in this test.
        QVERIFY(!signIn("demouser", "Softdesk-demo-1")["result"][0].contains("settings"));
        // The settings travel as Base64 text and are compared in that form later, so the service
        // has to hand back the very text it was given.
        const std::string settings =
            QByteArray(R"({"applicationSettings":{"lang":"pl"}})").toBase64().toStdString();
        const Json upload = _service
                                .rpc(softdesk, "saveSettings",
                                     Json{{"login", "demouser"},
                                          {"platform", "windows"},
                                          {"settings", settings},
                                          {"lang", "pl"}})
                                .json();
        QCOMPARE_JSON(upload, (Json{{"jsonrpc", "2.0"}, {"result", true}, {"id", "1"}}));
        // Every project of the login carries it, whichever login form signs in next.
        const Json next = signIn("demo@softdesk.local", "Softdesk-demo-1");
        for (const Json& account : next["result"]) {
            QCOMPARE_JSON(account["settings"], settings);
        }
        // The copy belongs to the login that uploaded it, and another user's sign-in must not show
        // it.
        QVERIFY(!signIn("testuser", "Softdesk-test-1")["result"][0].contains("settings"));

        // A social sign-in uploads under its SIP login.
        const std::string other = QByteArray("{}").toBase64().toStdString();
        _service.rpc(softdesk, "saveSettings",
                     Json{{"login", "103"}, {"platform", "windows"}, {"settings", other}, {"lang", "en"}});
        // The later upload replaces the earlier one: the second project held the text with "pl"
        // and now holds the Base64 of {}.
        QCOMPARE_JSON(signIn("demouser", "Softdesk-demo-1")["result"][1]["settings"], other);

        // The percent sign is outside the Base64 alphabet. Such settings are refused as invalid
        // parameters, and the check after this shows that the refused upload left the stored copy
        // as it was.
        const Json notBase64 =
            _service
                .rpc(
                    softdesk, "saveSettings",
                    Json{{"login", "demouser"}, {"platform", "windows"}, {"settings", "%%%"}, {"lang", "en"}})
                .json();
        QCOMPARE_JSON(notBase64["error"]["code"], -32602);
        QCOMPARE_JSON(signIn("demouser", "Softdesk-demo-1")["result"][1]["settings"], other);
    }

    // Whole answers, byte for byte.
    void methodAnswers_data() {
        // A bare string literal streamed into a row becomes a QString, which suits this column.
        // The other two columns hold QByteArray, so their values have to be wrapped explicitly or
        // Qt Test rejects the row.
        QTest::addColumn<QString>("method");
        QTest::addColumn<QByteArray>("params");
        QTest::addColumn<QByteArray>("answer");
        // clang-format off
        QTest::newRow("logout") << "qvdApplicationLogout"
                                << QByteArray(R"({"sips":["101"],"projectId":1001})")
                                << QByteArray(R"({"jsonrpc":"2.0","result":{"logout":true},"id":"1"})");
        // The project id is a text for this method, though logout above takes it as a number. A
        // number here is refused with -32602, as a row of badRequestsGetJsonRpcErrors shows.
        QTest::newRow("project status")
            << "checkProjectStatusAndIsTbxEnabled" << QByteArray(R"({"sipName":"101","projectId":"1001"})")
            << QByteArray(
                   R"({"jsonrpc":"2.0","result":{"newBilling":true,"tbxProductEnabled":true,"projectStatus":"active","isTbxEnabled":true},"id":"1"})");
        // The result changes its type with the outcome: plain false when there is nothing newer,
        // and an object for an older client, as for 0.9.12 in the next row.
        QTest::newRow("current version")
            << "checkVersion"
            << QByteArray(
                   R"({"appName":"Vexmoor Softdesk","branchName":"main","version":"1.0.0","commitHash":"abc","platform":"linux"})")
            << QByteArray(R"({"jsonrpc":"2.0","result":false,"id":"1"})");
        QTest::newRow("older version")
            << "checkVersion"
            << QByteArray(
                   R"({"appName":"Vexmoor Softdesk","branchName":"main","version":"0.9.12","commitHash":"abc","platform":"linux"})")
            << QByteArray(R"({"jsonrpc":"2.0","result":{"severity":"minor","version":"1.0.0"},"id":"1"})");
        // The address is the one the request came from, which is the loopback address because the
        // test and the service share a machine.
        QTest::newRow("client IP") << "getClientIP" << QByteArray("{}")
                                   << QByteArray(R"({"jsonrpc":"2.0","result":"127.0.0.1","id":"1"})");
        QTest::newRow("presence") << "catchTbxSipStatus"
                                  << QByteArray(R"({"projectId":"1001","sip":"101","tbxOffline":true})")
                                  << QByteArray(R"({"jsonrpc":"2.0","result":true,"id":"1"})");
        QTest::newRow("call statistics") << "setSoftdeskCallStatisticsRedis"
                                         << QByteArray(R"({"sip":"101","projectId":"1001","isQVDApp":true})")
                                         << QByteArray(R"({"jsonrpc":"2.0","result":"OK","id":"1"})");
        // A well-formed request for a project that does not exist gets the service's own code
        // -32000, not one of the codes JSON-RPC reserves for bad requests.
        QTest::newRow("unknown project")
            << "checkProjectStatusAndIsTbxEnabled" << QByteArray(R"({"sipName":"101","projectId":"4242"})")
            << QByteArray(
                   R"({"jsonrpc":"2.0","error":{"code":-32000,"message":"Project not found"},"id":"1"})");
        // clang-format on
    }
    void methodAnswers() {
        QFETCH(QString, method);
        QFETCH(QByteArray, params);
        QFETCH(QByteArray, answer);
        const auto reply = _service.rpc(softdesk, method, Json::parse(params.toStdString()));
        QCOMPARE(reply.status, 200);
        QVERIFY(reply.header("Content-Type").startsWith("application/json"));
        // The raw body is compared, not the parsed answer, so the order of members and the absence
        // of spaces are part of the contract too.
        QCOMPARE(reply.body, answer);
    }

    // The codes are those of JSON-RPC 2.0: -32700 for a body that does not parse, -32600 for an
    // invalid request, -32601 for an unknown method and -32602 for wrong parameters. idKept says
    // whether the answer repeats the request's id "1" or has null because no id could be taken
    // from the body.
    void badRequestsGetJsonRpcErrors_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("idKept");
        // clang-format off
        QTest::newRow("malformed JSON")
            << softdesk << QByteArray(R"({"id":"1","jsonrpc":"2.0",)") << -32700 << false;
        // The bytes 0xFF and 0xFE cannot occur in UTF-8. The id before them is readable, yet the
        // whole text counts as unparsable and the id is not returned.
        QTest::newRow("not UTF-8") << softdesk << QByteArray("{\"id\":\"1\",\"method\":\"\xff\xfe\"}")
                                   << -32700 << false;
        QTest::newRow("empty body") << softdesk << QByteArray() << -32700 << false;
        // An empty list is answered with one error object and not with a list, as the test body
        // reads members straight from the answer.
        QTest::newRow("empty batch") << softdesk << QByteArray("[]") << -32600 << false;
        QTest::newRow("a number") << softdesk << QByteArray("42") << -32600 << false;
        QTest::newRow("wrong version")
            << softdesk << QByteArray(R"({"id":"1","jsonrpc":"1.0","method":"getClientIP"})") << -32600
            << true;
        QTest::newRow("method not a text")
            << softdesk << QByteArray(R"({"id":"1","jsonrpc":"2.0","method":7})") << -32600 << true;
        QTest::newRow("unknown method")
            << softdesk << QByteArray(R"({"id":"1","jsonrpc":"2.0","method":"noSuchMethod","params":{}})")
            << -32601 << true;
        // The method exists, but on the softdesk path. The code is the same as for a name known
        // nowhere.
        QTest::newRow("method of another endpoint")
            << reports << LocalServiceProcess::envelope("getClientIP") << -32601 << true;
        // getClientIP needs no parameters, and rpc calls it without any elsewhere, but when params
        // is given it has to be an object.
        QTest::newRow("params a list")
            << softdesk << QByteArray(R"({"id":"1","jsonrpc":"2.0","method":"getClientIP","params":[]})")
            << -32602 << true;
        QTest::newRow("sign-in without params")
            << softdesk << LocalServiceProcess::envelope("qvdApplicationGetSips") << -32602 << true;
        QTest::newRow("sign-in without data")
            << softdesk
            << LocalServiceProcess::envelope(
                   "qvdApplicationGetSips",
                   Json{{"timestamp", "1"}, {"loginType", "credentials"}, {"platform", "windows"}})
            << -32602 << true;
        QTest::newRow("sign-in, timestamp a number")
            << softdesk
            << LocalServiceProcess::envelope("qvdApplicationGetSips",
                                             Json{{"timestamp", 1},
                                                  {"loginType", "credentials"},
                                                  {"data", {{"login", "demouser"}, {"password", "x"}}},
                                                  {"platform", "windows"}})
            << -32602 << true;
        // The tests sign in with credentials and googleOauth. Any hash would do here, as the
        // answer is about the parameters and not a failed sign-in.
        QTest::newRow("sign-in, unknown login type")
            << softdesk
            << LocalServiceProcess::envelope("qvdApplicationGetSips",
                                             Json{{"timestamp", "1"},
                                                  {"loginType", "password"},
                                                  {"data", {{"login", "demouser"}, {"password", "x"}}},
                                                  {"platform", "windows"}})
            << -32602 << true;
        QTest::newRow("project id as a number")
            << softdesk
            << LocalServiceProcess::envelope("checkProjectStatusAndIsTbxEnabled",
                                             Json{{"sipName", "101"}, {"projectId", 1001}})
            << -32602 << true;
        // The text "true" is not converted: the flag has to be a JSON boolean, as in the presence
        // row of methodAnswers_data.
        QTest::newRow("presence flag as a text")
            << softdesk
            << LocalServiceProcess::envelope(
                   "catchTbxSipStatus", Json{{"projectId", "1001"}, {"sip", "101"}, {"tbxOffline", "true"}})
            << -32602 << true;
        // clang-format on
    }
    void badRequestsGetJsonRpcErrors() {
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(int, code);
        QFETCH(bool, idKept);
        // The body goes out as it stands through post, because rpc would wrap it in a valid
        // envelope and most of these faults could not be sent.
        const auto reply = _service.post(path, body);
        QCOMPARE(reply.status, 200);
        const Json answer = reply.json();
        QCOMPARE_JSON(answer["jsonrpc"], "2.0");
        QCOMPARE_JSON(answer["error"]["code"], code);
        QVERIFY(answer["error"]["message"].is_string());
        // A default-built Json is null, so the id member must be present with the value null when
        // the request's id is not kept.
        QCOMPARE_JSON(answer["id"], idKept ? Json("1") : Json());
        // ...and the service goes on serving.
        QCOMPARE_JSON(_service.rpc(softdesk, "getClientIP").json()["result"], "127.0.0.1");
    }

    void batchesAndNotifications() {
        // Of the three entries the middle one has no id, which makes it a notification, so two
        // answers come back. The ids are numbers here and return as numbers, and the unknown
        // method fails its own entry without spoiling the first.
        const auto batch = _service.post(
            softdesk,
            R"([{"id":1,"jsonrpc":"2.0","method":"getClientIP"},{"jsonrpc":"2.0","method":"getClientIP"},)"
            R"({"id":2,"jsonrpc":"2.0","method":"nope"}])");
        const Json answers = batch.json();
        QCOMPARE(answers.size(), std::size_t(2));
        QCOMPARE_JSON(answers[0], (Json{{"jsonrpc", "2.0"}, {"result", "127.0.0.1"}, {"id", 1}}));
        QCOMPARE_JSON(answers[1]["error"]["code"], -32601);
        // A notification on its own has nothing to answer, so the reply is 204, No Content,
        // instead of an empty JSON text.
        QCOMPARE(_service.post(softdesk, R"({"jsonrpc":"2.0","method":"getClientIP"})").status, 204);
        QCOMPARE(_service.get(softdesk).status, 405);
    }

    void callsList() {
        const QString from = QDate::currentDate().addDays(-7).toString("yyyy-MM-dd");
        // The same list is sent as the fields parameter and later compared with each record's
        // keys, so the request decides both the choice of members and their order.
        const QString fields =
            "client_id,calldate,caller,dst,disposition,billsec,call_type,client_name,vxmr_contact_id";
        const QString path = "/api/calls/calls/list?from=" + from +
                             "&filters=employee_number=101&auth-key=demo-key-1001"
                             "&fields=" +
                             fields + "&limit=25&order=calldate desc";
        const auto reply = _service.send("GET", _service.url(path));
        QCOMPARE(reply.status, 200);
        const Json calls = reply.json();
        QVERIFY(calls.is_array());
        QCOMPARE(calls.size(), std::size_t(4));  // extension 101 within the last 7 days
        const QStringList expected = fields.split(',');
        // "9999" sorts after any calldate of the present era, so the first record passes.
        // Comparing dates as text is sound because yyyy-MM-dd HH:mm:ss has fixed widths and runs
        // from the largest unit to the smallest.
        std::string previous = "9999";
        for (const Json& call : calls) {
            QCOMPARE(keysOf(call), expected);
            QVERIFY(call["calldate"].get<std::string>() < previous);  // newest first
            previous = call["calldate"];
            QVERIFY(QDateTime::fromString(QString::fromStdString(previous), "yyyy-MM-dd HH:mm:ss").isValid());
        }
        QCOMPARE_JSON(calls[0]["billsec"], 125);
        QCOMPARE_JSON(calls[0]["vxmr_contact_id"], 301);

        // Each variant starts from a copy of the good path and changes one value, so the differing
        // answer can be put down to that value: two records for the limit, 401 for the key and 400
        // for the date.
        QString limited = path;
        limited.replace("limit=25", "limit=2");
        QCOMPARE(_service.send("GET", _service.url(limited)).json().size(), std::size_t(2));
        QString wrongKey = path;
        wrongKey.replace("demo-key-1001", "demo-key-0000");
        QCOMPARE(_service.send("GET", _service.url(wrongKey)).status, 401);
        QString badDate = path;
        badDate.replace(from, "last-week");
        QCOMPARE(_service.send("GET", _service.url(badDate)).status, 400);
    }

    void missedCalls() {
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        // The date pair is a window in epoch seconds, and the limit pair is an offset and a count.
        // The key travels in the apikey header, not in the parameters.
        const Json params{{"projectId", 1001},
                          {"userId", 7001},
                          {"date", Json::array({now - 7 * 86400, now})},
                          {"orderBy", {{"column", "calldate"}, {"direction", "DESC"}}},
                          {"limit", Json::array({0, 25})}};
        const auto reply =
            _service.rpc(reports, "getDataForMissedCallsForQVD", params, {{"apikey", "demo-key-1001"}});
        const Json rows = reply.json()["result"];
        QCOMPARE(rows.size(), std::size_t(2));  // the other user's missed call is not listed
        QCOMPARE(keysOf(rows[0]),
                 (QStringList{"client_id", "calldate", "client", "dst", "call_type", "disposition",
                              "client_name", "vxmr_contact_id", "scheme_name"}));
        QVERIFY(rows[0]["calldate"] > rows[1]["calldate"]);
        // The contact id is a text in this report, while the calls list gives it as a number.
        QVERIFY(rows[0]["vxmr_contact_id"].is_string());

        // Narrowing the window from seven days to the last hour leaves one of the two rows, which
        // shows that the date pair is applied.
        Json window = params;
        window["date"] = Json::array({now - 3600, now});
        QCOMPARE_JSON(
            _service.rpc(reports, "getDataForMissedCallsForQVD", window, {{"apikey", "demo-key-1001"}})
                .json()["result"]
                .size(),
            std::size_t(1));
        // Offset 1 skips the newest row, so the first row of this page must be the second row of
        // the full answer.
        Json page = params;
        page["limit"] = Json::array({1, 25});
        QCOMPARE_JSON(
            _service.rpc(reports, "getDataForMissedCallsForQVD", page, {{"apikey", "demo-key-1001"}})
                .json()["result"][0]["calldate"],
            rows[1]["calldate"]);
        // A missing key and the key of another project both end in HTTP 401, not in a JSON-RPC
        // error with status 200.
        QCOMPARE(_service.rpc(reports, "getDataForMissedCallsForQVD", params).status, 401);
        QCOMPARE(_service.rpc(reports, "getDataForMissedCallsForQVD", params, {{"apikey", "demo-key-1002"}})
                     .status,
                 401);
    }

    // With Kamailio's call records the calls through it join the lists:
    // answered ones with their talk time once the BYE is recorded, failed
    // ones as missed calls of the called user; a record still being written,
    // a malformed one or one naming no known extension adds nothing.
    void callsThroughKamailio() {
        QTemporaryDir acc;
        QVERIFY(acc.isValid());
        // Starting a minute back keeps all records in the past, the latest being at t + 56. They
        // still lie within the last hour asked for below and come out as the newest calls.
        const qint64 t = QDateTime::currentSecsSinceEpoch() - 60;
        // Builds one record of nine fields divided by bars, ending in a line feed. The order of
        // the arg calls matters: each fills the lowest numbered places still open, so the code
        // goes to %3 and the time to %4.
        const auto line = [](const QString& method, const QString& callId, int code, qint64 time,
                             const QString& caller, const QString& called) {
            return QString("%1|ft|tt|%2|%3|Reason|%4|%5|%6\n")
                .arg(method, callId)
                .arg(code)
                .arg(time)
                .arg(caller, called)
                .toUtf8();
        };
        QFile records(acc.filePath("acc_7.log"));
        QVERIFY(records.open(QIODevice::WriteOnly));
        // The INVITE and the BYE belong together by the call id c1. Their times are 42 seconds
        // apart, which is the billsec expected below.
        records.write(line("INVITE", "c1", 200, t, "101", "380501112233"));
        records.write(line("BYE", "c1", 200, t + 42, "101", "380501112233"));
        records.write(line("INVITE", "c2", 486, t + 50, "380671231231", "101"));
        records.write("INVITE|broken\n");
        // The bar inside the caller's name splits the line into ten fields instead of nine, so it
        // counts as malformed and c3 must not appear.
        records.write(line("INVITE", "c3", 200, t + 55, "evil|name", "101"));
        records.write(line("INVITE", "c4", 404, t + 56, "101", "199").chopped(1));  // no end of line yet
        // QFile buffers its writes, and the service is another process that sees just what has
        // reached the file. The file stays open, because the last line is finished later.
        records.flush();

        // This test needs a service started with the records directory, so it runs its own beside
        // the shared one. Being declared after acc, it is destroyed before the temporary directory
        // is removed.
        LocalServiceProcess service;
        QVERIFY2(service.start({}, {"--kamailio-acc", acc.path()}), qPrintable(service.errorString()));
        const QString from = QDate::currentDate().addDays(-7).toString("yyyy-MM-dd");
        const QString path = "/api/calls/calls/list?from=" + from +
                             "&filters=employee_number=101&auth-key=demo-key-1001"
                             "&fields=caller,dst,disposition,billsec,call_type&limit=25&order=calldate desc";
        Json calls = service.send("GET", service.url(path)).json();
        // The four demo calls of extension 101 are joined by c1 and c2. The broken line, c3 and
        // the unfinished c4 add nothing.
        QCOMPARE(calls.size(), std::size_t(4 + 2));
        // c2 comes first as the newest, at t + 50. Its code 486 turns into BUSY with no talk time,
        // and it counts as incoming because 101 is the called side.
        QCOMPARE(calls[0].dump(), Json({{"caller", "380671231231"},
                                        {"dst", "101"},
                                        {"disposition", "BUSY"},
                                        {"billsec", 0},
                                        {"call_type", "in"}})
                                      .dump());
        QCOMPARE(calls[1].dump(), Json({{"caller", "101"},
                                        {"dst", "380501112233"},
                                        {"disposition", "ANSWERED"},
                                        {"billsec", 42},
                                        {"call_type", "out"}})
                                      .dump());

        const qint64 now = QDateTime::currentSecsSinceEpoch();
        const Json params{{"projectId", 1001},
                          {"userId", 7001},
                          {"date", Json::array({now - 3600, now})},
                          {"orderBy", {{"column", "calldate"}, {"direction", "DESC"}}},
                          {"limit", Json::array({0, 25})}};
        const Json missed =
            service.rpc(reports, "getDataForMissedCallsForQVD", params, {{"apikey", "demo-key-1001"}})
                .json()["result"];
        QCOMPARE(missed[0]["client"].get<std::string>(), std::string("380671231231"));
        QCOMPARE(missed[0]["disposition"].get<std::string>(), std::string("BUSY"));
        // A row made from a Kamailio record must have the same members as a demo row. The last
        // hour also holds one demo missed call, as missedCalls shows, so the last row here is not
        // the one made from c2.
        QCOMPARE(keysOf(missed[0]), keysOf(missed[missed.size() - 1]));

        // The finished line is read at the next request.
        records.write("\n");
        records.flush();
        calls = service.send("GET", service.url(path)).json();
        // The line feed completes c4, the third call from the records. Code 404 gives FAILED, and
        // t + 56 puts it first. 199 need not be a known extension, since the caller 101 is one.
        QCOMPARE(calls.size(), std::size_t(4 + 3));
        QCOMPARE(calls[0]["disposition"].get<std::string>(), std::string("FAILED"));
        QCOMPARE(calls[0]["dst"].get<std::string>(), std::string("199"));
    }

    // Reading changes state here: each successful GET hands out the next row of the campaign, so
    // the number and order of the requests matter. The first gives 9001, the second a row whose id
    // is not checked, the third 9003 as the last, and the fourth gets 404.
    void powerDialerHandsOutTheCampaignRows() {
        const LocalServiceProcess::Headers headers{{"x-project-id", "1001"}, {"auth-key", "demo-key-1001"}};
        const QString path = "/api/power-dialer/campaign-rows/staffs/3101";
        const auto first = _service.get(path, headers);
        QCOMPARE(
            first.body,
            QByteArray(
                R"({"campaignRow":{"id":9001,"phone_number":"+380 44 555 01 01","fio":"Taras Shevchuk"},"isLastNumber":false})"));
        QCOMPARE_JSON(_service.get(path, headers).json()["isLastNumber"], false);
        const Json last = _service.get(path, headers).json();
        QCOMPARE_JSON(last["campaignRow"]["id"], 9003);
        QCOMPARE_JSON(last["isLastNumber"], true);
        QCOMPARE(_service.get(path, headers).status, 404);
        // Signing in shows the used-up campaign as well: the flag is true after a reset, as
        // signInAnswerListsTheProjects checks, and false now.
        QCOMPARE_JSON(signIn("demouser", "Softdesk-demo-1")["result"][0]["campaignsHasNumbersForPowerDialer"],
                      false);

        QCOMPARE(_service.get(path, {{"x-project-id", "1001"}}).status, 401);
        // The key is a good one, but it belongs to project 1001 while the header names 1002, so
        // the pair is refused as a whole.
        QCOMPARE(_service.get(path, {{"x-project-id", "1002"}, {"auth-key", "demo-key-1001"}}).status, 401);
        // Here key and project match, so the answer is 403 and not 401: the sign-in answer shows
        // this project without access to the power dialer.
        QCOMPARE(_service
                     .get("/api/power-dialer/campaign-rows/staffs/3102",
                          {{"x-project-id", "1002"}, {"auth-key", "demo-key-1002"}})
                     .status,
                 403);
        // The reset makes the handed-out rows available again, and init relies on this between
        // tests.
        QVERIFY(_service.reset());
        QCOMPARE_JSON(_service.get(path, headers).json()["campaignRow"]["id"], 9001);
    }

    void probePortAcceptsConnections() {
        QTcpSocket socket;
        // The probe port is checked for accepting a TCP connection and nothing more; no data is
        // exchanged. The three seconds are an upper limit, as the wait ends once the connection is
        // made.
        socket.connectToHost(QHostAddress::LocalHost, _service.probePort());
        QVERIFY(socket.waitForConnected(3000));
    }

    void pagesAndUnknownPaths() {
        const auto support = _service.get("/pages/support");
        QCOMPARE(support.status, 200);
        QVERIFY(support.header("Content-Type").startsWith("text/html"));
        QCOMPARE(_service.get("/pages/integrations/telegram/").status, 200);
        QCOMPARE(_service.get("/no/such/path").status, 404);
        // The path exists but takes GET, so a POST gets 405, whereas the unknown path above gets
        // 404.
        QCOMPARE(_service.post("/api/calls/calls/list", "{}").status, 405);
    }
};

// The guiless main creates a QCoreApplication, so the test runs without a display. The moc file
// has to be included after it because a class with Q_OBJECT is defined in this source file and not
// in a header.
QTEST_GUILESS_MAIN(LocalServiceWireTest)
#include "local_service_wire_test.moc"
