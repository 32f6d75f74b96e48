// The local service's test controls (injected failures, pushed events,
// dropped sockets, recorded requests, reset), its server-event sockets and
// its process behaviour (ports, command line, signals).
#include <QCryptographicHash>
#include <QDateTime>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryFile>
#include <QTest>
#include <QWebSocket>

#include <csignal>

#include "support/local_service_process.h"

using Json = nlohmann::ordered_json;

namespace {

const QString softdesk = QStringLiteral("/api/softdesk");

// Compares the JSON as text, so that a failure prints both sides. Types count ("1" differs from
// 1), and so does member order, since ordered_json keeps it.
#define QCOMPARE_JSON(actual, expected) \
    QCOMPARE(QString::fromStdString(Json(actual).dump()), QString::fromStdString(Json(expected).dump()))

// A client socket like the app's event channel: the same handshake headers.
std::unique_ptr<QWebSocket> openSocket(const QUrl& url, const QByteArray& extraHeader = {}) {
    auto socket = std::make_unique<QWebSocket>();
    QNetworkRequest request(url);
    // A fixed value, whatever port the URL really has, so the service must accept a Host header
    // that does not match its own port.
    request.setRawHeader("Host", "127.0.0.1:18080");
    request.setRawHeader("Content-Length", "0");
    // Marks one handshake so that a test can find it again in the recorded requests; left out when
    // empty.
    if (!extraHeader.isEmpty()) request.setRawHeader("X-Probe", extraHeader);
    // open() only begins the connection. The caller has to run the event loop, normally through
    // waitConnected() or waitDisconnected().
    socket->open(request);
    return socket;
}

// The state is asked first because a spy sees only later signals: for a socket that is already
// connected the wait would run to its end for nothing. The state is asked again after a wait that
// saw no signal.
bool waitConnected(QWebSocket& socket, int timeoutMs = 3000) {
    if (socket.state() == QAbstractSocket::ConnectedState) return true;
    QSignalSpy connected(&socket, &QWebSocket::connected);
    return connected.wait(timeoutMs) || socket.state() == QAbstractSocket::ConnectedState;
}

// Mirrors waitConnected(). A socket that was never opened is unconnected too and gives true at
// once, so call this only after open().
bool waitDisconnected(QWebSocket& socket, int timeoutMs = 3000) {
    if (socket.state() == QAbstractSocket::UnconnectedState) return true;
    QSignalSpy disconnected(&socket, &QWebSocket::disconnected);
    return disconnected.wait(timeoutMs) || socket.state() == QAbstractSocket::UnconnectedState;
}

// Three free ports, all different: each is held until all are chosen.
LocalServicePorts freePorts() {
    QTcpServer a, b, c;
    a.listen(QHostAddress::LocalHost, 0);
    b.listen(QHostAddress::LocalHost, 0);
    c.listen(QHostAddress::LocalHost, 0);
    // The listeners close when the function returns, which frees the numbers for the service that
    // is about to be started on them.
    return {a.serverPort(), b.serverPort(), c.serverPort()};
}

}  // namespace

// Most tests share one service and are kept apart by a reset. Those that end a process, choose its
// ports or expect it not to start run a process of their own, so the shared one stays up.
class LocalServiceControlsTest : public QObject {
    Q_OBJECT

private:
    LocalServiceProcess _service;

    // The plainest call, without parameters. Besides testing failures on it, the tests use it as a
    // probe: a 200 shows that no failure is waiting for this method. The default time limit lies
    // far above the injected delays.
    LocalServiceProcess::Reply clientIp(int timeoutMs = 10000) {
        return _service.rpc(softdesk, "getClientIP", Json::object(), {}, timeoutMs);
    }

private slots:
    void initTestCase() { QVERIFY2(_service.start(), qPrintable(_service.errorString())); }
    // Also clears failures that an aborted test armed but never used up, which would otherwise hit
    // the next test or data row.
    void init() { QVERIFY(_service.reset()); }

    void failNext_data() {
        QTest::addColumn<QByteArray>("instruction");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");  // empty: not compared
        // Only a lower limit, in milliseconds; 0 accepts any time.
        QTest::addColumn<int>("minElapsedMs");
        // clang-format off
        QTest::newRow("HTTP status") << QByteArray(R"({"method":"getClientIP","httpStatus":500})") << softdesk
                                     << 500
                                     << QByteArray(R"({"error":{"code":500,"message":"Injected failure"}})")
                                     << 0;
        QTest::newRow("HTTP status and body")
            << QByteArray(R"({"method":"getClientIP","httpStatus":503,"body":"busy"})") << softdesk << 503
            << QByteArray("busy") << 0;
        // A JSON-RPC error travels with HTTP 200. The expected text is compared byte by byte, so
        // the order of the members and the id "1" of the request matter.
        QTest::newRow("JSON-RPC error")
            << QByteArray(R"({"method":"getClientIP","rpcError":{"code":32404,"message":"Not here"}})")
            << softdesk << 200
            << QByteArray(R"({"jsonrpc":"2.0","error":{"code":32404,"message":"Not here"},"id":"1"})") << 0;
        QTest::newRow("given result")
            << QByteArray(R"({"method":"getClientIP","result":"127.0.0.2, 127.0.0.1"})") << softdesk << 200
            << QByteArray(R"({"jsonrpc":"2.0","result":"127.0.0.2, 127.0.0.1","id":"1"})") << 0;
        // A delay alone does not replace the answer: the usual result comes, only later.
        QTest::newRow("late answer") << QByteArray(R"({"method":"getClientIP","delayMs":400})") << softdesk
                                     << 200
                                     << QByteArray(R"({"jsonrpc":"2.0","result":"127.0.0.1","id":"1"})")
                                     << 400;
        // Delay and failure combined: the 502 must not be sent before 300 ms have passed.
        QTest::newRow("late failure")
            << QByteArray(R"({"method":"getClientIP","httpStatus":502,"delayMs":300})") << softdesk << 502
            << QByteArray() << 300;
        // A REST call has no JSON-RPC method, so the instruction picks it by its path.
        QTest::newRow("REST path")
            << QByteArray(R"({"path":"/api/power-dialer/campaign-rows/staffs/3101","httpStatus":429})")
            << "/api/power-dialer/campaign-rows/staffs/3101" << 429 << QByteArray() << 0;
        // clang-format on
    }
    void failNext() {
        QFETCH(QByteArray, instruction);
        QFETCH(QString, path);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, minElapsedMs);
        QVERIFY(_service.failNext(Json::parse(instruction.toStdString())));
        // Sends the call the row is about, by JSON-RPC or as a REST request with the headers that
        // path needs to succeed. It is used twice: once to meet the failure, once to show that it
        // is gone.
        const auto send = [&] {
            return path == softdesk
                       ? clientIp()
                       : _service.get(path, {{"x-project-id", "1001"}, {"auth-key", "demo-key-1001"}});
        };
        const auto failed = send();
        QCOMPARE(failed.status, status);
        if (!body.isEmpty()) QCOMPARE(failed.body, body);
        // Checked both ways: the given plain body is sent as text/plain, and the other rows must
        // not be.
        QCOMPARE(failed.header("Content-Type").startsWith("text/plain"), body == "busy");
        // No upper limit, as that would depend on how busy the machine is.
        QVERIFY2(failed.elapsedMs >= minElapsedMs, qPrintable(QString::number(failed.elapsedMs)));
        // Only the next call.
        QCOMPARE(send().status, 200);
    }

    void failureHitsOnlyItsMethodAndCount() {
        QVERIFY(_service.failNext(Json{{"method", "checkVersion"}, {"httpStatus", 500}, {"times", 2}}));
        // A call of another method neither fails nor uses up one of the two armed failures.
        QCOMPARE(clientIp().status, 200);
        const Json version{{"appName", "a"},
                           {"branchName", "b"},
                           {"version", "1.0.0"},
                           {"commitHash", "c"},
                           {"platform", "linux"}};
        QCOMPARE(_service.rpc(softdesk, "checkVersion", version).status, 500);
        QCOMPARE(_service.rpc(softdesk, "checkVersion", version).status, 500);
        // With "times" at 2, the first two calls get the 500 and the third is answered normally.
        QCOMPARE(_service.rpc(softdesk, "checkVersion", version).status, 200);
    }

    void timeoutNeverAnswers() {
        QVERIFY(_service.failNext(Json{{"method", "getClientIP"}, {"timeout", true}}));
        // The client gives up after 700 ms, as the service would leave the request open. Without
        // any HTTP answer the helper reports status 0.
        const auto unanswered = clientIp(700);
        QCOMPARE(unanswered.status, 0);
        QCOMPARE(unanswered.error, QNetworkReply::TimeoutError);
        // The hanging call has used up the instruction, even though it got no answer.
        QCOMPARE(clientIp().status, 200);
    }

    // A failing call changes nothing: the settings upload is not kept.
    void failedCallHasNoEffect() {
        // The failure is armed for the upload alone; the sign-in that follows to read the accounts
        // back is not touched.
        QVERIFY(_service.failNext(
            Json{{"method", "saveSettings"}, {"rpcError", {{"code", -32000}, {"message", "No"}}}}));
        const Json upload{
            {"login", "demouser"}, {"platform", "windows"}, {"settings", "e30="}, {"lang", "en"}};
        QCOMPARE_JSON(_service.rpc(softdesk, "saveSettings", upload).json()["error"]["message"], "No");
        // A call that is made to fail is still recorded.
        QCOMPARE(_service.requests("saveSettings").size(), std::size_t(1));
        // The same seconds go into the hash and into the request's "timestamp"; asking the clock
        // twice could give two values that do not match.
        const QByteArray t = QByteArray::number(QDateTime::currentSecsSinceEpoch());
        // The digest of login, realm and password, turned into lower-case hex text: the next step
        // hashes these 32 characters, not the 16 raw bytes.
        const QByteArray md5 =
            QCryptographicHash::hash("demouser:softdesk.local:Softdesk-demo-1", QCryptographicHash::Md5)
                .toHex();
        // The time is appended directly, without a separator: 32 hex characters and a ten-digit
        // time make 42 bytes to hash. The hex result is sent as the password.
        const std::string hash =
            QCryptographicHash::hash(md5 + t, QCryptographicHash::Sha256).toHex().toStdString();
        const Json accounts = _service
                                  .rpc(softdesk, "qvdApplicationGetSips",
                                       Json{{"timestamp", t.toStdString()},
                                            {"loginType", "credentials"},
                                            {"data", {{"login", "demouser"}, {"password", hash}}},
                                            {"platform", "windows"}})
                                  .json();
        // The sign-in must have worked, or the missing settings below would prove nothing; a
        // failure prints the whole answer.
        QVERIFY2(accounts["result"].size() == 2, accounts.dump().c_str());
        // A kept upload would show up here as "settings" of the account.
        QVERIFY(!accounts["result"][0].contains("settings"));
    }

    void controlRefusesBadInstructions_data() {
        QTest::addColumn<QByteArray>("verb");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        // clang-format off
        QTest::newRow("failure without target")
            << QByteArray("POST") << "/control/fail" << QByteArray(R"({"httpStatus":500})") << 400;
        // Names a method but not what should happen to it.
        QTest::newRow("failure without behaviour")
            << QByteArray("POST") << "/control/fail" << QByteArray(R"({"method":"x"})") << 400;
        QTest::newRow("status out of range") << QByteArray("POST") << "/control/fail"
                                             << QByteArray(R"({"method":"x","httpStatus":99})") << 400;
        QTest::newRow("not JSON") << QByteArray("POST") << "/control/fail" << QByteArray("{") << 400;
        // The message is present, so the unknown channel is the only fault; the next row has a
        // good channel and id but no message.
        QTest::newRow("event, bad channel")
            << QByteArray("POST") << "/control/events"
            << QByteArray(R"({"channel":"sms","id":"1","message":{}})") << 400;
        QTest::newRow("event without message") << QByteArray("POST") << "/control/events"
                                               << QByteArray(R"({"channel":"notify","id":"1001"})") << 400;
        QTest::newRow("unknown control")
            << QByteArray("POST") << "/control/nothing" << QByteArray("{}") << 404;
        // clang-format on
    }
    void controlRefusesBadInstructions() {
        QFETCH(QByteArray, verb);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        // Goes to the control address, not to the one that serves the API; send() takes the
        // complete URL.
        const auto reply = _service.send(verb, _service.controlUrl(path), body);
        QCOMPARE(reply.status, status);
        // Control errors are plain text under "error", unlike the object with code and message
        // that API calls give.
        QVERIFY(reply.json()["error"].is_string());
        QCOMPARE(clientIp().status, 200);  // nothing was armed
    }

    void pushedEventArrives_data() {
        QTest::addColumn<QString>("channel");
        QTest::addColumn<QString>("id");
        // clang-format off
        QTest::newRow("notifications of a project") << "notify"
                                                    << "1001";
        QTest::newRow("messenger of a user") << "chat"
                                             << "9101";
        // clang-format on
    }
    void pushedEventArrives() {
        QFETCH(QString, channel);
        QFETCH(QString, id);
        // The socket URL is the channel's base URL followed directly by the id.
        auto socket = openSocket(_service.wsUrl("/ws/" + channel + id));
        QVERIFY(waitConnected(*socket));
        // The client can be connected a moment before the service lists the socket. Without this
        // wait the first push might count 0 receivers.
        QVERIFY(_service.waitForSockets(1));
        QSignalSpy received(socket.get(), &QWebSocket::textMessageReceived);

        const Json event{{"eventid", "call"},
                         {"text", {{"clientId", "5501"}, {"caller", "380441234567"}, {"to", "101"}}}};
        // The return value is the number of sockets the event was sent to.
        QCOMPARE(_service.pushEvent(channel, id, event), 1);
        // The helper's blocking call runs the event loop, so the message
        // may already be in.
        QTRY_COMPARE_WITH_TIMEOUT(received.size(), 1, 3000);
        // takeFirst() empties the spy again, so the next wait starts from 0. The text can be
        // compared exactly because ordered_json dumps the members in the order written above.
        QCOMPARE(received.takeFirst().at(0).toString(), QString::fromStdString(event.dump()));

        // Text that is no JSON goes out as it is; other ids get nothing.
        QCOMPARE(_service.pushRawEvent(channel, id, "not json {"), 1);
        QTRY_COMPARE_WITH_TIMEOUT(received.size(), 1, 3000);
        QCOMPARE(received.takeFirst().at(0).toString(), QString("not json {"));
        // Appends a digit, for example 1001 to 10010, so that a service comparing only the
        // beginning of ids would be caught.
        QCOMPARE(_service.pushEvent(channel, id + "0", event), 0);
        // The same id on the other channel must not match either: channel and id count together.
        QCOMPARE(_service.pushEvent(channel == "notify" ? "chat" : "notify", id, event), 0);
        // Gives a wrongly sent message 100 ms to arrive. A retried check for 0 would pass at once
        // and prove nothing.
        QTest::qWait(100);
        QCOMPARE(received.size(), 0);
        socket->close();
        QVERIFY(_service.waitForSockets(0));
    }

    void socketsOfUnknownIdsAreClosed_data() {
        QTest::addColumn<QString>("path");
        // clang-format off
        QTest::newRow("unknown project") << "/ws/notify4242";
        QTest::newRow("unknown messenger id") << "/ws/chat0000";
        QTest::newRow("no id") << "/ws/notify";
        QTest::newRow("other path") << "/ws/other1001";
        // clang-format on
    }
    void socketsOfUnknownIdsAreClosed() {
        QFETCH(QString, path);
        auto socket = openSocket(_service.wsUrl(path));
        // The socket may open for a moment first: a close code can only be sent once the handshake
        // is done. So the test looks at how the connection ends, not at whether it ever opened.
        QVERIFY(waitDisconnected(*socket));
        QCOMPARE(socket->closeCode(), QWebSocketProtocol::CloseCodePolicyViolated);
        QCOMPARE(_service.sockets().size(), std::size_t(0));
    }

    void droppedSocketsAndRefusedReconnects() {
        auto notify = openSocket(_service.wsUrl("/ws/notify1001"));
        auto chat = openSocket(_service.wsUrl("/ws/chat9101"));
        QVERIFY(waitConnected(*notify));
        QVERIFY(waitConnected(*chat));
        // Both must be listed before the drop, or its count could fall short of 2.
        QVERIFY(_service.waitForSockets(2));

        // Closes the open sockets and turns new ones away for 2500 ms; returns how many were
        // closed.
        QCOMPARE(_service.dropSockets(2500), 2);
        QVERIFY(waitDisconnected(*notify));
        QVERIFY(waitDisconnected(*chat));
        QCOMPARE(notify->closeCode(), QWebSocketProtocol::CloseCodeGoingAway);

        // Within the window a new socket never opens...
        auto refused = openSocket(_service.wsUrl("/ws/notify1001"));
        // Created before the event loop runs again, so a connection that did open could not slip
        // past the spy.
        QSignalSpy connected(refused.get(), &QWebSocket::connected);
        QVERIFY(waitDisconnected(*refused));
        QCOMPARE(connected.size(), 0);
        // Has to be asked while the 2500 ms are still running, so do not put slow steps between
        // the drop and this line.
        QCOMPARE_JSON(_service.control("GET", "/control/sockets").json()["accepting"], false);

        // ...after it, sockets open again.
        QTRY_VERIFY_WITH_TIMEOUT(_service.control("GET", "/control/sockets").json()["accepting"] == true,
                                 6000);
        // A refused socket does not reconnect by itself; a new one is opened.
        auto again = openSocket(_service.wsUrl("/ws/notify1001"));
        QVERIFY(waitConnected(*again));
        QCOMPARE(_service.pushEvent("notify", "1001", Json{{"eventid", "live"}}), 1);
    }

    void abortedSocketsEndWithoutCloseFrame() {
        auto socket = openSocket(_service.wsUrl("/ws/notify1001"));
        QVERIFY(waitConnected(*socket));
        QVERIFY(_service.waitForSockets(1));
        // With a window of 0 a new socket is accepted straight away, as the end of the test shows.
        // The second argument cuts the connections instead of closing them in order.
        QCOMPARE(_service.dropSockets(0, true), 1);
        QVERIFY(waitDisconnected(*socket));
        // The "going away" code can only arrive in a close frame, so its absence tells a cut
        // connection from an orderly drop.
        QVERIFY(socket->closeCode() != QWebSocketProtocol::CloseCodeGoingAway);
        auto again = openSocket(_service.wsUrl("/ws/notify1001"));
        QVERIFY(waitConnected(*again));
    }

    void recordedRequestsHoldTheExactBytes() {
        // Member order, blanks and non-ASCII text exactly as sent.
        const QByteArray body = QByteArray(R"({"id":"1", "jsonrpc":"2.0","method":"qvdApplicationLogout",)") +
                                "\"params\":{\"projectId\":1001,\"sips\":[\"101\"],\"note\":\"\xc3\xa9\"}}";
        // Posted as ready bytes, because building the body from a JSON object would lose the blank
        // after the first comma.
        const auto reply = _service.post(softdesk, body, {{"X-Test-Header", "first"}, {"auth-key", "k1"}});
        QCOMPARE(reply.status, 200);
        const auto get = _service.get("/pages/support?lang=pl&x=a%20b");
        QCOMPARE(get.status, 200);

        const Json recorded = _service.requests();
        // The reset before the test and the control calls do not show up in the record, only the
        // two requests made here.
        QCOMPARE(recorded.size(), std::size_t(2));
        QCOMPARE_JSON(recorded[0]["method"], "POST");
        QCOMPARE_JSON(recorded[0]["path"], "/api/softdesk");
        QCOMPARE_JSON(recorded[0]["rpcMethod"], "qvdApplicationLogout");
        // Compares bytes, including the two bytes \xc3\xa9 of the one accented letter.
        QCOMPARE(LocalServiceProcess::bodyOf(recorded[0]), body);
        QStringList headers;
        for (const Json& header : recorded[0]["headers"]) {
            // Each header is recorded as a pair of name and value, so a list keeps order and
            // repeated names.
            headers << QString::fromStdString(header[0].get<std::string>() + ": " +
                                              header[1].get<std::string>());
        }
        QVERIFY2(headers.contains("X-Test-Header: first"), qPrintable(headers.join(" | ")));
        QVERIFY(headers.contains("auth-key: k1"));
        // Not passed by this test: the post helper adds it.
        QVERIFY(headers.contains("Content-Type: application/json; charset=UTF-8"));
        QCOMPARE_JSON(recorded[1]["method"], "GET");
        // The query is kept without the question mark and still encoded: %20 is not turned into a
        // blank.
        QCOMPARE_JSON(recorded[1]["query"], "lang=pl&x=a%20b");
        QCOMPARE(LocalServiceProcess::bodyOf(recorded[1]), QByteArray());

        // Filters, and the handshake of an event socket.
        QCOMPARE(_service.requests("qvdApplicationLogout").size(), std::size_t(1));
        QCOMPARE(_service.requests({}, "/pages/support").size(), std::size_t(1));
        QCOMPARE(_service.requests("getClientIP").size(), std::size_t(0));
        auto socket = openSocket(_service.wsUrl("/ws/notify1001"), "probe-1");
        QVERIFY(waitConnected(*socket));
        // Retried, because the handshake may be recorded slightly later than the client sees the
        // connection open.
        QTRY_COMPARE(_service.requests({}, "/ws/notify1001").size(), std::size_t(1));
        const Json handshake = _service.requests({}, "/ws/notify1001")[0];
        QCOMPARE_JSON(handshake["kind"], "websocket");
        bool probeSeen = false;
        for (const Json& header : handshake["headers"]) {
            // HTTP header names ignore case, so the test does not depend on how the socket library
            // spells them.
            if (QByteArray::fromStdString(header[0]).compare("x-probe", Qt::CaseInsensitive) == 0) {
                probeSeen = header[1] == "probe-1";
            }
        }
        QVERIFY(probeSeen);
    }

    void resetForgetsWhatTheServiceLearnt() {
        // An armed failure, an upload and recorded requests are set up first, so that the reset
        // has something of each kind to remove.
        QVERIFY(_service.failNext(Json{{"method", "getClientIP"}, {"httpStatus", 500}}));
        _service.rpc(
            softdesk, "saveSettings",
            Json{{"login", "demouser"}, {"platform", "windows"}, {"settings", "e30="}, {"lang", "en"}});
        // Without this check an empty record after the reset could simply mean that nothing was
        // ever recorded.
        QVERIFY(_service.requests().size() > 0);
        QVERIFY(_service.reset());
        QCOMPARE(_service.requests().size(), std::size_t(0));
        QCOMPARE_JSON(_service.control("GET", "/control/fail").json()["armed"], Json::array());
        // Had the armed 500 survived, this call would have received it.
        QCOMPARE(clientIp().status, 200);
        QCOMPARE(_service.requests("saveSettings").size(), std::size_t(0));
    }

    void stopsOnSignals_data() {
        QTest::addColumn<int>("signal");
        // clang-format off
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
        // clang-format on
    }
    void stopsOnSignals() {
        QFETCH(int, signal);
        // A process of its own, since it is about to be ended.
        LocalServiceProcess own;
        QVERIFY2(own.start(), qPrintable(own.errorString()));
        auto socket = openSocket(own.wsUrl("/ws/notify1001"));
        QVERIFY(waitConnected(*socket));
        // A request left hanging does not hold the stop up.
        QVERIFY(own.failNext(Json{{"method", "getClientIP"}, {"timeout", true}}));
        // The client stops waiting after 200 ms and the reply is ignored; the point is the request
        // that the service never answers.
        own.send("POST", own.url(softdesk), LocalServiceProcess::envelope("getClientIP"), {}, 200);
        QVERIFY(::kill(pid_t(own.process()->processId()), signal) == 0);
        QVERIFY(own.process()->waitForFinished(5000));
        // Without a handler either signal would kill the process, which QProcess reports as
        // CrashExit. A normal exit with code 0 shows that the service shut itself down.
        QCOMPARE(own.process()->exitStatus(), QProcess::NormalExit);
        QCOMPARE(own.process()->exitCode(), 0);
        // The client's socket has to end along with the service.
        QVERIFY(waitDisconnected(*socket));
    }

    void givenPortsAreUsed() {
        const LocalServicePorts wanted = freePorts();
        LocalServiceProcess own;
        QVERIFY2(own.start(wanted), qPrintable(own.errorString()));
        // The three numbers are different, so ports mixed up between the listeners would be
        // noticed.
        QCOMPARE(own.port(), wanted.port);
        QCOMPARE(own.controlPort(), wanted.controlPort);
        QCOMPARE(own.probePort(), wanted.probePort);
        QCOMPARE(own.rpc(softdesk, "getClientIP").status, 200);
        QVERIFY(own.stop());
    }

    void busyPortFailsTheStart() {
        QTcpServer busy;
        QVERIFY(busy.listen(QHostAddress::LocalHost, 0));
        LocalServiceProcess own;
        // Only the first port is taken; 0 lets the system choose the other two, so they cannot be
        // the reason for the failure.
        QVERIFY(!own.start({busy.serverPort(), 0, 0}));
        // Code 1 stands for a port that cannot be opened, while unusable option values end with 2,
        // as the command line tests show.
        QVERIFY(own.errorString().contains("exit code 1"));
    }

    void commandLine_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        // clang-format off
        QTest::newRow("help") << QStringList{"--help"} << 0;
        QTest::newRow("bad port") << QStringList{"--port", "http"} << 2;
        // The highest TCP port is 65535.
        QTest::newRow("port out of range") << QStringList{"--probe-port", "70000"} << 2;
        QTest::newRow("missing data file") << QStringList{"--data", "/nonexistent/demo.json"} << 2;
        // An option that does not exist gives 1, whereas a known option with a bad value gives 2.
        QTest::newRow("unknown option") << QStringList{"--colour"} << 1;
        // clang-format on
    }
    void commandLine() {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QProcess process;
        process.start(LocalServiceProcess::executable(), arguments);
        // In all rows the program has to end by itself; if it went on serving, this wait would
        // fail after five seconds.
        QVERIFY(process.waitForFinished(5000));
        QCOMPARE(process.exitCode(), exitCode);
        if (arguments.first() == "--help") {
            const QString help = QString::fromUtf8(process.readAllStandardOutput());
            for (const char* option :
                 {"--port", "--control-port", "--probe-port", "--data", "--quiet", "--help"}) {
                // The option itself is the failure message, so the one missing from the help is
                // named.
                QVERIFY2(help.contains(option), option);
            }
        }
    }

    void badDataFileIsReported() {
        // The file is deleted when this object goes away, so it has to live until the process has
        // finished.
        QTemporaryFile data;
        QVERIFY(data.open());
        // Well-formed JSON, but the user's account belongs to project 5 while the list of projects
        // is empty. The refusal is therefore about the content, not the syntax.
        data.write(
            R"({"sipRealm":"softdesk.local","oauthClientId":"c","sipAccounts":[],"projects":[],"users":[)"
            R"({"userId":1,"employeeFio":"X","passwordDigest":"","logins":[],"accounts":[{"projectId":5}]}]})");
        // Closing writes out what is still buffered; the service would otherwise possibly read an
        // incomplete file.
        data.close();
        QProcess process;
        // Ports of 0 rule out a busy port as the reason for the exit.
        process.start(LocalServiceProcess::executable(),
                      {"--port", "0", "--control-port", "0", "--probe-port", "0", "--data", data.fileName()});
        QVERIFY(process.waitForFinished(5000));
        QCOMPARE(process.exitCode(), 2);
        // A missing file also ends with code 2, so the error text is needed to tell the two apart.
        QVERIFY(process.readAllStandardError().contains("bad demo data"));
    }
};

QTEST_GUILESS_MAIN(LocalServiceControlsTest)
#include "local_service_controls_test.moc"
