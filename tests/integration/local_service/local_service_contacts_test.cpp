// The local service's contacts, mini-CRM and caller-information contract:
// the staff, department, visitor, site-data and CRM-lookup methods, the mini
// CRM's REST resources with their token checks, and the demo server events.
#include <QSignalSpy>
#include <QTest>
#include <QWebSocket>

#include "support/local_service_process.h"

using Json = nlohmann::ordered_json;
using Headers = LocalServiceProcess::Headers;

namespace {

const QString apiV3 = QStringLiteral("/api/v3");
const QString platform = QStringLiteral("/api/platform");
const QString analytics = QStringLiteral("/api/analytics");

// Builds the one-entry header list by which the /api/v3 calls name their key; the key is an
// argument so that a test can pair one project with the key of another.
Headers authKey(const QByteArray& key) { return {{"auth-key", key}}; }

// Logs in to the mini CRM and returns the token from the reply. A refused login, or a reply
// without a "token" member, gives an empty string rather than a test failure, so callers that need
// a token should expect a 401 later if the login went wrong.
QString loginToken(const LocalServiceProcess& service, const char* userId = "7001",
                   const char* apiToken = "demo-crm-token-1001") {
    const auto reply = service.post(
        "/minicrm/login", QByteArray::fromStdString(Json{{"id", userId}, {"apitoken", apiToken}}.dump()));
    return reply.ok() ? QString::fromStdString(reply.json().value("token", std::string())) : QString();
}

// Token and project are separate arguments because the service checks both: a good token with the
// wrong project is a case of its own (403, not 401). Most callers rely on the default project
// 1001.
Headers bearer(const QString& token, const QByteArray& project = "1001") {
    return {{"Authorization", ("Bearer " + token).toUtf8()}, {"x-project-id", project}};
}

}  // namespace

// One service process serves all the tests here, and each test starts from the reset demo data.
// Tests may therefore delete clients or use up tokens freely, but must log in again after a reset.
class LocalServiceContactsTest : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the tests. If the service does not start, Qt Test skips the test functions,
    // and the message shows the helper's error text.
    void initTestCase() { QVERIFY2(_service.start(), qPrintable(_service.errorString())); }
    // Runs before each test function and also before each data row, so rows cannot influence one
    // another through the service's state.
    void init() { QVERIFY(_service.reset()); }

    void staffAndDepartments() {
        const Json params{{"projectId", 1001}, {"sip", "101"}};
        const Json staff =
            _service.rpc(apiV3, "getProjectStaffList", params, authKey("demo-key-1001")).json();
        // The ids are collected in the order of the answer. This works only because Json is
        // ordered_json: the default json type sorts its keys, and 3101 would then come before 3105
        // whatever the service sent.
        QStringList ids;
        for (const auto& [key, entry] : staff.at("result").items())
            ids << QString::fromStdString(key);
        QCOMPARE(ids, (QStringList{"3105", "3101", "3106", "3107"}));
        // Comparing with Json(true) checks the type too: a number 1 or the text "true" would not
        // be equal.
        QVERIFY(staff.at("result").at("3101").at("status") == Json(true));
        const Json deps = _service.rpc(apiV3, "getDepartments", params, authKey("demo-key-1001")).json();
        QCOMPARE(deps.at("result").size(), std::size_t(2));
        // The project id comes back as text although the request gave it as a number.
        QVERIFY(deps.at("result")[0].at("project_id") == Json("1001"));
        // 1002 has no departments: "result" null.
        const Json none =
            _service
                .rpc(apiV3, "getDepartments", {{"projectId", 1002}, {"sip", "103"}}, authKey("demo-key-1002"))
                .json();
        QVERIFY(none.at("result").is_null());
    }

    void staffRefusals_data() {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QString>("params");
        QTest::addColumn<int>("status");
        // A code of 0 stands for "no JSON-RPC error expected", as in the row that is refused by
        // HTTP status alone.
        QTest::addColumn<int>("code");
        // clang-format off
        QTest::newRow("wrong key") << QByteArray("demo-key-1003") << R"({"projectId":1001,"sip":"101"})" << 401 << 0;
        // The key fits the project here, so the refusal can only come from the SIP login. It
        // arrives with HTTP 200 and the error in the body.
        QTest::newRow("foreign SIP login") << QByteArray("demo-key-1001") << R"({"projectId":1001,"sip":"104"})" << 200 << -32000;
        // Same key and login as a good call; only the type of projectId differs, which shows that
        // text is not converted to a number.
        QTest::newRow("project id as text") << QByteArray("demo-key-1001") << R"({"projectId":"1001","sip":"101"})" << 200 << -32602;
        // clang-format on
    }
    void staffRefusals() {
        QFETCH(QByteArray, key);
        QFETCH(QString, params);
        QFETCH(int, status);
        QFETCH(int, code);
        const auto reply =
            _service.rpc(apiV3, "getProjectStaffList", Json::parse(params.toStdString()), authKey(key));
        QCOMPARE(reply.status, status);
        // With code 0 the body is not parsed at all, so the 401 row makes no demand on what it
        // holds.
        if (code) QCOMPARE(reply.json().at("error").at("code").get<int>(), code);
    }

    void visitors() {
        const Json list =
            _service.rpc(platform, "getRealtimeUsers", {{"projectId", 1001}}).json().at("result");
        QCOMPARE(list.size(), std::size_t(3));
        // For a project with visitors the result is an object keyed by visitor id; at() throws if
        // the id is missing. A project without visitors gives an empty array instead, as the last
        // check shows.
        const Json& first = list.at("v-5501");
        QVERIFY(first.at("calldate").is_string());
        // The time is text holding Unix seconds, 185 seconds before the request. At a clock of
        // 1000000 it reads 999815; the margin of under 5 seconds allows for time passing between
        // the answer and this line. Text that is no number converts to 0 and fails as well.
        QVERIFY(std::abs(QString::fromStdString(first.at("calldate").get<std::string>()).toLongLong() -
                         (QDateTime::currentSecsSinceEpoch() - 185)) < 5);
        // Only the computed time may reach the client, not the relative age.
        QVERIFY(!first.contains("calldateSecondsAgo"));
        QVERIFY(_service.rpc(platform, "getRealtimeUsers", {{"projectId", 1002}}).json().at("result") ==
                Json::array());
    }

    void siteData() {
        // Written out as raw text to fix the request id and the mixed types: the project, period
        // and limit are sent as text, the offset as a number.
        const auto body = QByteArray(
            R"({"id":"999","jsonrpc":"2.0","method":"getQvdScoutData","params":{"projectId":"1001",)"
            R"("clientId":"GA1.2.5501.1","periodInDays":"7","allSessionsLimit":"1","allSessionsOffset":0}})");
        const Json answer = _service.post(analytics, body, {{"apikey", "demo-key-1001"}}).json();
        QVERIFY(answer.at("id") == Json("999"));
        QCOMPARE(answer.at("result").at("allSessions").size(), std::size_t(1));  // the limit applies
        const qint64 date =
            answer.at("result").at("allSessions")[0].at("sessionData")[0].at("date").get<qint64>();
        // The same 185 seconds as in the visitor list, but sent as a number: get<qint64>() would
        // throw on text.
        QVERIFY(std::abs(date - (QDateTime::currentSecsSinceEpoch() - 185)) < 5);
        // Only the client id changes in the copy, so the 32404 below cannot have another cause.
        QByteArray unknown = body;
        unknown.replace("GA1.2.5501.1", "GA1.2.404");
        QVERIFY(
            _service.post(analytics, unknown, {{"apikey", "demo-key-1001"}}).json().at("error").at("code") ==
            Json(32404));
        // The body is the one that was answered above; only the key is different.
        QCOMPARE(_service.post(analytics, body, {{"apikey", "demo-key-1003"}}).status, 401);
    }

    void crmLookup_data() {
        QTest::addColumn<QString>("params");
        QTest::addColumn<bool>("found");
        // clang-format off
        QTest::newRow("by number") << R"({"projectId":"1001","callerId":"380441234567","leadId":"","contactId":""})" << true;
        QTest::newRow("by lead") << R"({"projectId":"1001","callerId":null,"leadId":"L-77","contactId":""})" << true;
        QTest::newRow("by contact") << R"({"projectId":"1001","callerId":null,"leadId":"","contactId":"ext-301"})" << true;
        QTest::newRow("number ignored with ids") << R"({"projectId":"1001","callerId":null,"leadId":"L-1","contactId":""})" << false;
        QTest::newRow("unknown number") << R"({"projectId":"1001","callerId":"1","leadId":"","contactId":""})" << false;
        // clang-format on
    }
    void crmLookup() {
        QFETCH(QString, params);
        QFETCH(bool, found);
        // A lookup without a match is still a normal answer with a "result", not a JSON-RPC error,
        // so at("result") has to work for the rows with found = false too.
        const Json result = _service.rpc(platform, "getCallerDataFromCRM", Json::parse(params.toStdString()))
                                .json()
                                .at("result");
        QCOMPARE(result.at("crmDataIsPresent").get<bool>(), found);
        // The id is null exactly when nothing was found; both directions are checked by this one
        // comparison.
        QCOMPARE(result.at("id").is_null(), !found);
    }

    void miniCrmLoginAndTokens() {
        QVERIFY(loginToken(_service).startsWith("crm-"));
        QVERIFY(loginToken(_service, "7001", "wrong").isEmpty());
        // Posted directly, because loginToken() reduces a refusal to an empty string and would
        // hide the status and the message.
        const auto refused = _service.post("/minicrm/login", R"({"id":"7001","apitoken":"wrong"})");
        QCOMPARE(refused.status, 401);
        QVERIFY(refused.json().contains("message"));

        const QString token = loginToken(_service);
        QCOMPARE(_service.get("/minicrm/contacts?itemsPerPage=1&page=1", bearer(token)).status, 200);
        QCOMPARE(_service.get("/minicrm/contacts", bearer("crm-unknown")).status, 401);
        // The token must be valid here: the 403 is about the project, whereas a missing or unknown
        // token gives 401.
        QCOMPARE(_service.get("/minicrm/contacts", bearer(token, "1003")).status, 403);
        QCOMPARE(_service.get("/minicrm/contacts").status, 401);
        // A reset forgets the tokens.
        QVERIFY(_service.reset());
        // This is the token that got a 200 above, so the 401 is due to the reset alone.
        QCOMPARE(_service.get("/minicrm/contacts", bearer(token)).status, 401);
    }

    void miniCrmPages() {
        const Headers auth = bearer(loginToken(_service));
        const Json first = _service.get("/minicrm/contacts?itemsPerPage=50&page=1", auth).json();
        // The total counts all matching clients, not those on the page: 60 clients at 50 per page
        // make one page of 50 and one of 10.
        QVERIFY(first.at("hydra:totalItems") == Json(60));
        QCOMPARE(first.at("hydra:member").size(), std::size_t(50));
        QVERIFY(first.at("hydra:view").at("@id") == Json("/minicrm/contacts?itemsPerPage=50&page=1"));
        // The link to the next page keeps the other query parameters and raises only the page,
        // from 1 to 2.
        QVERIFY(first.at("hydra:view").at("hydra:next") == Json("/minicrm/contacts?itemsPerPage=50&page=2"));
        const Json& olena = first.at("hydra:member")[0];
        QVERIFY(olena.at("@id") == Json("/minicrm/contacts/301"));
        // Each direction points back to its client by path, so it must repeat the "@id" of the
        // client around it.
        QVERIFY(olena.at("contactDirections")[0].at("contact") == Json("/minicrm/contacts/301"));
        QVERIFY(olena.at("organizations")[0].at("name") == Json("Acme"));
        const Json second = _service.get("/minicrm/contacts?itemsPerPage=50&page=2", auth).json();
        QCOMPARE(second.at("hydra:member").size(), std::size_t(10));
        // On the last page the link is left out altogether, rather than being null; a client can
        // page on until it is missing.
        QVERIFY(!second.at("hydra:view").contains("hydra:next"));
        const Json search =
            _service.get("/minicrm/contacts?itemsPerPage=50&page=1&search=Olena%20K", auth).json();
        // With a search the total shrinks to the matches, so paging works on the filtered list.
        QVERIFY(search.at("hydra:totalItems") == Json(1));
        QVERIFY(_service.get("/minicrm/contacts/302", auth).json().at("fullName") == Json("Ivan Petrenko"));
        QCOMPARE(_service.get("/minicrm/contacts/9", auth).status, 404);
        // A page below 1 is a bad request, not an empty page.
        QCOMPARE(_service.get("/minicrm/contacts?page=0", auth).status, 400);
    }

    void miniCrmSaveAndRemove() {
        const QString token = loginToken(_service);
        Headers auth = bearer(token);
        auth.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/ld+json")));
        // A save replaces the directions: the ones left out are deleted.
        const QByteArray put =
            R"({"fullName":"Mark L.","contactDirections":[{"@id":"/minicrm/contact_directions/8"},)"
            R"({"value":"mark@levy.example","name":"work","@type":"ContactDirections","type":"email"}],"projectId":1001})";
        // The body keeps one direction by naming only its "@id" and adds one without an "@id",
        // which is how the service tells old from new. The result must therefore hold two.
        const auto saved = _service.send("PUT", _service.url("/minicrm/contacts/304"), put, auth);
        QCOMPARE(saved.status, 200);
        const Json client = saved.json();
        QVERIFY(client.at("fullName") == Json("Mark L."));
        QCOMPARE(client.at("contactDirections").size(), std::size_t(2));
        // The request gave no type for the kept direction, so "fax" can only come from what the
        // service had stored.
        QVERIFY(client.at("contactDirections")[0].at("type") == Json("fax"));

        // An empty name is refused with 422, while a direction that does not belong to the client
        // gives 400 below.
        const auto bad = _service.send("PUT", _service.url("/minicrm/contacts/304"),
                                       R"({"fullName":"","contactDirections":[],"projectId":1001})", auth);
        QCOMPARE(bad.status, 422);
        const auto unknown = _service.send(
            "PUT", _service.url("/minicrm/contacts/304"),
            R"({"fullName":"X","contactDirections":[{"@id":"/minicrm/contact_directions/1"}],"projectId":1001})",
            auth);
        QCOMPARE(unknown.status, 400);  // a direction of another client
        const auto created =
            _service.send("POST", _service.url("/minicrm/contacts"),
                          R"({"fullName":"New","contactDirections":[],"projectId":1001})", auth);
        QCOMPARE(created.status, 201);

        QCOMPARE(_service.send("DELETE", _service.url("/minicrm/contacts/304"), {}, bearer(token)).status,
                 204);
        QCOMPARE(_service.get("/minicrm/contacts/304", bearer(token)).status, 404);
        // Client 305 cannot be deleted, and the service says so with status 200 and a message. A
        // real deletion gives 204, so a caller must not take just any 2xx for success.
        const auto refused =
            _service.send("DELETE", _service.url("/minicrm/contacts/305"), {}, bearer(token));
        QCOMPARE(refused.status, 200);
        QVERIFY(refused.json().contains("message"));
        // The refused client must still be there.
        QCOMPARE(_service.get("/minicrm/contacts/305", bearer(token)).status, 200);

        // A reset brings the demo clients back.
        QVERIFY(_service.reset());
        // Logs in afresh because the reset has also dropped the token used above.
        QVERIFY(_service.get("/minicrm/contacts/304", bearer(loginToken(_service))).json().at("fullName") ==
                Json("Mark Levy"));
    }

    void serverEvents() {
        QWebSocket socket;
        // The spy is attached before open(), so no message can arrive unseen.
        QSignalSpy messages(&socket, &QWebSocket::textMessageReceived);
        socket.open(_service.wsUrl("/ws/notify1001"));
        // Waits until the service itself counts the socket; an event sent before that would be
        // delivered to nobody.
        QVERIFY(_service.waitForSockets(1));

        for (const char* name : {"live", "crmData"}) {
            const auto reply = _service.control("POST", "/control/events",
                                                Json{{"channel", "notify"}, {"id", "1001"}, {"demo", name}});
            // A reply without "delivered" reads as -1, which cannot be mistaken for a count.
            QCOMPARE(reply.json().value("delivered", -1), 1);
        }
        // Messages come in through the event loop, so the check has to be retried. They are then
        // read by position, in the order the two events were requested.
        QTRY_COMPARE(messages.size(), 2);
        const Json live = Json::parse(messages[0][0].toString().toStdString());
        QVERIFY(live.at("eventid") == Json("live"));
        QVERIFY(live.at("text").at("data").at("clientId") == Json("GA1.2.5501.1"));
        const Json crm = Json::parse(messages[1][0].toString().toStdString());
        QVERIFY(crm.at("text").at("caller") == Json("380441234567"));
        QCOMPARE(_service
                     .control("POST", "/control/events",
                              Json{{"channel", "notify"}, {"id", "1001"}, {"demo", "nope"}})
                     .status,
                 400);

        // A change in the mini CRM is announced to the project.
        QCOMPARE(
            _service.send("DELETE", _service.url("/minicrm/contacts/1001"), {}, bearer(loginToken(_service)))
                .status,
            204);
        // The 1001 in the deleted path is a client id; the project comes from the bearer()
        // default. As the third message is the CRM's own event, the refused "nope" request has
        // sent nothing.
        QTRY_COMPARE(messages.size(), 3);
        QVERIFY(Json::parse(messages[2][0].toString().toStdString()).at("eventid") ==
                Json("contactsSyncedMiniCrm"));
    }

private:
    LocalServiceProcess _service;
};

// Runs on QCoreApplication: no display is needed, but there is an event loop for the sockets and
// spies.
QTEST_GUILESS_MAIN(LocalServiceContactsTest)
#include "local_service_contacts_test.moc"
