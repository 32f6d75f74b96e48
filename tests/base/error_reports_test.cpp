/*
 * Checks which events ErrorReports lets through, how it turns a DSN into an endpoint, and what it
 * puts on the wire. The filter rows go straight to shouldSend as JSON, while the sending test runs
 * the whole path: an exception captured before start waits in a queue, start releases it, and a
 * small local HTTP server records the request for its parts to be checked. The last test enters
 * through the process log instead and watches the process-wide queue grow or stay as it was.
 */
#include "base/error_reports.h"
#include "support/await.h"
#include "support/test_main.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>

namespace softdesk {
namespace {

// Exception types named like the API client's, for the filter.
struct ConnectTimeout : std::runtime_error {
    using std::runtime_error::runtime_error;
};
// Not on the filter's list, so the tests use it where an error has to get through.
struct ServerError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A null value leaves the "value" key out altogether, which is how the row without a message is
// built. The result has the shape {"exception":{"values":[{"type":...,"value":...}]}}.
Json eventWith(const char* type, const char* value) {
    Json exc;
    exc["type"] = type;
    if (value) exc["value"] = value;
    return Json{{"exception", Json{{"values", Json::array({exc})}}}};
}

// Accepts one HTTP request and answers 200.
class OneShotHttp : public QTcpServer {
public:
    // Collects the bytes over several readyRead signals, because TCP may deliver one request in
    // pieces.
    QByteArray request;
    OneShotHttp() {
        // Port 0 lets the system choose a free port; the test reads it back with serverPort().
        listen(QHostAddress::LocalHost, 0);
        connect(this, &QTcpServer::newConnection, this, [this] {
            QTcpSocket* s = nextPendingConnection();
            connect(s, &QTcpSocket::readyRead, s, [this, s] {
                request += s->readAll();
                const int end = request.indexOf("\r\n\r\n");
                if (end < 0) return;
                const int lenAt = request.toLower().indexOf("content-length:");
                // 15 is the length of "content-length:", so the slice runs from after the colon to
                // the end of that header line. The name is searched for in a lower-cased copy,
                // which has the same offsets as the request itself.
                const int len =
                    request.mid(lenAt + 15, request.indexOf("\r\n", lenAt) - lenAt - 15).trimmed().toInt();
                // The body starts 4 bytes after end, past the blank line. With end at 200 and a
                // length of 50, the answer waits until 254 bytes are in, so the test later sees
                // the complete body.
                if (request.size() < end + 4 + len) return;
                s->write("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\n{}");
                // Closes only after the pending answer has been written out.
                s->disconnectFromHost();
            });
        });
    }
};

}  // namespace

class ErrorReportsTest : public QObject {
    Q_OBJECT
private slots:
    void filter_data() {
        QTest::addColumn<QByteArray>("event");
        QTest::addColumn<bool>("sent");
        // clang-format off
        QTest::newRow("plain error") << QByteArray(eventWith("StateError", "bad state").dump().c_str()) << true;
        // The type is an ordinary one, so it is the text inside the message that gets this event
        // dropped.
        QTest::newRow("reason phrase any case")
            << QByteArray(eventWith("Error", "SIP: INVALID Reason_Phrase in reply").dump().c_str()) << false;
        QTest::newRow("connect timeout") << QByteArray(eventWith("ConnectTimeout", "slow").dump().c_str()) << false;
        QTest::newRow("receive timeout") << QByteArray(eventWith("ReceiveTimeout", "slow").dump().c_str()) << false;
        // The listed type alone does not stop an event: with no message it is still sent.
        QTest::newRow("no message, listed type") << QByteArray(eventWith("ConnectTimeout", nullptr).dump().c_str())
                                                 << true;
        QTest::newRow("no exception") << QByteArray(R"({"message":"hello"})") << true;
        // clang-format on
    }
    void filter() {
        QFETCH(QByteArray, event);
        QFETCH(bool, sent);
        QCOMPARE(ErrorReports::shouldSend(json::parse(event)), sent);
    }

    void dsnGivesEnvelopeEndpoint() {
        ErrorReports reports;
        // The last path segment, 42, is the project id and the part before it stays as a prefix,
        // so /base/42 becomes /base/api/42/envelope/. The key before the @ does not appear in the
        // URL.
        QVERIFY(reports.start("https://abc123@errors.example.test/base/42"));
        QCOMPARE(reports.envelopeUrl().toString(),
                 QString("https://errors.example.test/base/api/42/envelope/"));
        // The same object has already accepted a good DSN, so a refused one must also leave
        // reporting disabled.
        QVERIFY(!reports.start("not a dsn"));
        QVERIFY(!reports.isEnabled());
        QVERIFY(reports.start(""));  // off
        QVERIFY(!reports.isEnabled());
    }

    void sendsEnvelopeToTheService() {
        OneShotHttp server;
        ErrorReports reports;
        QSignalSpy sent(&reports, &ErrorReports::eventSent);
        reports.captureException(ServerError("kept until start"));
        QCOMPARE(reports.pendingCount(), 1);
        // Set after the exception was captured, yet expected in the sent event. The context, like
        // the release given to start, must therefore still reach events that are already queued.
        reports.setContext("version", Json{{"name", "softdesk"}});
        QVERIFY(reports.start(QString("http://pubkey@127.0.0.1:%1/7").arg(server.serverPort()), "rel-1"));
        // Waiting runs the event loop, which the server in this same thread needs in order to
        // accept and answer. A blocking wait would stall both sides.
        QVERIFY(sent.wait(5000));
        QCOMPARE(sent.first().first().toInt(), 200);
        const QByteArray req = server.request;
        QVERIFY(req.startsWith("POST /api/7/envelope/ HTTP/1.1"));
        QVERIFY(req.contains(
            "X-Sentry-Auth: Sentry sentry_version=7, sentry_client=softdesk/1.0, sentry_key=pubkey"));
        QVERIFY(req.contains("application/x-sentry-envelope"));
        // The body is read as one JSON document per line: envelope header, item header, event. A
        // line break inside any of them would shift the indexes below.
        const QList<QByteArray> lines = req.mid(req.indexOf("\r\n\r\n") + 4).split('\n');
        QVERIFY(lines.size() >= 3);
        const Json header = json::parse(lines[0]);
        const Json item = json::parse(lines[1]);
        const Json event = json::parse(lines[2]);
        QVERIFY(header["event_id"] == event["event_id"]);
        QCOMPARE(item["type"].get<std::string>(), std::string("event"));
        // Both sides count bytes, not characters, since the lines are byte arrays.
        QCOMPARE(item["length"].get<int>(), lines[2].size());
        // The type is reported without its namespace, although ServerError is declared inside two.
        QCOMPARE(event["exception"]["values"][0]["type"].get<std::string>(), std::string("ServerError"));
        QCOMPARE(event["exception"]["values"][0]["value"].get<std::string>(),
                 std::string("kept until start"));
        QCOMPARE(event["contexts"]["version"]["name"].get<std::string>(), std::string("softdesk"));
        QCOMPARE(event["release"].get<std::string>(), std::string("rel-1"));
    }

    void errorsBeforeTheLogExistsAreReportedUnlessListed() {
        // The process's log has no writer yet in this test: errors go to the
        // console and to the (not yet started) reports.
        QVERIFY(!AppLogs::instance().hasWriter());
        // This queue is shared by the whole process, so the checks are relative to its size at
        // this point.
        const auto before = errorReports().pendingCount();
        log.e("Early:call", ConnectTimeout("no answer"));
        QCOMPARE(errorReports().pendingCount(), before);
        log.e("Early:call", ServerError("broken"));
        QCOMPARE(errorReports().pendingCount(), before + 1);
        log.w("Early:warn", ServerError("without debug mode a warning is not reported"));
        QCOMPARE(errorReports().pendingCount(), before + 1);
    }
};

}  // namespace softdesk

// The .moc include that follows is needed because the Q_OBJECT class is declared in a .cpp;
// without it the meta-object code would be missing at link time.
SOFTDESK_TEST_MAIN(softdesk::ErrorReportsTest)
#include "error_reports_test.moc"
