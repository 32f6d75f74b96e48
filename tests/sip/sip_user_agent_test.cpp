// The agent against a scripted peer: registration codes and digest, reconnect
// back-off and keep-alive, refused input, and the dialog rules (hold by
// re-INVITE, 2xx retransmission, glare, CANCEL timing, NOTIFY, MESSAGE).

#include "fake_sip_server.h"
#include "support/black_hole_proxy.h"
#include "support/fake_media.h"
#include "support/recording_listener.h"

#include "sip/digest.h"
#include "sip/sdp_util.h"
#include "sip/user_agent.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTest>

using namespace softdesk::sip;
using namespace softdesk::sip::test;

namespace {

// Each LF becomes CR LF, also one that already follows a CR, so the input must use bare "\n" only:
// "a\r\nb" would come out as "a\r\r\nb". Callers therefore convert a header block once and append
// bodies that already have CR LF afterwards.
QByteArray crlf(QByteArray text) { return text.replace("\n", "\r\n"); }

// Builds the scripted caller's INVITE. The branch is made of Call-ID and CSeq, so the same pair
// sent again is a retransmission, while a higher cseq starts a new transaction. An empty toTag
// opens a dialog; the agent's tag in toTag makes it a re-INVITE. The lines in extra must be whole
// and end in "\n", because Content-Type follows them directly.
QByteArray incomingInvite(const QByteArray& callId, const QByteArray& sdp, int cseq = 1,
                          const QByteArray& toTag = {}, const QByteArray& extra = {},
                          const QByteArray& contact = "<sip:200@127.0.0.1:5060>") {
    // The Record-Route and the Contact set here come back in the agent's own requests: later tests
    // expect the first as Route and the second as Request-URI of its re-INVITE and BYE.
    QByteArray head =
        "INVITE sip:101@127.0.0.1:5071;transport=ws SIP/2.0\n"
        "Via: SIP/2.0/WSS proxy.invalid;branch=z9hG4bK-" +
        callId + "-" + QByteArray::number(cseq) +
        "\n"
        "Record-Route: <sip:127.0.0.1:5071;transport=ws;lr>\n"
        "From: \"Caller\" <sip:200@127.0.0.1>;tag=peer1\n"
        "To: <sip:101@127.0.0.1>" +
        (toTag.isEmpty() ? QByteArray() : ";tag=" + toTag) +
        "\n"
        "Call-ID: " +
        callId + "\nCSeq: " + QByteArray::number(cseq) +
        " INVITE\n"
        "Contact: " +
        contact + "\nMax-Forwards: 70\n" + extra + "Content-Type: application/sdp\n";
    // The body is added after the conversion, so its line ends stay as they are and Content-Length
    // counts the very bytes that are sent.
    return crlf(head) + "Content-Length: " + QByteArray::number(sdp.size()) + "\r\n\r\n" + sdp;
}

// Builds a request of the scripted peer inside a dialog that incomingInvite opened: the From tag
// peer1 must stay the same in both, and localTag is the tag the agent put into its answer. The
// branch holds method and CSeq, so the ACK for CSeq 1 ends in "-ACK1" and is not taken for the
// INVITE, whose branch ends in "-1". An ACK takes the CSeq of the INVITE it confirms; other
// requests need a higher one.
QByteArray inDialog(const QByteArray& method, const QByteArray& callId, const QByteArray& localTag, int cseq,
                    const QByteArray& extra = {}, const QByteArray& body = {}) {
    QByteArray head = method +
                      " sip:101@127.0.0.1:5071;transport=ws SIP/2.0\n"
                      "Via: SIP/2.0/WSS proxy.invalid;branch=z9hG4bK-" +
                      callId + "-" + method + QByteArray::number(cseq) +
                      "\nFrom: <sip:200@127.0.0.1>;tag=peer1\nTo: <sip:101@127.0.0.1>;tag=" + localTag +
                      "\nCall-ID: " + callId + "\nCSeq: " + QByteArray::number(cseq) + ' ' + method +
                      "\nMax-Forwards: 70\n" + extra;
    // As in incomingInvite, the body goes in unconverted, so a test can send a body without any
    // line end, such as the "garbage" NOTIFY.
    return crlf(head) + "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

// The value of a header as it is on the wire (its first line, long name);
// empty when absent.
QByteArray rawHeader(const QByteArray& message, const QByteArray& name) {
    // Splitting at LF leaves a CR at the end of each line, which trimmed() takes off. This reads
    // messages that the SIP parser would refuse, so it works on plain bytes.
    for (const QByteArray& line : message.split('\n')) {
        // The blank line ends the header block; without the stop, a body line could be taken for a
        // header.
        if (line.trimmed().isEmpty()) break;
        // The match is case-sensitive and wants the colon right after the name, so a compact name
        // such as "l:" is not found.
        if (line.startsWith(name + ':')) return line.mid(name.size() + 1).trimmed();
    }
    // An absent header compares equal to another absent one. The "insuf" row relies on this:
    // neither the request nor its answer has a Call-ID.
    return {};
}

}  // namespace

// Each test drives one real agent against a fake server on the loopback interface, with fake media
// below it and a listener that records what it reports. A test sends or answers SIP by hand, then
// waits in the event loop until a count is reached. The counts run over the whole test:
// waitRequest("INVITE", 2) means the second INVITE since the start, not the next one, and asking
// for number 1 later gives the first again.
class SipUserAgentTest : public QObject {
    Q_OBJECT
private:
    // The time the agent gives media to connect after the answer. The media tests derive their
    // waits from it: connect at half (200 ms), look for a wrong BYE during twice the bound (800
    // ms), wait for an expected BYE up to five times it (2 s).
    static constexpr int kMediaConnectMs = 400;
    // The fixture owns all four objects; init() makes them anew for each test and each data row,
    // and cleanup() deletes them.
    FakeSipServer* server = nullptr;
    FakeMediaFactory* media = nullptr;
    RecordingListener* listener = nullptr;
    UserAgent* ua = nullptr;

    // A valid baseline on shortened timers. Each call returns a fresh copy, so a test changes
    // single fields before start() without touching other tests. The server must already listen,
    // since its URL goes in here.
    UaSettings settings(bool registerOnStart = false) {
        UaSettings s;
        s.webSocketUrl = server->url();
        s.sipUri = QStringLiteral("sip:101@127.0.0.1:5071");
        // This transport parameter belongs to the URI and stays inside the angle brackets. The
        // registerContactParams below follow the closing bracket, so a REGISTER shows
        // "transport=ws" twice.
        s.contactUri = s.sipUri + QStringLiteral(";transport=ws");
        s.registerContactParams = {{QStringLiteral("transport"), QStringLiteral("ws")},
                                   {QStringLiteral("port"), QStringLiteral("5071")}};
        s.authorizationUser = QStringLiteral("101");
        s.displayName = QStringLiteral("101");
        s.password = QStringLiteral("Demo-101-pass");
        s.userAgent = QStringLiteral("JsSIP test");
        s.sipDomain = QStringLiteral("pbx.example");
        s.registerOnStart = registerOnStart;
        // With T1 at 20 ms and T2 at 80 ms, a wait of 200 ms is long enough to show whether a 2xx
        // is still being repeated.
        s.timers.t1Ms = 20;
        s.timers.t2Ms = 80;
        s.timers.transactionTimeoutMs = 640;
        // The upper bound of the wait doubles from 50 ms to 400 ms, so a test sees the whole climb
        // and the cap within a few attempts.
        s.timers.reconnectMinMs = 50;
        s.timers.reconnectMaxMs = 400;
        // Equal bounds leave nothing to chance: the retry after a 491 comes after 30 ms each time.
        s.timers.glareRetryMinMs = 30;
        s.timers.glareRetryMaxMs = 30;
        // How long a stop waits for an unanswered BYE on a live connection before it closes
        // anyway. stopKeepsTheByesOfAnOutage waits past this time to show that an outage is not
        // bound by it.
        s.timers.stopGraceMs = 300;
        s.timers.mediaConnectMs = kMediaConnectMs;
        return s;
    }
    // The agent's own timers, every one shortened by `factor`: the rules run
    // as they do in use, only faster.
    static SipTimers defaultTimersFaster(int factor) {
        SipTimers t;
        // Only a timer whose address is in this list is shortened. The division drops the
        // remainder, so a value smaller than the factor would become 0.
        for (int* ms : {&t.t1Ms, &t.t2Ms, &t.transactionTimeoutMs, &t.reconnectMinMs, &t.reconnectMaxMs,
                        &t.handshakeTimeoutMs, &t.keepAliveIntervalMs, &t.keepAliveTimeoutMs,
                        &t.glareRetryMinMs, &t.glareRetryMaxMs, &t.stopGraceMs, &t.registerSecondMs})
            *ms /= factor;
        return t;
    }
    // Returns a bool because QVERIFY leaves the function with a bare return and cannot be used
    // where a value is returned; callers wrap the call in QVERIFY. False means that the settings
    // were refused or that no connection came within 3 s.
    bool startConnected(bool registerOnStart = false) {
        if (!ua->start(settings(registerOnStart))) return false;
        // Server and agent learn of the finished handshake at different turns of the event loop.
        // Waiting for both lets a test send from either side at once.
        return QTest::qWaitFor([&] { return server->connected() && ua->isConnected(); }, 3000);
    }
    // An answered incoming call; returns the call and our tag.
    QPointer<Call> answeredCall(const QByteArray& callId) {
        // Walks the call through ringing, answer and ACK. A failed step returns an empty pointer,
        // so each caller checks the result before it goes on.
        server->send(incomingInvite(callId, staticSdp(MediaDirection::SendRecv).toUtf8()));
        // The count covers the whole test, so this helper has to serve the first call in it: after
        // an earlier ringing call the wait would end at once and lastCall() could still be that
        // one.
        if (!QTest::qWaitFor([&] { return listener->count(CallStateKind::Progress) >= 1; }, 3000)) return {};
        QPointer<Call> call = listener->lastCall();
        call->answer(ua->callOptions());
        auto ok = server->waitResponse(200, "INVITE");
        if (!ok) return {};
        // The ACK repeats CSeq 1 of the INVITE and carries the agent's tag. Without it the agent
        // would go on sending its 200 and later end the call with "No ACK".
        server->send(inDialog("ACK", callId, call->localTag().toUtf8(), 1));
        if (!QTest::qWaitFor([&] { return listener->count(CallStateKind::Confirmed) >= 1; }, 3000)) return {};
        return call;
    }

private slots:
    // Qt Test runs this before each test function and each data row. The server listens before
    // anything asks for its URL, and the media factory exists before the agent that is built on
    // it.
    void init() {
        server = new FakeSipServer;
        QVERIFY(server->listen());
        media = new FakeMediaFactory;
        listener = new RecordingListener;
        ua = new UserAgent(*media);
        ua->setListener(listener);
    }
    // Runs after a failed test too. The agent goes first because it was given the media factory
    // and the listener, and it may still use them while it shuts down; the server outlives its
    // client.
    void cleanup() {
        delete ua;
        delete listener;
        delete media;
        delete server;
    }

    // RFC 7118 registers "sip" as the WebSocket subprotocol; a server that speaks SIP over
    // WebSocket selects it by this name in the handshake.
    void asksForSipSubprotocol() {
        QVERIFY(startConnected());
        QCOMPARE(server->subprotocol, QStringLiteral("sip"));
    }

    // One bad value per row. The two rows with line breaks stand for text that ends up in header
    // lines, where a CR or LF would begin a header of its own.
    void refusesBadSettings_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        // clang-format off
        QTest::newRow("http url") << "url"
                                  << "http://127.0.0.1:1";
        QTest::newRow("sip uri without user") << "uri"
                                              << "sip:127.0.0.1";
        QTest::newRow("user agent with CRLF") << "ua"
                                              << "JsSIP\r\nX: 1";
        QTest::newRow("display name with LF") << "name"
                                              << "a\nb";
        // clang-format on
    }
    void refusesBadSettings() {
        QFETCH(QString, field);
        QFETCH(QString, value);
        // Starting from settings that are valid, one field is replaced, so a refusal can only come
        // from that field. A field name that matches none of the first three sets the display
        // name.
        UaSettings s = settings();
        if (field == QLatin1String("url"))
            s.webSocketUrl = value;
        else if (field == QLatin1String("uri"))
            s.sipUri = value;
        else if (field == QLatin1String("ua"))
            s.userAgent = value;
        else
            s.displayName = value;
        QString error;
        // The refusal has to come from start() itself, with a text for the user, and must leave
        // the agent unstarted and not merely unconnected.
        QVERIFY(!ua->start(s, &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!ua->isStarted());
    }

    // The state goes through the table as an int and is compared as an int. Every answer other
    // than 200 in this table must end in RegistrationFailed with its own code kept.
    void registrationOutcomes_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("state");
        // clang-format off
        QTest::newRow("200") << 200 << int(RegistrationStateKind::Registered);
        QTest::newRow("409 conflict") << 409 << int(RegistrationStateKind::RegistrationFailed);
        QTest::newRow("403") << 403 << int(RegistrationStateKind::RegistrationFailed);
        QTest::newRow("503") << 503 << int(RegistrationStateKind::RegistrationFailed);
        // clang-format on
    }
    void registrationOutcomes() {
        QFETCH(int, code);
        QFETCH(int, state);
        QVERIFY(startConnected(true));
        auto reg = server->waitRequest("REGISTER");
        QVERIFY(reg);
        // The Request-URI of a REGISTER names the registrar only: host and port of sipUri without
        // the user part.
        QCOMPARE(reg->requestUri(), QByteArray("sip:127.0.0.1:5071"));
        // The parameter inside the brackets comes from contactUri, the two after them from
        // registerContactParams, and the agent adds the expiry last.
        QCOMPARE(reg->header("Contact"),
                 QByteArray("<sip:101@127.0.0.1:5071;transport=ws>;transport=ws;port=5071;expires=600"));
        QCOMPARE(reg->header("Expires"), QByteArray("600"));
        QCOMPARE(reg->header("User-Agent"), QByteArray("JsSIP test"));
        // The answer echoes the Contact with its expires=600, which is how the server grants the
        // binding.
        server->respond(*reg, code, {{"Contact", reg->header("Contact")}});
        // Exactly one report is expected for one answer; a second report would make the size 2 and
        // fail the comparison.
        QTRY_COMPARE(listener->registrations.size(), 1);
        QCOMPARE(int(listener->registrations[0].state), state);
        QCOMPARE(listener->registrations[0].statusCode, code);
        QCOMPARE(ua->isRegistered(), code == 200);
    }

    // The binding is refreshed halfway through the expiry the server grants,
    // so a slow answer or a short break leaves time before it lapses. One
    // second of expiry is 10 ms here: 600 s are 6 s, the refresh due at 3 s.
    void refreshesHalfwayThroughTheExpiry() {
        // registerSecondMs sets how many milliseconds count as one second of expiry, so the
        // halfway rule can be watched without waiting five minutes.
        UaSettings s = settings(true);
        s.timers.registerSecondMs = 10;
        QVERIFY(ua->start(s));
        auto reg = server->waitRequest("REGISTER");
        QVERIFY(reg);
        QElapsedTimer clock;
        // Started before the answer goes out, so the time measured is never shorter than the
        // agent's own wait.
        clock.start();
        server->respond(*reg, 200, {{"Contact", reg->header("Contact")}});
        // 5000 ms stand for 500 s here, which is still inside the granted 600 s: a refresh that
        // came only at the end of the expiry would be missed.
        auto refresh = server->waitRequest("REGISTER", 2, 5000);
        QVERIFY2(refresh, "no refresh within 500 s of a 600 s expiry");
        // Half of 600 s is 300 s, or 3000 ms at 10 ms each; the limit lies 100 ms below that. An
        // agent that refreshed right after the answer would fail here.
        QVERIFY(clock.elapsed() >= 2900);  // timers fire late under load, never early
        QCOMPARE(refresh->header("Expires"), QByteArray("600"));
        // A refresh keeps the Call-ID and raises the CSeq by one, so the registrar can tell it
        // from an old request that arrives late.
        QCOMPARE(refresh->callId(), reg->callId());
        QCOMPARE(refresh->cseq(), reg->cseq() + 1);
    }

    // A 423 means that the server wants a longer expiry. The agent takes the 900 from Min-Expires
    // in place of its own 600 and asks again without reporting a failure first.
    void intervalTooBriefRetriesWithMinExpires() {
        QVERIFY(startConnected(true));
        auto reg = server->waitRequest("REGISTER");
        server->respond(*reg, 423, {{"Min-Expires", "900"}});
        auto again = server->waitRequest("REGISTER", 2);
        QVERIFY(again);
        QCOMPARE(again->header("Expires"), QByteArray("900"));
        QVERIFY(again->cseq() > reg->cseq());
        QCOMPARE(again->callId(), reg->callId());
        // This 200 has no Contact. The agent has to count as registered all the same.
        server->respond(*again, 200);
        QTRY_COMPARE(listener->count(RegistrationStateKind::Registered, 200), 1);
    }

    void answersDigestChallengeOnce() {
        QVERIFY(startConnected(true));
        auto reg = server->waitRequest("REGISTER");
        // The same text is sent to the agent and parsed again below, so the expected response is
        // worked out from exactly the challenge it received.
        const QByteArray challenge =
            "Digest realm=\"127.0.0.1\", nonce=\"abc123\", qop=\"auth\", opaque=\"op\"";
        server->respond(*reg, 401, {{"WWW-Authenticate", challenge}});
        auto authed = server->waitRequest("REGISTER", 2);
        QVERIFY(authed);
        const QByteArray auth = authed->header("Authorization");
        QVERIFY(auth.contains("username=\"101\""));
        QVERIFY(auth.contains("nc=00000001"));
        QVERIFY(auth.contains("opaque=\"op\""));
        // The agent picks the cnonce at random, so it has to be read back from the header. The 8
        // is the length of cnonce=" and the value runs up to the next quote.
        const QByteArray cnonce = auth.mid(auth.indexOf("cnonce=\"") + 8).split('"').value(0);
        // Computed with the agent's own digest code, so what is checked here is what goes into it:
        // user, password, method, the REGISTER's Request-URI, the cnonce sent and a nonce count of
        // 1, which matches nc=00000001.
        const QByteArray expected =
            digestResponse(*DigestChallenge::parse(challenge), "101", QStringLiteral("Demo-101-pass"),
                           "REGISTER", "sip:127.0.0.1:5071", cnonce, 1);
        QVERIFY(auth.contains("response=\"" + expected + "\""));
        // A second challenge means the password is wrong: no loop.
        server->respond(*authed, 401, {{"WWW-Authenticate", challenge}});
        QTRY_COMPARE(listener->count(RegistrationStateKind::RegistrationFailed, 401), 1);
        // That something does not happen can only be seen by waiting: a third REGISTER would show
        // up within these 100 ms.
        QTest::qWait(100);
        QCOMPARE(server->countRequests("REGISTER"), 2);
    }

    // stop() on a registered agent takes the binding away first: a second REGISTER with expiry 0,
    // both in the Expires header and in the Contact. Only after its answer does the connection
    // close.
    void unregisterAndStop() {
        QVERIFY(startConnected(true));
        auto reg = server->waitRequest("REGISTER");
        server->respond(*reg, 200, {{"Contact", reg->header("Contact")}});
        QTRY_VERIFY(ua->isRegistered());
        ua->stop();
        auto bye = server->waitRequest("REGISTER", 2);
        QVERIFY(bye);
        QCOMPARE(bye->header("Expires"), QByteArray("0"));
        QVERIFY(bye->header("Contact").endsWith(";expires=0"));
        server->respond(*bye, 200);
        QTRY_COMPARE(listener->count(RegistrationStateKind::Unregistered, 200), 1);
        // The local close reason comes last, after the Unregistered report, and by then the agent
        // counts as not started.
        QTRY_COMPARE(listener->transports.last().reason, kCloseByLocal);
        QVERIFY(!ua->isStarted());
    }

    // Losing the connection ends the registration in the agent's own view at once, without an
    // answer from the server, and the next connection registers anew without a call from outside.
    void lostConnectionReportsUnregisteredAndReconnects() {
        QVERIFY(startConnected(true));
        auto reg = server->waitRequest("REGISTER");
        server->respond(*reg, 200, {{"Contact", reg->header("Contact")}});
        QTRY_VERIFY(ua->isRegistered());
        server->dropClient();
        QTRY_COMPARE(listener->count(RegistrationStateKind::Unregistered), 1);
        QVERIFY(listener->transports.last().reason != kCloseByLocal ||
                listener->count(TransportStateKind::Disconnected) >= 1);
        QVERIFY(!ua->isRegistered());
        // Reconnects on its own after the back-off, and registers again.
        QTRY_COMPARE_WITH_TIMEOUT(server->connections, 2, 3000);
        auto again = server->waitRequest("REGISTER", 2);
        QVERIFY(again);
    }

    // Watches the bounds the agent asks its random source for, not the time that passes, so load
    // on the machine cannot change the result.
    void reconnectBackOffGrows() {
        // Nothing listens on the port: every attempt fails.
        const quint16 port = server->port();
        // The port is read before the close, because the agent has to be pointed at an address
        // that refuses.
        server->close();
        QList<QPair<int, int>> asked;
        UaSettings s = settings();
        s.webSocketUrl = QStringLiteral("ws://127.0.0.1:%1").arg(port);
        // Records each range and returns its lower end, so every wait lasts only 50 ms while the
        // upper bounds still grow as they would in use.
        s.timers.random = [&](int min, int max) {
            asked.append({min, max});
            return min;
        };
        QVERIFY(ua->start(s));
        QTRY_VERIFY_WITH_TIMEOUT(asked.size() >= 5, 5000);
        // The upper bound starts at the minimum of 50 and doubles per failure: 100, 200, 400. The
        // next doubling would be 800 and is held at reconnectMaxMs, 400. The list may be longer by
        // now, so only its first five entries are compared.
        QCOMPARE(asked.mid(0, 5),
                 (QList<QPair<int, int>>{{50, 50}, {50, 100}, {50, 200}, {50, 400}, {50, 400}}));
        QVERIFY(listener->count(TransportStateKind::Connecting) >= 5);
        QCOMPARE(listener->count(TransportStateKind::Connected), 0);
    }

    // One attempt is one connection: a front end that refuses (here: takes
    // the connection and drops it) sees as many as the agent reports.
    void oneConnectionPerAttempt_data() {
        QTest::addColumn<QString>("scheme");
        QTest::addColumn<bool>("answers503");
        // clang-format off
        QTest::newRow("ws, reset") << "ws" << false;
        // The server speaks no TLS: the socket is dropped before any handshake, which must not
        // make the agent dial a second time for the same attempt.
        QTest::newRow("wss, reset") << "wss" << false;
        QTest::newRow("ws, 503") << "ws" << true;
        // clang-format on
    }
    void oneConnectionPerAttempt() {
        QFETCH(QString, scheme);
        QFETCH(bool, answers503);
        QTcpServer refusing;
        int accepted = 0;
        QObject::connect(&refusing, &QTcpServer::newConnection, &refusing, [&] {
            // One newConnection signal may stand for several waiting sockets, so the loop takes
            // them all; one left in the queue would be missing from the count.
            while (QTcpSocket* socket = refusing.nextPendingConnection()) {
                ++accepted;
                if (!answers503) {
                    // abort() drops the connection without waiting for the client's data, so the
                    // agent sees its attempt end before the upgrade.
                    socket->abort();
                    socket->deleteLater();
                    continue;
                }
                // The 503 goes out only after the blank line that ends the HTTP request, as a real
                // front end would answer.
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                    if (!socket->readAll().contains("\r\n\r\n")) return;
                    socket->write(
                        "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\n"
                        "Connection: close\r\n\r\n");
                    socket->disconnectFromHost();
                });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        // Without a port argument the system picks a free one, which the URL below then uses.
        QVERIFY(refusing.listen(QHostAddress::LocalHost));
        UaSettings s = settings();
        s.webSocketUrl = scheme + QStringLiteral("://127.0.0.1:%1").arg(refusing.serverPort());
        QVERIFY(ua->start(s));
        // Four failures give a client that opens extra sockets enough chances to make the two
        // counts differ.
        QTRY_VERIFY_WITH_TIMEOUT(listener->count(TransportStateKind::Disconnected) >= 4, 5000);
        // Stopping first means that no new attempt begins while the counts are compared, and the
        // short wait lets a connection that is already on its way be accepted and counted.
        ua->stop();
        QTest::qWait(100);
        QCOMPARE(accepted, listener->count(TransportStateKind::Connecting));
    }

    // A server that keeps refusing: the quick return holds for the first
    // minute of failures (here 200 ms of waits), then the wait grows with
    // jitter (half to all of a doubling bound) to its cap. A hint still
    // tries at once.
    void reconnectDelayGrowsAfterTheQuickPhase() {
        const quint16 port = server->port();
        server->close();
        QList<QPair<int, int>> asked;
        UaSettings s = settings();
        s.webSocketUrl = QStringLiteral("ws://127.0.0.1:%1").arg(port);
        // These four values set both phases: waits between 50 and 100 ms while the sum of waits is
        // below 200 ms, then a growing wait that ends at 1000 ms.
        s.timers.reconnectMinMs = 50;
        s.timers.reconnectMaxMs = 100;
        s.timers.reconnectQuickPhaseMs = 200;
        s.timers.reconnectCapMs = 1000;
        s.timers.random = [&](int min, int max) {
            asked.append({min, max});
            return min;
        };
        QVERIFY(ua->start(s));
        QTRY_VERIFY_WITH_TIMEOUT(asked.size() >= 7, 8000);
        // The hook returns the lower end, so the first four waits last 50 ms each and use up the
        // 200 ms of the quick phase. From then on the bound doubles from 100 to 200, 400 and 800,
        // and the lower end is half of it.
        QCOMPARE(asked.mid(0, 7),
                 (QList<QPair<int, int>>{
                     {50, 50}, {50, 100}, {50, 100}, {50, 100}, {100, 200}, {200, 400}, {400, 800}}));
        // Two more entries show the cap: doubling 800 would give 1600, which is cut to 1000, so
        // both ranges are 500 to 1000.
        QTRY_VERIFY_WITH_TIMEOUT(asked.size() >= 9, 8000);
        QCOMPARE(asked.mid(7, 2), (QList<QPair<int, int>>{{500, 1000}, {500, 1000}}));
        QCOMPARE(ua->isConnected(), false);
        QVERIFY(server->listen(port));
        ua->reconnectNow();
        // The wait now pending lasts 500 ms, so a connection within 300 ms must come from
        // reconnectNow() and not from the timer.
        QTRY_VERIFY_WITH_TIMEOUT(ua->isConnected(), 300);
    }

    // The keep-alive of RFC 5626: a double CR LF is the ping, a single one the pong. The check
    // looks for a received message that is exactly "\r\n", not for one that merely contains it.
    void answersKeepAlive() {
        QVERIFY(startConnected());
        server->send(QByteArray("\r\n\r\n"));
        QTRY_VERIFY(server->raw.contains(QByteArray("\r\n")));
    }

    // Input that cannot be used must neither break the connection nor create a call. The proper
    // OPTIONS sent last, on the same connection, proves that the agent still reads and answers.
    void malformedInputIsDroppedAndOptionsAnswered() {
        QVERIFY(startConnected());
        server->send(QByteArray("garbage\r\n\r\n"));
        // Content-Length announces 50 bytes and only the 5 of "short" follow. This INVITE must not
        // ring, which the empty call list at the end confirms.
        server->send(
            crlf("INVITE sip:101@h SIP/2.0\nVia: SIP/2.0/WS x;branch=z9hG4bK1\nFrom: <sip:a@b>;tag=1\n"
                 "To: <sip:101@h>\nCall-ID: c\nCSeq: 1 INVITE\nContent-Length: 50\n\nshort"));
        server->send(
            crlf("OPTIONS sip:101@127.0.0.1 SIP/2.0\nVia: SIP/2.0/WS x.invalid;branch=z9hG4bKo1\n"
                 "From: <sip:200@127.0.0.1>;tag=o1\nTo: <sip:101@127.0.0.1>\nCall-ID: opt1\n"
                 "CSeq: 7 OPTIONS\nMax-Forwards: 70\nContent-Length: 0\n\n"));
        auto ok = server->waitResponse(200, "OPTIONS");
        QVERIFY(ok);
        QVERIFY(ok->header("Allow").contains("INVITE"));
        QVERIFY(listener->calls.isEmpty());
    }

    // Requests that are malformed but answerable, or that require an
    // extension or a method we lack, get their status at once. The RFC 4475
    // messages addressed to a user are addressed to ours here.
    void answersMalformedRequests_data() {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("via");  // the answer's
        QTest::addColumn<QByteArray>("unsupported");
        QTest::addColumn<QByteArray>("delivered");  // the text of a MESSAGE taken
        // The same value goes into the request and into the expected answer, since a response must
        // return the Via as it came or the sender cannot match it.
        const QByteArray via = "SIP/2.0/WS x.invalid;branch=z9hG4bKm1";
        // Holds what the short rows share. Each row adds its CSeq, its length and the one thing
        // that is wrong with it.
        const QByteArray head = "Via: " + via +
                                "\nFrom: <sip:200@127.0.0.1>;tag=m1\n"
                                "To: <sip:101@127.0.0.1>\nCall-ID: bad1\nMax-Forwards: 70\n";
        // Converted here, before its size is taken, so the lengths in the rows below include the
        // CRs. The rows add it outside crlf(), which would otherwise double them.
        const QByteArray sdp = crlf(
            "v=0\no=mhandley 29739 7272939 IN IP4 192.0.2.5\ns=-\nc=IN IP4 192.0.2.5\nt=0 0\n"
            "m=audio 49217 RTP/AVP 0\n");
        // A NUL written into a string literal would end the text when it is turned into a
        // QByteArray, so the byte is made separately and joined in.
        const QByteArray nul(1, '\0');
        // clang-format off
        QTest::newRow("two Call-ID") << crlf("OPTIONS sip:101@127.0.0.1 SIP/2.0\n" + head + "Call-ID: bad2\nCSeq: 1 OPTIONS\n\n") << 400 << via << QByteArray() << QByteArray();
        // 40 bytes are announced and 2 sent. Over a WebSocket the message is complete at the end
        // of its frame, so there is nothing to wait for and the answer is 400.
        QTest::newRow("short body") << crlf("MESSAGE sip:101@127.0.0.1 SIP/2.0\n" + head + "CSeq: 1 MESSAGE\nContent-Length: 40\n\nhi") << 400 << via << QByteArray() << QByteArray();
        QTest::newRow("SIP/3.0") << crlf("OPTIONS sip:101@127.0.0.1 SIP/3.0\n" + head + "CSeq: 1 OPTIONS\n\n") << 505 << via << QByteArray() << QByteArray();
        // The request is well formed but its Request-URI has a scheme the agent does not serve,
        // hence 416 and not 400.
        QTest::newRow("tel URI") << crlf("OPTIONS tel:101 SIP/2.0\n" + head + "CSeq: 1 OPTIONS\n\n") << 416 << via << QByteArray() << QByteArray();
        // A 420 has to name the extensions it lacks. Neither 100rel nor Foo is supported, so both
        // come back in Unsupported.
        QTest::newRow("Require 100rel") << crlf("OPTIONS sip:101@127.0.0.1 SIP/2.0\n" + head + "Require: 100rel, Foo\nCSeq: 1 OPTIONS\n\n") << 420 << via << QByteArray("100rel, Foo") << QByteArray();
        // The counterpart of the row above: replaces is an extension the agent has, so requiring
        // it changes nothing.
        QTest::newRow("Require replaces") << crlf("OPTIONS sip:101@127.0.0.1 SIP/2.0\n" + head + "Require: replaces\nCSeq: 1 OPTIONS\n\n") << 200 << via << QByteArray() << QByteArray();
        // Content-Length decides where the body ends: of "hi and more" only the 2 bytes "hi" reach
        // the listener.
        QTest::newRow("body past Content-Length") << crlf("MESSAGE sip:101@127.0.0.1 SIP/2.0\n" + head + "CSeq: 1 MESSAGE\nContent-Type: text/plain\nContent-Length: 2\n\nhi and more") << 200 << via << QByteArray() << QByteArray("hi");
        // Inside a quoted string a backslash may escape this byte, so the message is valid and is
        // delivered, unlike the two rows below where the same byte stands bare in a header.
        QTest::newRow("escaped NUL in a quoted name") << crlf("MESSAGE sip:101@127.0.0.1 SIP/2.0\n" + QByteArray(head).replace("From: <", "From: \"a\\" + nul + "b\" <") + "CSeq: 1 MESSAGE\nContent-Type: text/plain\nContent-Length: 2\n\nok") << 200 << via << QByteArray() << QByteArray("ok");
        // The only row that is not passed through crlf(): every line ends in a bare LF and the
        // answer is still a readable 400.
        QTest::newRow("bare LF line ends") << QByteArray("OPTIONS sip:101@127.0.0.1 SIP/2.0\n" + head + "CSeq: 1 OPTIONS\nContent-Length: 0\n\n") << 400 << via << QByteArray() << QByteArray();
        QTest::newRow("x-nul-in-callid") << crlf("MESSAGE sip:101@127.0.0.1 SIP/2.0\n" + QByteArray(head).replace("Call-ID: bad1", "Call-ID: bad" + nul + "1") + "CSeq: 1 MESSAGE\nContent-Type: text/plain\nContent-Length: 2\n\nhi") << 400 << via << QByteArray() << QByteArray();
        QTest::newRow("NUL in a header") << crlf("MESSAGE sip:101@127.0.0.1 SIP/2.0\n" + head + "Subject: a" + nul + "b\nCSeq: 1 MESSAGE\nContent-Type: text/plain\nContent-Length: 2\n\nhi") << 400 << via << QByteArray() << QByteArray();
        // Strange but valid by the grammar: the method name, the URI, the quoted bytes and the
        // unknown header all have to be read. The agent merely lacks the method, so the answer is
        // 501 and not 400.
        QTest::newRow("intmeth") << crlf(
            "!interesting-Method0123456789_*+`.%indeed'~ sip:1_unusual.URI~(to-be!sure)&isn't+it$/crazy?,/;;*:&it+has=1,weird!*pas$wo~d_too.(doesn't-it)@example.com SIP/2.0\n"
            "Via: SIP/2.0/TCP host1.example.com;branch=z9hG4bK-.!%66*_+`'~\n"
            "To: \"BEL:\\\x07 NUL:\\" + nul + " DEL:\\\x7f\" <sip:1_unusual.URI~(to-be!sure)&isn't+it$/crazy?,/;;*@example.com>\n"
            "From: token1~` token2'+_ token3*%!.- <sip:mundane@example.com>;fromParam''~+*_!.-%=\"\xd1\x80\xd0\xb0\xd0\xb1\xd0\xbe\xd1\x82\xd0\xb0\xd1\x8e\xd1\x89\xd0\xb8\xd0\xb9\";tag=_token~1'+`*%!-.\n"
            "Call-ID: intmeth.word%ZK-!.*_+'@word`~)(><:\\/\"][?}{\n"
            "CSeq: 139122385 !interesting-Method0123456789_*+`.%indeed'~\n"
            "Max-Forwards: 255\n"
            "extensionHeader-!.%*+_`'~:\xef\xbb\xbf\xe5\xa4\xa7\xe5\x81\x9c\xe9\x9b\xbb\n"
            "Content-Length: 0\n\n") << 501 << QByteArray("SIP/2.0/TCP host1.example.com;branch=z9hG4bK-.!%66*_+`'~") << QByteArray() << QByteArray();
        // The fault is the two blanks after SIP/2.0 at the end of the request line; the rest of
        // the message is in order.
        QTest::newRow("trws") << crlf(
            "OPTIONS sip:remote-target@example.com SIP/2.0  \n"
            "Via: SIP/2.0/TCP host1.example.com;branch=z9hG4bK299342093\n"
            "To: <sip:remote-target@example.com>\n"
            "From: <sip:local-resource@example.com>;tag=329429089\n"
            "Call-ID: trws.oicu34958239neffasdhr2345r\n"
            "Accept: application/sdp\n"
            "CSeq: 238923 OPTIONS\n"
            "Max-Forwards: 70\n"
            "Content-Length: 0\n\n") << 400 << QByteArray("SIP/2.0/TCP host1.example.com;branch=z9hG4bK299342093") << QByteArray() << QByteArray();
        // The CSeq number is 2 to the power of 65, far beyond the 32 bits SIP allows. It is still
        // echoed digit for digit, as the test compares the raw CSeq lines.
        QTest::newRow("scalar02") << crlf(
            "REGISTER sip:example.com SIP/2.0\n"
            "Via: SIP/2.0/TCP host129.example.com;branch=z9hG4bK342sdfoi3\n"
            "To: <sip:user@example.com>\n"
            "From: <sip:user@example.com>;tag=239232jh3\n"
            "CSeq: 36893488147419103232 REGISTER\n"
            "Call-ID: scalar02.23o0pd9vanlq3wnrlnewofjas9ui32\n"
            "Max-Forwards: 300\n"
            "Expires: 1000000000000000000000000000000000000000000000000000000000000000000000000000000000000000\n"
            "Contact: <sip:user@host129.example.com>\n"
            "  ;expires=280297596632815\n"
            "Content-Length: 0\n\n") << 400 << QByteArray("SIP/2.0/TCP host129.example.com;branch=z9hG4bK342sdfoi3") << QByteArray() << QByteArray();
        // To, From, Call-ID and Max-Forwards are missing and the length uses its compact name. The
        // answer can only echo what there is: the Via and the CSeq.
        QTest::newRow("insuf") << crlf(
            "INVITE sip:user@example.com SIP/2.0\n"
            "CSeq: 193942 INVITE\n"
            "Via: SIP/2.0/UDP 192.0.2.95;branch=z9hG4bKkdj.insuf\n"
            "Content-Type: application/sdp\n"
            "l: " + QByteArray::number(sdp.size()) + "\n\n") + sdp << 400 << QByteArray("SIP/2.0/UDP 192.0.2.95;branch=z9hG4bKkdj.insuf") << QByteArray() << QByteArray();
        // The Via ends in empty parameters and empty list entries. The answer carries only the
        // part that could be read, without the stray separators.
        QTest::newRow("badinv01") << crlf(
            "INVITE sip:101@example.com SIP/2.0\n"
            "To: sip:j.user@example.com\n"
            "From: sip:caller@example.net;tag=134161461246\n"
            "Max-Forwards: 7\n"
            "Call-ID: badinv01.0ha0isndaksdjasdf3234nas\n"
            "CSeq: 8 INVITE\n"
            "Via: SIP/2.0/UDP 192.0.2.15;;,;,,\n"
            "Contact: \"Joe\" <sip:joe@example.org>;;;;\n"
            "Content-Length: " + QByteArray::number(sdp.size()) + "\n"
            "Content-Type: application/sdp\n\n") + sdp << 400 << QByteArray("SIP/2.0/UDP 192.0.2.15") << QByteArray() << QByteArray();
        QTest::newRow("broken Contact") << crlf("MESSAGE sip:101@127.0.0.1 SIP/2.0\n" + head + "Contact: <sip:200@127.0.0.1>;;\nCSeq: 1 MESSAGE\nContent-Type: text/plain\nContent-Length: 2\n\nhi") << 400 << via << QByteArray() << QByteArray();
        // The caller accepts only a body type the agent cannot produce, so no SDP answer would be
        // of use to it: 406 and no ringing.
        QTest::newRow("sdp01") << crlf(
            "INVITE sip:101@example.com SIP/2.0\n"
            "To: sip:j_user@example.com\n"
            "Contact: <sip:caller@host15.example.net>\n"
            "From: sip:caller@example.net;tag=234\n"
            "Max-Forwards: 5\n"
            "Call-ID: sdp01.ndaksdj9342dasdd\n"
            "Accept: text/nobodyKnowsThis\n"
            "CSeq: 8 INVITE\n"
            "Via: SIP/2.0/UDP 192.0.2.15;branch=z9hG4bKkdjuw\n"
            "Content-Length: " + QByteArray::number(sdp.size()) + "\n"
            "Content-Type: application/sdp\n\n") + sdp << 406 << QByteArray("SIP/2.0/UDP 192.0.2.15;branch=z9hG4bKkdjuw") << QByteArray() << QByteArray();
        // RFC 2543: no branch, no From tag, no Max-Forwards, Content-Length
        // or Contact; it is taken as a call (it rings).
        QTest::newRow("inv2543") << crlf(
            "INVITE sip:101@example.com SIP/2.0\n"
            "Via: SIP/2.0/UDP iftgw.example.com\n"
            "From: <sip:+13035551111@ift.client.example.net;user=phone>\n"
            "Record-Route: <sip:UserB@example.com;maddr=ss1.example.com>\n"
            "To: sip:+16505552222@ss1.example.net;user=phone\n"
            "Call-ID: inv2543.1717@ift.client.example.com\n"
            "CSeq: 56 INVITE\n"
            "Content-Type: application/sdp\n\n") + sdp << 180 << QByteArray("SIP/2.0/UDP iftgw.example.com") << QByteArray() << QByteArray();
        // clang-format on
    }
    void answersMalformedRequests() {
        QFETCH(QByteArray, request);
        QFETCH(int, status);
        QFETCH(QByteArray, via);
        QFETCH(QByteArray, unsupported);
        QFETCH(QByteArray, delivered);
        // The status line is compared byte for byte, so each status used in the table needs its
        // phrase here; a missing one would give an empty text and fail the row.
        static const QHash<int, QByteArray> phrases = {
            {180, "Ringing"},
            {200, "OK"},
            {400, "Bad Request"},
            {406, "Not Acceptable"},
            {416, "Unsupported URI Scheme"},
            {420, "Bad Extension"},
            {501, "Not Implemented"},
            {505, "Version Not Supported"},
        };
        QVERIFY(startConnected());
        server->send(request);
        // Read from the wire: an answer that echoes a request without Call-ID
        // or From is not one our own parser takes.
        const QByteArray statusLine = "SIP/2.0 " + QByteArray::number(status) + ' ';
        QByteArray answer;
        QVERIFY(QTest::qWaitFor(
            [&] {
                // Looks through everything the server received, because other messages may come as
                // well: a call that rings can send another provisional answer besides the 180.
                for (const QByteArray& raw : server->raw)
                    if (raw.startsWith(statusLine)) answer = raw;
                return !answer.isEmpty();
            },
            3000));
        QCOMPARE(answer.left(answer.indexOf("\r\n")), statusLine + phrases.value(status));
        QCOMPARE(rawHeader(answer, "Via"), via);
        // A value not safe to send back is left out.
        const QByteArray callId = rawHeader(request, "Call-ID");
        QCOMPARE(rawHeader(answer, "Call-ID"), callId.contains('\0') ? QByteArray() : callId);
        // Compared as raw text on both sides, so it also holds where the number is too large for
        // the parser.
        QCOMPARE(rawHeader(answer, "CSeq"), rawHeader(request, "CSeq"));
        QCOMPARE(rawHeader(answer, "Unsupported"), unsupported);
        // A MESSAGE reaches the listener exactly when the row names the text it should deliver; a
        // refused one must leave no trace there.
        QCOMPARE(listener->messages.isEmpty(), delivered.isEmpty());
        if (!delivered.isEmpty()) QCOMPARE(listener->messages.first().body(), delivered);
    }

    // Over the WebSocket a non-INVITE transaction ends with its answer: a
    // new request that reuses a branch gets its own answer, not the cached
    // one of the earlier request.
    void reusedBranchIsANewRequest() {
        QVERIFY(startConnected());
        // The branch is the same for both messages, while the Call-ID and From tag differ. The
        // body is the first two letters of the Call-ID, "fi" or "se", which fits the fixed length
        // of 2 and shows which message was delivered.
        auto message = [](const QByteArray& callId) {
            return crlf(
                "MESSAGE sip:101@127.0.0.1 SIP/2.0\nVia: SIP/2.0/WS a.invalid;branch=z9hG4bKreused\n"
                "From: <sip:200@127.0.0.1>;tag=t-" +
                callId + "\nTo: <sip:101@127.0.0.1>\nCall-ID: " + callId +
                "\nCSeq: 1 MESSAGE\nContent-Type: text/plain\nContent-Length: 2\n\n" + callId.left(2));
        };
        server->send(message("first"));
        // Waiting for the first answer matters: the rule under test is about a branch used again
        // after its transaction has ended.
        QVERIFY(server->waitResponse(200, "MESSAGE", 1));
        server->send(message("second"));
        auto second = server->waitResponse(200, "MESSAGE", 2);
        QVERIFY(second);
        QCOMPARE(second->callId(), QByteArray("second"));
        QCOMPARE(listener->messages.size(), 2);
        QCOMPARE(listener->messages.last().body(), QByteArray("se"));
    }

    // An INVITE transaction outlives its final answer: a new request that
    // reuses another one's branch from another sender is its own
    // transaction; a true retransmission gets the first answer again.
    void serverTransactionsMatchBranchAndSentBy() {
        QVERIFY(startConnected());
        // The text/plain body is no offer, so the agent answers 415 at once. That gives a final
        // answer without a call, whose transaction can then be probed.
        auto invite = [](const QByteArray& sentBy, const QByteArray& callId) {
            return crlf("INVITE sip:101@127.0.0.1 SIP/2.0\nVia: SIP/2.0/WS " + sentBy +
                        ";branch=z9hG4bKsame\nFrom: <sip:200@127.0.0.1>;tag=t-" + callId +
                        "\nTo: <sip:101@127.0.0.1>\nCall-ID: " + callId +
                        "\nCSeq: 1 INVITE\nContact: <sip:200@127.0.0.1>\nContent-Type: text/plain\n"
                        "Content-Length: 2\n\nhi");
        };
        server->send(invite("a.invalid", "first"));
        QVERIFY(server->waitResponse(415, "INVITE", 1));
        // Same branch but another host in the Via. Matching by branch alone would return the
        // cached answer, which carries the Call-ID "first".
        server->send(invite("b.invalid", "second"));
        auto second = server->waitResponse(415, "INVITE", 2);
        QVERIFY(second);
        QCOMPARE(second->callId(), QByteArray("second"));
        server->send(invite("a.invalid", "first"));
        auto again = server->waitResponse(415, "INVITE", 3);
        QVERIFY(again);
        QCOMPARE(again->callId(), QByteArray("first"));
        // The To header includes the tag the agent added to its first answer, so equality shows a
        // repeated answer and not a newly built one.
        QCOMPARE(again->header("To"), server->waitResponse(415, "INVITE", 1)->header("To"));
    }

    // A branch without the magic cookie (an RFC 2543 sender): the request
    // is matched on its Request-URI, From tag, Call-ID, CSeq and top Via.
    void serverTransactionsOfOldSenders() {
        QVERIFY(startConnected());
        // The branch "1" is the same in both requests and so is the Via; only the Call-ID tells
        // them apart.
        auto invite = [](const QByteArray& callId) {
            return crlf(
                "INVITE sip:101@127.0.0.1 SIP/2.0\nVia: SIP/2.0/WS old.invalid;branch=1\n"
                "From: <sip:200@127.0.0.1>;tag=old\nTo: <sip:101@127.0.0.1>\nCall-ID: " +
                callId +
                "\nCSeq: 1 INVITE\nContact: <sip:200@127.0.0.1>\nContent-Type: text/plain\n"
                "Content-Length: 2\n\nhi");
        };
        server->send(invite("old-first"));
        auto first = server->waitResponse(415, "INVITE", 1);
        QVERIFY(first);
        server->send(invite("old-second"));
        auto second = server->waitResponse(415, "INVITE", 2);
        QVERIFY(second);
        QCOMPARE(second->callId(), QByteArray("old-second"));
        // Equal to the first request in every compared part, so it counts as its retransmission
        // and must bring back the answer with the same To tag.
        server->send(invite("old-first"));
        auto again = server->waitResponse(415, "INVITE", 3);
        QVERIFY(again);
        QCOMPARE(again->header("To"), first->header("To"));
    }

    // An offer no session could answer is refused before it rings.
    void unusableOfferIsRefusedBeforeRinging_data() {
        QTest::addColumn<QByteArray>("sdp");
        QTest::addColumn<QString>("refusedByMedia");
        QTest::addColumn<int>("status");
        // The rows derive their bad offers from this text by replacing parts of the m= line.
        // Should its port or formats change, replace() would find nothing and the offer would stay
        // usable.
        const QByteArray good = staticSdp(MediaDirection::SendRecv).toUtf8();
        // clang-format off
        QTest::newRow("video only") << QByteArray("v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\ns=-\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\nm=video 4000 RTP/AVP 96\r\n") << QString() << 488;
        QTest::newRow("audio port 0") << QByteArray(good).replace("m=audio 40000", "m=audio 0") << QString() << 488;
        QTest::newRow("not SDP") << QByteArray("hello there\r\n") << QString() << 400;
        QTest::newRow("bad m= line") << QByteArray(good).replace("m=audio 40000 UDP/TLS/RTP/SAVPF 111 101", "m=audio x") << QString() << 400;
        // The SDP is fine by itself. Here the media factory refuses it, with the text given as its
        // reason.
        QTest::newRow("no codec the media speaks") << good << QStringLiteral("no Opus") << 488;
        // clang-format on
    }
    void unusableOfferIsRefusedBeforeRinging() {
        QFETCH(QByteArray, sdp);
        QFETCH(QString, refusedByMedia);
        QFETCH(int, status);
        // An empty text lets the factory take every offer. It is set before the INVITE is sent, as
        // the agent asks the factory before it rings.
        media->refuseOffers = refusedByMedia;
        QVERIFY(startConnected());
        server->send(incomingInvite("badoffer", sdp));
        QVERIFY(server->waitResponse(status, "INVITE"));
        // The caller must not have heard a ring, and neither the listener nor the agent may keep a
        // call object for the refused INVITE.
        QCOMPARE(server->countResponses(180), 0);
        QVERIFY(listener->calls.isEmpty());
        QVERIFY(ua->calls().isEmpty());
        // The call came all the same: the listener hears of it once.
        QCOMPARE(listener->refused.size(), 1);
        QCOMPARE(listener->refused[0].second, status);
    }

    // Real caller ids can be long (RFC 4475's valid 115-character user
    // part, carriers' tel parameters): they ring. Only an abusive one is
    // refused before it rings, the refusal stays small whatever the request
    // held, and the listener hears of the refused call.
    void callerIdsRingUnlessAbusive_data() {
        QTest::addColumn<QByteArray>("from");
        QTest::addColumn<int>("status");
        // The user part is a 23-character word five times over, 115 characters in all.
        const QByteArray longreq =
            "sip:amazinglylongcallernameamazinglylongcallernameamazinglylongcallername"
            "amazinglylongcallernameamazinglylongcallername@example.net";
        // clang-format off
        QTest::newRow("115-character user part") << "\"I have a user name of extremeextremeextremeextremeextreme "
            "proportion\" <" + longreq + ">" << 180;
        QTest::newRow("tel parameters")
            << QByteArray("<sip:+15555550100;npdi;rn=+15555550000;phone-context=+1@127.0.0.1;user=phone>") << 180;
        // The limit is 2048 characters: this row and the display name below sit exactly on it and
        // ring, while the row with 2049 digits is the first to be refused.
        QTest::newRow("2048 digits") << "<sip:" + QByteArray(2048, '7') + "@127.0.0.1>" << 180;
        QTest::newRow("display name of 2048") << "\"" + QByteArray(2048, 'a') + "\" <sip:200@127.0.0.1>" << 180;
        QTest::newRow("2049 digits") << "<sip:" + QByteArray(2049, '7') + "@127.0.0.1>" << 400;
        QTest::newRow("30000 digits") << "<sip:" + QByteArray(30000, '7') + "@127.0.0.1>" << 400;
        QTest::newRow("display name of 30000") << "\"" + QByteArray(30000, 'a') + "\" <sip:200@127.0.0.1>" << 400;
        // clang-format on
    }
    void callerIdsRingUnlessAbusive() {
        QFETCH(QByteArray, from);
        QFETCH(int, status);
        QVERIFY(startConnected());
        QByteArray invite = incomingInvite("longcaller", staticSdp(MediaDirection::SendRecv).toUtf8());
        // Swaps the whole From value but keeps the tag. The searched text has to match what
        // incomingInvite writes, letter for letter, or the row would test the ordinary caller.
        invite.replace("From: \"Caller\" <sip:200@127.0.0.1>;tag=peer1", "From: " + from + ";tag=peer1");
        server->send(invite);
        auto response = server->waitResponse(status, "INVITE");
        QVERIFY(response);
        if (status == 180) {
            QCOMPARE(listener->count(CallStateKind::CallInitiation), 1);
            // The listener's caller id is the unescaped user part only, without display name, host
            // or URI parameters in the host part.
            QCOMPARE(listener->lastCall()->remoteIdentity(), NameAddr::parse(from)->uri.userText());
            QVERIFY(listener->refused.isEmpty());
            return;
        }
        QCOMPARE(response->reasonPhrase(), QByteArray("Caller Id Too Long"));
        // Small enough for any proxy's buffer, and still the caller's answer.
        const auto wire = *std::find_if(server->raw.begin(), server->raw.end(),
                                        [](const QByteArray& m) { return m.contains("Caller Id Too Long"); });
        // The request can carry 30000 digits in its From. An answer that echoed them would be far
        // larger than this bound, so the From in the refusal must be shortened, though the tag
        // checked below survives.
        QVERIFY2(wire.size() < 1024, QByteArray::number(wire.size()).constData());
        QCOMPARE(response->callId(), QByteArray("longcaller"));
        // Branch, Call-ID and From tag are what the caller matches the answer by; they must be
        // intact even though the From is not echoed whole.
        QCOMPARE(response->topViaBranch(), QByteArray("z9hG4bK-longcaller-1"));
        QCOMPARE(headerParam(response->header("From"), "tag"), QByteArray("peer1"));
        QCOMPARE(server->countResponses(180), 0);
        QVERIFY(listener->calls.isEmpty());
        QVERIFY(ua->calls().isEmpty());
        QCOMPARE(listener->refused.size(), 1);
        QCOMPARE(listener->refused[0].second, 400);
        QCOMPARE(listener->refused[0].first.callId(), QByteArray("longcaller"));
        // A retransmission gets the same answer and is no second call.
        server->send(invite);
        QVERIFY(server->waitResponse(400, "INVITE", 2));
        QCOMPARE(listener->refused.size(), 1);
    }

    void refusesInjection_data() {
        // Each row places a character with a meaning of its own in a dial target, a header name or
        // a header value: a line break, a colon in a name, or the question mark that begins
        // headers in a SIP URI.
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("headerName");
        QTest::addColumn<QString>("headerValue");
        // clang-format off
        QTest::newRow("CRLF in target") << "102\r\nX-Evil: 1"
                                        << ""
                                        << "";
        QTest::newRow("LF in target") << "102\nX"
                                      << ""
                                      << "";
        QTest::newRow("CRLF in spy id") << "spychannel"
                                        << "X-spy-unique"
                                        << "42\r\nBYE sip:x SIP/2.0";
        QTest::newRow("bad header name") << "102"
                                         << "X-spy:unique"
                                         << "42";
        QTest::newRow("sip uri with headers") << "sip:102@127.0.0.1?X-Evil=1"
                                              << ""
                                              << "";
        // clang-format on
    }
    void refusesInjection() {
        QFETCH(QString, target);
        QFETCH(QString, headerName);
        QFETCH(QString, headerValue);
        QVERIFY(startConnected());
        CallOptions options = ua->callOptions();
        // Rows without a header name test the target alone, with the agent's usual options.
        if (!headerName.isEmpty()) options.extraHeaders = {{headerName, headerValue}};
        QString error;
        // The refusal is immediate and has a text. The pause after it is there to let an INVITE
        // that was sent after all reach the server.
        QVERIFY(!ua->call(target, options, &error));
        QVERIFY(!error.isEmpty());
        QTest::qWait(50);
        QCOMPARE(server->countRequests("INVITE"), 0);
        QVERIFY(listener->calls.isEmpty());
    }

    void spyCallCarriesItsHeaderAndEscapedTargets() {
        QVERIFY(startConnected());
        CallOptions options = ua->callOptions();
        options.extraHeaders = {{QStringLiteral("X-spy-unique"), QStringLiteral("1700000000.77")}};
        QVERIFY(ua->call(QStringLiteral("spychannel"), options));
        auto invite = server->waitRequest("INVITE");
        QVERIFY(invite);
        // A bare dial target becomes a full URI with the host and port of the agent's own sipUri.
        QCOMPARE(invite->requestUri(), QByteArray("sip:spychannel@127.0.0.1:5071"));
        QCOMPARE(invite->header("X-spy-unique"), QByteArray("1700000000.77"));
        QVERIFY(invite->header("Contact").contains("transport=ws"));
        QCOMPARE(sdpDirection(invite->body()), MediaDirection::SendRecv);
        QCOMPARE(media->configs.last().iceServers, ua->settings().iceServers);
        // A dial target with structure characters stays one user part.
        QVERIFY(ua->call(QStringLiteral("a>b;c"), ua->callOptions()));
        auto second = server->waitRequest("INVITE", 2);
        // The ">" turns into %3E and the ";" into %3B, so neither can close the brackets around
        // the URI or begin a parameter.
        QCOMPARE(second->requestUri(), QByteArray("sip:a%3Eb%3Bc@127.0.0.1:5071"));
    }

    // A 407 is not the end of the call. The agent acknowledges it, sends the INVITE again with
    // credentials and reports nothing to the listener in between.
    void proxyChallengeOnInvite() {
        QVERIFY(startConnected());
        QPointer<Call> call = ua->call(QStringLiteral("102"), ua->callOptions());
        auto invite = server->waitRequest("INVITE");
        server->respond(*invite, 407,
                        {{"Proxy-Authenticate", "Digest realm=\"127.0.0.1\", nonce=\"n1\", qop=\"auth\""}});
        auto ack = server->waitRequest("ACK");
        QVERIFY(ack);
        QCOMPARE(ack->topViaBranch(), invite->topViaBranch());  // ACK of a non-2xx: same transaction
        auto retry = server->waitRequest("INVITE", 2);
        QVERIFY(retry);
        // The uri in the credentials must equal the Request-URI, because the proxy computes its
        // digest over it.
        QVERIFY(retry->header("Proxy-Authorization").contains("uri=\"sip:102@127.0.0.1:5071\""));
        QCOMPARE(retry->callId(), invite->callId());
        // The retry stays in the same call but is a new request, so the Call-ID is kept and the
        // CSeq goes up by one.
        QCOMPARE(retry->cseq(), invite->cseq() + 1);
        QCOMPARE(listener->count(CallStateKind::Failed), 0);
        // A real refusal after the accepted credentials ends the call, with the far end named as
        // its origin and its code as the cause.
        server->respond(*retry, 486);
        QTRY_COMPARE(listener->count(CallStateKind::Failed), 1);
        QCOMPARE(listener->last(CallStateKind::Failed)->causeCode, 486);
        QCOMPARE(listener->last(CallStateKind::Failed)->originator, QStringLiteral("remote"));
    }

    // A peer that did not hear our ACK repeats its 2xx: it gets the same ACK
    // again (the same branch), which it can tell from a new request.
    void retransmitted2xxGetsTheSameAck() {
        QVERIFY(startConnected());
        QPointer<Call> call = ua->call(QStringLiteral("102"), ua->callOptions());
        auto invite = server->waitRequest("INVITE");
        QVERIFY(invite);
        const QByteArray answer = staticSdp(MediaDirection::SendRecv).toUtf8();
        server->respond(*invite, 200, {{"Contact", "<sip:102@127.0.0.1:5060>"}}, answer);
        auto first = server->waitRequest("ACK");
        QVERIFY(first);
        QTRY_COMPARE(listener->count(CallStateKind::Confirmed), 1);
        // The same 200 a second time, as if the first ACK had been lost on the way.
        server->respond(*invite, 200, {{"Contact", "<sip:102@127.0.0.1:5060>"}}, answer);
        auto second = server->waitRequest("ACK", 2);
        QVERIFY(second);
        // Compared as whole messages: the stored ACK is sent again, not a new one with a fresh
        // branch.
        QCOMPARE(second->toBytes(), first->toBytes());
        QVERIFY(second->topViaBranch() != invite->topViaBranch());  // its own transaction, kept
        QCOMPARE(listener->count(CallStateKind::Confirmed), 1);
        // The repeated 2xx must not reach the media a second time, nor confirm the call twice.
        QCOMPARE(media->last()->remoteAnswers.size(), 1);
    }

    void cancelWaitsForProvisional() {
        QVERIFY(startConnected());
        QPointer<Call> call = ua->call(QStringLiteral("102"), ua->callOptions());
        auto invite = server->waitRequest("INVITE");
        // The listener hears of the end at once, before anything goes out; the checks after it
        // show that the signalling follows on its own.
        QVERIFY(call->terminate());
        QCOMPARE(listener->count(CallStateKind::Failed), 1);
        QTest::qWait(50);
        QCOMPARE(server->countRequests("CANCEL"), 0);  // not before a provisional response
        // RFC 3261 allows a CANCEL only after a provisional response. The 180 releases the one
        // that was waiting.
        server->respond(*invite, 180);
        auto cancel = server->waitRequest("CANCEL");
        QVERIFY(cancel);
        // A CANCEL names its INVITE by the same branch and CSeq number; with others the server
        // could not find the transaction to stop.
        QCOMPARE(cancel->topViaBranch(), invite->topViaBranch());
        QCOMPARE(cancel->cseq(), invite->cseq());
        // The 487 closes the INVITE transaction and needs its ACK, but the call was already
        // reported as failed, so the count stays at 1.
        server->respond(*invite, 487);
        QVERIFY(server->waitRequest("ACK"));
        QCOMPARE(listener->count(CallStateKind::Failed), 1);
        QCOMPARE(listener->last(CallStateKind::Failed)->cause, QStringLiteral("Canceled"));
    }

    void answered2xxIsRetransmittedUntilAck() {
        QVERIFY(startConnected());
        // The extra header has to end in "\n" like every line passed in extra; it is read back
        // through the call below.
        server->send(incomingInvite("rtx1", staticSdp(MediaDirection::SendRecv).toUtf8(), 1, {},
                                    "X-Uniqueid: 1700000000.5\n"));
        QTRY_COMPARE(listener->count(CallStateKind::Progress), 1);
        QPointer<Call> call = listener->lastCall();
        QCOMPARE(call->initialRequestHeader("X-Uniqueid"), QByteArray("1700000000.5"));
        QVERIFY(server->waitResponse(100, "INVITE"));
        QVERIFY(server->waitResponse(180, "INVITE"));
        QVERIFY(call->answer(ua->callOptions()));
        QVERIFY(server->waitResponse(200, "INVITE", 3));  // first send plus retransmissions (T1 = 20 ms)
        server->send(inDialog("ACK", "rtx1", call->localTag().toUtf8(), 1));
        QTRY_COMPARE(listener->count(CallStateKind::Confirmed), 1);
        // Counted only after the call is confirmed. The 200 ms that follow are more than twice T2
        // (80 ms), so a repetition that was still running would raise the count.
        const int after = server->countResponses(200);
        QTest::qWait(200);
        QCOMPARE(server->countResponses(200), after);
    }

    // A BYE after an answer our media refused says why (RFC 3326), so the
    // peer can tell it from a hang-up, which carries no Reason.
    void byeGivesTheReasonOfARefusedAnswer_data() {
        QTest::addColumn<bool>("refused");
        QTest::newRow("refused answer") << true;
        QTest::newRow("hang-up") << false;
    }

    void byeGivesTheReasonOfARefusedAnswer() {
        QFETCH(bool, refused);
        QVERIFY(startConnected());
        QPointer<Call> call = ua->call(QStringLiteral("102"), ua->callOptions());
        QVERIFY(call && media->last());
        // The session exists since call(), so the switch is set before the 200 arrives and its SDP
        // is handed to the media.
        media->last()->refuseAnswers = refused;
        auto invite = server->waitRequest("INVITE");
        QVERIFY(invite);
        server->respond(*invite, 200, {{"Contact", "<sip:102@127.0.0.1:5060>"}},
                        staticSdp(MediaDirection::SendRecv).toUtf8());
        // The ACK goes out even when the media refuses the answer: the 2xx has set up the dialog,
        // and only a BYE can end it after that.
        QVERIFY(server->waitRequest("ACK"));
        // With a refused answer the agent has to hang up by itself; in the other row the test does
        // it, to have an ordinary BYE to compare with.
        if (!refused) QVERIFY(call->hangup());
        auto bye = server->waitRequest("BYE", 1, 3000);
        QVERIFY(bye);
        QCOMPARE(bye->header("Reason"),
                 refused ? QByteArray("SIP ;cause=488 ;text=\"Not Acceptable Here\"") : QByteArray());
        QTRY_COMPARE(listener->count(CallStateKind::Ended), 1);
        if (refused) QCOMPARE(listener->last(CallStateKind::Ended)->causeCode, 488);
    }

    // A call ended for its media says why in its BYE (RFC 3326), both ways:
    // media that failed, a far end silent for good, media that was not up
    // within the bound after the answer. Media up in time keeps the call.
    void mediaEndsTheCallWithItsReason_data() {
        QTest::addColumn<bool>("incoming");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("reason");
        // The three texts are compared byte for byte with the Reason header. An empty one in the
        // table means that the BYE carries no such header.
        const QByteArray failed("SIP ;cause=500 ;text=\"Media Failed\"");
        const QByteArray silent("SIP ;cause=408 ;text=\"No Media\"");
        const QByteArray never("SIP ;cause=408 ;text=\"Media Not Connected\"");
        // clang-format off
        QTest::newRow("failed, we called") << false << "failed" << failed;
        QTest::newRow("silent, they called") << true << "silent" << silent;
        QTest::newRow("never up, we called") << false << "never" << never;
        QTest::newRow("never up, they called") << true << "never" << never;
        QTest::newRow("up in time, we called") << false << "late" << QByteArray();
        QTest::newRow("up in time, they called") << true << "late" << QByteArray();
        // clang-format on
    }

    void mediaEndsTheCallWithItsReason() {
        QFETCH(bool, incoming);
        QFETCH(QString, kind);
        QFETCH(QByteArray, reason);
        QVERIFY(startConnected());
        // Tells the factory not to connect new sessions by themselves, so it must be set before
        // the call creates its session.
        media->unconnectedSessions = kind == "never" || kind == "late";
        QElapsedTimer sinceAnswer;
        QPointer<Call> call;
        if (incoming) {
            // Started before the call is offered, a little ahead of the real answer. That can only
            // lengthen the measured time, so the lower bound below stays valid.
            sinceAnswer.start();
            call = answeredCall("mediaend");
        } else {
            call = ua->call(QStringLiteral("102"), ua->callOptions());
            auto invite = server->waitRequest("INVITE");
            QVERIFY(invite);
            sinceAnswer.start();
            server->respond(*invite, 200, {{"Contact", "<sip:102@127.0.0.1:5060>"}},
                            staticSdp(MediaDirection::SendRecv).toUtf8());
            QVERIFY(server->waitRequest("ACK"));
        }
        QVERIFY(call);
        FakeMediaSession* session = media->last();
        QVERIFY(session);
        // The test raises the session's signals itself, in place of a real media engine.
        if (kind == "failed") emit session->failed(QStringLiteral("ICE or DTLS failed"));
        if (kind == "silent") emit session->mediaInactive();
        if (kind == "late") {
            // The media comes up 200 ms after the answer, inside the 400 ms allowed. No BYE may
            // follow for another 800 ms, well past the point at which the bound would have ended
            // the call.
            QTest::qWait(kMediaConnectMs / 2);
            session->connectNow();
            QVERIFY(!server->waitRequest("BYE", 1, kMediaConnectMs * 2));
            // The call is still up, so the test ends it to give the checks below a BYE, this one
            // without a Reason.
            QVERIFY(call->hangup());
        }
        auto bye = server->waitRequest("BYE", 1, kMediaConnectMs * 5);
        QVERIFY(bye);
        QCOMPARE(bye->header("Reason"), reason);
        // The call must not end much before its bound: at least 350 of the 400 ms have to pass,
        // which rules out an agent that gives up at once.
        if (kind == "never")
            QVERIFY2(sinceAnswer.elapsed() >= kMediaConnectMs - 50,
                     qPrintable(QString::number(sinceAnswer.elapsed())));
        QTRY_COMPARE(listener->count(CallStateKind::Ended), 1);
        // A normal hang-up is reported as "Terminated", while all three media causes share "WebRTC
        // Error" and differ only in the Reason that was sent.
        QCOMPARE(listener->last(CallStateKind::Ended)->cause,
                 reason.isEmpty() ? QStringLiteral("Terminated") : QStringLiteral("WebRTC Error"));
    }

    // Early media may stay silent while the far end rings: its silence
    // cancels nothing, and the watch for a silent far end starts with the
    // answer.
    void noMediaWatchStartsWithTheAnswer() {
        QVERIFY(startConnected());
        QPointer<Call> call = ua->call(QStringLiteral("102"), ua->callOptions());
        auto invite = server->waitRequest("INVITE");
        QVERIFY(invite && media->last());
        FakeMediaSession* session = media->last();
        // The 183 carries SDP, so the media gets its remote answer while the call is still
        // ringing.
        server->respond(*invite, 183, {{"Contact", "<sip:102@127.0.0.1:5060>"}},
                        staticSdp(MediaDirection::SendRecv).toUtf8());
        QTRY_COMPARE(session->remoteAnswers.size(), 1);
        QTRY_COMPARE(listener->count(CallStateKind::Progress), 1);
        QCOMPARE(session->inactivityWatches, 0);
        // Raised by hand during the ringing. Neither a CANCEL nor a failed call may follow in the
        // 200 ms after it.
        emit session->mediaInactive();
        QTest::qWait(200);
        QCOMPARE(server->countRequests("CANCEL"), 0);
        QCOMPARE(listener->count(CallStateKind::Failed), 0);
        server->respond(*invite, 200, {{"Contact", "<sip:102@127.0.0.1:5060>"}},
                        staticSdp(MediaDirection::SendRecv).toUtf8());
        QVERIFY(server->waitRequest("ACK"));
        QTRY_COMPARE(listener->count(CallStateKind::Confirmed), 1);
        // The watch was not running before the answer and has been started exactly once by it.
        QCOMPARE(session->inactivityWatches, 1);
        QVERIFY(call->hangup());
    }

    void missingAckEndsTheCall() {
        QVERIFY(startConnected());
        server->send(incomingInvite("noack", staticSdp(MediaDirection::SendRecv).toUtf8()));
        QTRY_COMPARE(listener->count(CallStateKind::Progress), 1);
        listener->lastCall()->answer(ua->callOptions());
        // The caller never sends an ACK. The agent stops repeating its 200 after a while and ends
        // the dialog with a BYE, which the shortened timers bring well within the 3 s.
        QVERIFY(server->waitRequest("BYE", 1, 3000));
        QTRY_COMPARE(listener->count(CallStateKind::Ended), 1);
        QCOMPARE(listener->last(CallStateKind::Ended)->cause, QStringLiteral("No ACK"));
    }

    // A proxy may pass the caller's BYE before its ACK: the call is still
    // confirmed before it ends, and our 2xx is no longer sent.
    void byeOvertakingTheAckConfirmsFirst() {
        QVERIFY(startConnected());
        server->send(incomingInvite("early-bye", staticSdp(MediaDirection::SendRecv).toUtf8()));
        QTRY_COMPARE(listener->count(CallStateKind::Progress), 1);
        QPointer<Call> call = listener->lastCall();
        QVERIFY(call->answer(ua->callOptions()));
        QVERIFY(server->waitResponse(200, "INVITE"));
        const QByteArray tag = call->localTag().toUtf8();
        // CSeq 2 is above that of the INVITE, so the BYE is in order although the ACK for CSeq 1
        // has not arrived.
        server->send(inDialog("BYE", "early-bye", tag, 2));
        QVERIFY(server->waitResponse(200, "BYE"));
        QTRY_COMPARE(listener->count(CallStateKind::Ended), 1);
        // The full sequence is compared, in order: without the Confirmed step a user of the
        // listener would see an accepted call end that had never begun.
        QCOMPARE(
            listener->callStates(),
            (QList<CallStateKind>{CallStateKind::CallInitiation, CallStateKind::Progress,
                                  CallStateKind::Accepted, CallStateKind::Confirmed, CallStateKind::Ended}));
        QCOMPARE(listener->last(CallStateKind::Ended)->originator, QStringLiteral("remote"));
        server->send(inDialog("ACK", "early-bye", tag, 1));  // the late ACK changes nothing
        // All 200 answers are counted, to the INVITE as well as to the BYE, so a repetition of
        // either would show.
        const int answers = server->countResponses(200);
        QTest::qWait(200);  // several T1 intervals: no 2xx retransmission, no BYE of ours
        QCOMPARE(server->countResponses(200), answers);
        // A time limit of 1 ms is enough, since the wait above has already given an unwanted BYE
        // its chance.
        QVERIFY(!server->waitRequest("BYE", 1, 1));
        QCOMPARE(listener->callStates().size(), 5);
    }

    void remoteHoldAndResume() {
        QVERIFY(startConnected());
        QPointer<Call> call = answeredCall("hold1");
        QVERIFY(call);
        const QByteArray tag = call->localTag().toUtf8();
        // A re-INVITE: the same Call-ID, the agent's tag and CSeq 2. The peer offers sendonly,
        // which puts the agent on hold and has to be answered with recvonly.
        server->send(incomingInvite("hold1", staticSdp(MediaDirection::SendOnly).toUtf8(), 2, tag));
        // Waits for the 200 to CSeq 2 by number, because the answer to the first INVITE is a 200
        // as well and is already recorded.
        auto ok = server->waitResponseTo(200, "INVITE", 2);
        QVERIFY(ok);
        QCOMPARE(sdpDirection(ok->body()), MediaDirection::RecvOnly);
        QTRY_COMPARE(listener->count(CallStateKind::Hold), 1);
        QCOMPARE(listener->last(CallStateKind::Hold)->originator, QStringLiteral("remote"));
        server->send(inDialog("ACK", "hold1", tag, 2));
        // Our own hold while the peer holds: inactive.
        QVERIFY(call->hold());
        auto reinvite = server->waitRequest("INVITE");
        QVERIFY(reinvite);
        // The peer does not listen and the agent does not send, so no direction is left over.
        QCOMPARE(sdpDirection(reinvite->body()), MediaDirection::Inactive);
        // The Route comes from the Record-Route of the first INVITE and the Request-URI from its
        // Contact, as RFC 3261 asks of the called side.
        QCOMPARE(reinvite->headerValues("Route"), QList<QByteArray>{"<sip:127.0.0.1:5071;transport=ws;lr>"});
        QCOMPARE(reinvite->requestUri(), QByteArray("sip:200@127.0.0.1:5060"));
        server->respond(*reinvite, 200, {}, staticSdp(MediaDirection::Inactive).toUtf8());
        QTRY_COMPARE(listener->count(CallStateKind::Hold), 2);
        QVERIFY(server->waitRequest("ACK"));
        // Each side counts its own CSeq, so the peer goes on with 3 whatever number the agent's
        // re-INVITE had.
        server->send(incomingInvite("hold1", staticSdp(MediaDirection::SendRecv).toUtf8(), 3, tag));
        auto resumed = server->waitResponseTo(200, "INVITE", 3);
        QVERIFY(resumed);
        // The two holds are independent: the peer's ends here, so the agent may send again in
        // principle, but its own remains and the answer is sendonly, not sendrecv.
        QCOMPARE(sdpDirection(resumed->body()), MediaDirection::SendOnly);  // we still hold
        QTRY_COMPARE(listener->count(CallStateKind::Unhold), 1);
    }

    // The offer already answered, sent again (a session refresh), gets the
    // same answer at once without the media engine; a changed one is
    // answered by it.
    void unchangedReofferGetsTheSameAnswer() {
        QVERIFY(startConnected());
        QPointer<Call> call = answeredCall("refresh1");
        QVERIFY(call);
        FakeMediaSession* session = media->last();
        const QByteArray tag = call->localTag().toUtf8();
        // The body of the first 200, kept to compare the answer to the repeated offer with it byte
        // for byte.
        const QByteArray first = server->waitResponseTo(200, "INVITE", 1)->body();
        server->send(incomingInvite("refresh1", staticSdp(MediaDirection::SendRecv).toUtf8(), 2, tag));
        auto again = server->waitResponseTo(200, "INVITE", 2);
        QVERIFY(again);
        QCOMPARE(again->body(), first);
        // One answer was made for the call itself; the count still being 1 shows that the media
        // was not asked again.
        QCOMPARE(session->answers.size(), 1);
        server->send(inDialog("ACK", "refresh1", tag, 2));
        server->send(incomingInvite("refresh1", staticSdp(MediaDirection::SendOnly).toUtf8(), 3, tag));
        auto held = server->waitResponseTo(200, "INVITE", 3);
        QVERIFY(held);
        // The direction changed from sendrecv to sendonly, so the stored answer no longer fits and
        // the media makes a second one.
        QCOMPARE(session->answers.size(), 2);
        QCOMPARE(sdpDirection(held->body()), MediaDirection::RecvOnly);
        QTRY_COMPARE(listener->count(CallStateKind::Hold), 1);
    }

    void glareRetriesAfterPause() {
        QVERIFY(startConnected());
        QPointer<Call> call = answeredCall("glare1");
        QVERIFY(call);
        QVERIFY(call->hold());
        auto first = server->waitRequest("INVITE");
        // 491 means that both sides sent an offer at the same time. The hold is not given up:
        // after the pause it goes out again as a new request with a higher CSeq and the same
        // direction.
        server->respond(*first, 491);
        auto second = server->waitRequest("INVITE", 2);
        QVERIFY(second);
        QVERIFY(second->cseq() > first->cseq());
        QCOMPARE(sdpDirection(second->body()), MediaDirection::SendOnly);
        server->respond(*second, 200, {}, staticSdp(MediaDirection::RecvOnly).toUtf8());
        QTRY_COMPARE(listener->count(CallStateKind::Hold), 1);
        QCOMPARE(listener->last(CallStateKind::Hold)->originator, QStringLiteral("local"));
    }

    // Our hold silences the microphone at once, whatever the peer answers
    // (here a sendrecv answer to our sendonly offer); the resume lets it
    // through only once the peer took it; a refused hold gives it back.
    void ourHoldSilencesTheMicrophoneUntilResumed() {
        QVERIFY(startConnected());
        QPointer<Call> call = answeredCall("hold1");
        QVERIFY(call);
        FakeMediaSession* session = media->last();
        QVERIFY(!session->held);
        QVERIFY(call->hold());
        // Checked right after hold() returns, before the server has answered or even been asked
        // for the request.
        QVERIFY(session->held);
        auto holdOffer = server->waitRequest("INVITE");
        QVERIFY(holdOffer);
        // The answer says sendrecv although sendonly was offered. What the peer writes must not
        // open the microphone again.
        server->respond(*holdOffer, 200, {}, staticSdp(MediaDirection::SendRecv).toUtf8());
        QTRY_COMPARE(listener->count(CallStateKind::Hold), 1);
        QVERIFY(session->held);

        QVERIFY(call->unhold());
        // Asking for the resume is not enough. The microphone stays shut until the peer's 200 is
        // in, so nothing is sent that the peer does not expect yet.
        QVERIFY(session->held);
        auto resume = server->waitRequest("INVITE", 2);
        QVERIFY(resume);
        server->respond(*resume, 200, {}, staticSdp(MediaDirection::SendRecv).toUtf8());
        QTRY_COMPARE(listener->count(CallStateKind::Unhold), 1);
        QVERIFY(!session->held);

        QVERIFY(call->hold());
        QVERIFY(session->held);
        auto refused = server->waitRequest("INVITE", 3);
        QVERIFY(refused);
        // The peer refuses the hold, so the agent goes back to where it was: no local hold, and
        // the microphone open again.
        server->respond(*refused, 488);
        QTRY_VERIFY(!call->isOnLocalHold());
        QVERIFY(!session->held);
    }

    // A resume asked for while the media engine still takes in the hold's
    // answer (the call already reports the hold) is sent once the answer
    // is in, not lost to "a negotiation is already running".
    void resumeWaitsForTheHoldAnswer() {
        QVERIFY(startConnected());
        QPointer<Call> call = answeredCall("settle1");
        QVERIFY(call);
        FakeMediaSession* session = media->last();
        // Makes the fake session keep an answer pending until releaseAnswers(), which stretches
        // the short moment under test for as long as needed.
        session->holdAnswers = true;
        QVERIFY(call->hold());
        auto holdOffer = server->waitRequest("INVITE");
        QVERIFY(holdOffer);
        server->respond(*holdOffer, 200, {}, staticSdp(MediaDirection::RecvOnly).toUtf8());
        // The hold is reported as soon as the 200 is there, while the media is still busy with it;
        // a user can therefore ask for the resume during this gap.
        QTRY_COMPARE(listener->count(CallStateKind::Hold), 1);
        QTRY_VERIFY(session->takingAnswer);

        // The call accepts the request although it cannot send it yet, so the caller need not try
        // again.
        QVERIFY(call->unhold());
        QVERIFY(!server->waitRequest("INVITE", 2, 200));  // not while the answer is taken in
        // Switched off before the release, so that the answer to the resume is not held up as
        // well.
        session->holdAnswers = false;
        session->releaseAnswers();
        auto resume = server->waitRequest("INVITE", 2);
        QVERIFY(resume);
        QCOMPARE(sdpDirection(resume->body()), MediaDirection::SendRecv);
        server->respond(*resume, 200, {}, staticSdp(MediaDirection::SendRecv).toUtf8());
        QTRY_COMPARE(listener->count(CallStateKind::Unhold), 1);
        QVERIFY(!call->isOnLocalHold());
        QVERIFY(!session->held);
    }

    void byeFromPeerAndOutOfOrderCSeq() {
        QVERIFY(startConnected());
        QPointer<Call> call = answeredCall("bye1");
        QVERIFY(call);
        const QByteArray tag = call->localTag().toUtf8();
        // CSeq 1 was used by the INVITE. A request that is not above it is out of order, gets a
        // 500 and leaves the call standing.
        server->send(inDialog("BYE", "bye1", tag, 1));  // not above the INVITE's CSeq
        QVERIFY(server->waitResponse(500, "BYE"));
        // A gap is allowed: 5 after 1 is fine, as only the order counts.
        server->send(inDialog("BYE", "bye1", tag, 5));
        QVERIFY(server->waitResponse(200, "BYE"));
        QTRY_COMPARE(listener->count(CallStateKind::Ended), 1);
        QCOMPARE(listener->last(CallStateKind::Ended)->originator, QStringLiteral("remote"));
        // The dialog is gone by now, so even a BYE with a proper CSeq belongs to no call and gets
        // 481.
        server->send(inDialog("BYE", "bye1", tag, 6));
        QVERIFY(server->waitResponse(481, "BYE"));
    }

    void referWithReplacesAndNotify() {
        QVERIFY(startConnected());
        QPointer<Call> call = answeredCall("ref1");
        QVERIFY(call);
        const QByteArray tag = call->localTag().toUtf8();
        ReferOptions options;
        options.replaces =
            CallTagReplaces{QStringLiteral("abc@host"), QStringLiteral("ourtag"), QStringLiteral("theirtag")};
        QVERIFY(call->refer(QStringLiteral("103"), options));
        auto refer = server->waitRequest("REFER");
        QVERIFY(refer);
        // The Replaces value sits inside a URI and so is escaped: "@" as %40, ";" as %3B, "=" as
        // %3D. Of the two tags, "ourtag" becomes the from-tag and "theirtag" the to-tag.
        QCOMPARE(refer->header("Refer-To"),
                 QByteArray(
                     "<sip:103@127.0.0.1:5071?Replaces=abc%40host%3Bto-tag%3Dtheirtag%3Bfrom-tag%3Dourtag>"));
        // The service's SIP domain names the referrer when the engine gives none.
        QCOMPARE(refer->header("Referred-By"), QByteArray("<sip:200@pbx.example>"));
        server->respond(*refer, 202);
        QTRY_COMPARE(listener->refers.size(), 1);
        QCOMPARE(listener->refers[0].statusCode, 202);
        // The body is no status line, so the NOTIFY is refused with 400 and reported to nobody;
        // the size of 3 further down counts the 202 and the two valid NOTIFYs only.
        server->send(
            inDialog("NOTIFY", "ref1", tag, 2, "Event: refer\nContent-Type: message/sipfrag\n", "garbage"));
        QVERIFY(server->waitResponse(400, "NOTIFY"));
        server->send(inDialog("NOTIFY", "ref1", tag, 3, "Event: refer\nContent-Type: message/sipfrag\n",
                              "SIP/2.0 100 Trying\r\n"));
        QVERIFY(server->waitResponse(200, "NOTIFY"));
        // The sipfrag with 200 is the final word on the transfer and gives Accepted, where the 100
        // before it gave Progress.
        server->send(inDialog("NOTIFY", "ref1", tag, 4,
                              "Event: refer\nSubscription-State: terminated\nContent-Type: message/sipfrag\n",
                              "SIP/2.0 200 OK\r\n"));
        QTRY_COMPARE(listener->refers.size(), 3);
        QCOMPARE(listener->refers[1].state, ReferStateKind::Progress);
        QCOMPARE(listener->refers[2].state, ReferStateKind::Accepted);
        // An attended transfer leaves the hang-up to the engine.
        QTest::qWait(50);
        QCOMPARE(server->countRequests("BYE"), 0);
        QVERIFY(call->isEstablished());
    }

    void referredByIsTheCallersUserEscapedAgain_data() {
        // The user part is unescaped when it is read and escaped anew when it is written, so the
        // result does not depend on how the caller chose to write it.
        QTest::addColumn<QByteArray>("fromUser");  // as the caller wrote it
        QTest::addColumn<QByteArray>("referredBy");
        // clang-format off
        QTest::newRow("escaped brackets and semicolon") << QByteArray("a%3Cb%3E%3Bc") << QByteArray("<sip:a%3Cb%3E%3Bc@pbx.example>");
        // %32%30%31 are the digits 2, 0 and 1, which need no escape, so they come out plain.
        QTest::newRow("needless escapes") << QByteArray("%32%30%31") << QByteArray("<sip:201@pbx.example>");
        // The CR, LF and colon are data of the user part. They must be escaped again on the way
        // out, or the Referred-By line would break into two headers.
        QTest::newRow("escaped header break") << QByteArray("1%0D%0AX%3Ay") << QByteArray("<sip:1%0D%0AX%3Ay@pbx.example>");
        // clang-format on
    }
    void referredByIsTheCallersUserEscapedAgain() {
        QFETCH(QByteArray, fromUser);
        QFETCH(QByteArray, referredBy);
        QVERIFY(startConnected());
        QByteArray invite = incomingInvite("refby", staticSdp(MediaDirection::SendRecv).toUtf8());
        // Only the From value is followed by this tag, so the Contact with the same URI keeps its
        // address.
        invite.replace("<sip:200@127.0.0.1>;tag=peer1", "<sip:" + fromUser + "@127.0.0.1>;tag=peer1");
        server->send(invite);
        QTRY_COMPARE(listener->count(CallStateKind::Progress), 1);
        QPointer<Call> call = listener->lastCall();
        call->answer(ua->callOptions());
        QVERIFY(server->waitResponse(200, "INVITE"));
        server->send(inDialog("ACK", "refby", call->localTag().toUtf8(), 1));
        QTRY_COMPARE(listener->count(CallStateKind::Confirmed), 1);
        ReferOptions options;
        options.replaces =
            CallTagReplaces{QStringLiteral("abc@host"), QStringLiteral("t1"), QStringLiteral("t2")};
        QVERIFY(call->refer(QStringLiteral("103"), options));
        auto refer = server->waitRequest("REFER");
        QVERIFY(refer);
        QCOMPARE(refer->header("Referred-By"), referredBy);
    }

    void referRefusesUnsafeParts() {
        QVERIFY(startConnected());
        QPointer<Call> call = answeredCall("ref2");
        QVERIFY(call);
        ReferOptions bad;
        // Line breaks are tried in the three parts a caller can set: the Replaces parts, an extra
        // header and the target. Each must be refused before a request is built.
        bad.replaces = CallTagReplaces{QStringLiteral("a\r\nb"), QStringLiteral("x"), QStringLiteral("y")};
        QVERIFY(!call->refer(QStringLiteral("103"), bad));
        ReferOptions badHeader;
        badHeader.extraHeaders = {{QStringLiteral("Referred-By"), QStringLiteral("<sip:x>\r\nX: 1")}};
        QVERIFY(!call->refer(QStringLiteral("103"), badHeader));
        QVERIFY(!call->refer(QStringLiteral("10\n3")));
        QTest::qWait(50);
        QCOMPARE(server->countRequests("REFER"), 0);
    }

    // The connection goes silent without a reset (a NAT that forgot it, a
    // changed network), on the agent's own timers ten times faster. Idle,
    // the loss is found within 15 s (1.5 s here); a hang-up into the silent
    // connection does not put the check off: its deadline runs from the BYE,
    // the loss is found within 10 s (1 s here), and the BYE goes out again
    // on the next connection, long after its transaction's time.
    void silentLossIsFoundSoon_data() {
        QTest::addColumn<bool>("hangUp");
        QTest::addColumn<int>("foundWithinMs");
        // clang-format off
        QTest::newRow("idle") << false << 1500;
        QTest::newRow("hung up into the silence") << true << 1000;
        // clang-format on
    }
    void silentLossIsFoundSoon() {
        QFETCH(bool, hangUp);
        QFETCH(int, foundWithinMs);
        // The proxy stands between agent and server and can stop passing data while both sockets
        // stay open, which no drop on the server's side can imitate.
        softdesk::test::BlackHoleProxy proxy(server->port());
        QVERIFY(proxy.listen());
        UaSettings s = settings();
        // Replaces the baseline timers altogether, since the point is how soon the default values
        // find the loss.
        s.timers = defaultTimersFaster(10);
        s.webSocketUrl = QStringLiteral("ws://127.0.0.1:%1").arg(proxy.port());
        QVERIFY(ua->start(s));
        QTRY_VERIFY(server->connected() && ua->isConnected());
        QPointer<Call> call = answeredCall("silent1");
        QVERIFY(call);
        // Silent from just after the server's answer to a ping: the worst
        // moment for a check that runs on pings.
        proxy.silenceAfterNextFromServer();
        // The silence begins once the next data from the server has passed, so the test first has
        // to wait for a ping interval.
        QTRY_VERIFY_WITH_TIMEOUT(proxy.silenced(), 5000);
        if (hangUp) QVERIFY(call->hangup());
        QTRY_VERIFY_WITH_TIMEOUT(listener->count(TransportStateKind::Disconnected) == 1, 10000);
        const qint64 foundAfter = proxy.silentFor();
        qInfo("silent loss found %lld ms after the silence began", foundAfter);
        QCOMPARE(listener->transports.last().reason, QStringLiteral("keep-alive timeout"));
        // Timers fire late under load, never early: a margin, not a retry.
        QVERIFY2(foundAfter <= foundWithinMs + 400, qPrintable(QString::number(foundAfter)));
        // The agent reaches the server again through the same proxy; the connection that went
        // silent is given up.
        QTRY_COMPARE_WITH_TIMEOUT(server->connections, 2, 5000);
        if (!hangUp) return;
        // The BYE sent at the hang-up vanished in the proxy, so the first one the server gets is
        // the one repeated on the new connection.
        auto bye = server->waitRequest("BYE", 1, 5000);
        QVERIFY2(bye, "the BYE never reached the far end");
        QCOMPARE(bye->callId(), QByteArray("silent1"));
    }

    // Told that the way to the server may be open again (the network came
    // back, the service answered), an agent waiting out a long back-off
    // tries at once.
    void reconnectsAtOnceWhenTold() {
        const quint16 port = server->port();
        server->close();
        UaSettings s = settings();
        s.webSocketUrl = QStringLiteral("ws://127.0.0.1:%1").arg(port);
        // Both bounds are 20 s, so within this test no attempt comes from the timer, and a
        // connection can only be the work of reconnectNow().
        s.timers.reconnectMinMs = 20000;
        s.timers.reconnectMaxMs = 20000;
        QVERIFY(ua->start(s));
        // The first attempt has to have failed before the server listens again; otherwise it might
        // still succeed and prove nothing.
        QTRY_COMPARE(listener->count(TransportStateKind::Disconnected), 1);
        QVERIFY(server->listen(port));
        QElapsedTimer told;
        told.start();
        ua->reconnectNow();
        QTRY_VERIFY_WITH_TIMEOUT(ua->isConnected(), 5000);
        QVERIFY2(told.elapsed() < 2000, qPrintable(QString::number(told.elapsed())));
        ua->reconnectNow();  // connected: only checks the connection
        QTest::qWait(100);
        QVERIFY(ua->isConnected());
        // A second hint on a working connection must not replace it: the server has seen one
        // connection and no more.
        QCOMPARE(server->connections, 1);
    }

    // A server that takes the connection and never completes the handshake
    // (no upgrade answer, no TLS answer) costs one bounded attempt.
    void stalledHandshakeFailsTheAttempt_data() {
        QTest::addColumn<QString>("scheme");
        // clang-format off
        QTest::newRow("no upgrade answer") << "ws";
        QTest::newRow("no TLS answer") << "wss";
        // clang-format on
    }
    void stalledHandshakeFailsTheAttempt() {
        QFETCH(QString, scheme);
        QTcpServer stalling;
        int accepted = 0;
        QObject::connect(&stalling, &QTcpServer::newConnection, &stalling, [&] {
            while (QTcpSocket* socket = stalling.nextPendingConnection()) {
                ++accepted;
                // Reads and throws away what the client sends and never answers, so the connection
                // stays open and only the agent's own time limit can end the attempt.
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] { socket->readAll(); });
            }
        });
        QVERIFY(stalling.listen(QHostAddress::LocalHost));
        UaSettings s = settings();
        s.webSocketUrl = scheme + QStringLiteral("://127.0.0.1:%1").arg(stalling.serverPort());
        s.timers.handshakeTimeoutMs = 300;
        QVERIFY(ua->start(s));
        QTRY_VERIFY_WITH_TIMEOUT(listener->count(TransportStateKind::Disconnected) >= 1, 5000);
        QCOMPARE(listener->transports.last().reason, QStringLiteral("handshake timeout"));
        // A failed attempt like any other: the next one follows the back-off.
        QTRY_VERIFY_WITH_TIMEOUT(accepted >= 2, 5000);
        QVERIFY(!ua->isConnected());
    }

    void lostConnectionFailsUnansweredCallsOnly() {
        QVERIFY(startConnected());
        QPointer<Call> talking = answeredCall("lost1");
        QVERIFY(talking);
        server->send(incomingInvite("lost2", staticSdp(MediaDirection::SendRecv).toUtf8()));
        // Two, because the answered call went through Progress as well.
        QTRY_COMPARE(listener->count(CallStateKind::Progress), 2);
        QPointer<Call> ringing = listener->lastCall();
        server->dropClient();
        QTRY_COMPARE(listener->count(CallStateKind::Failed), 1);
        // The failure must concern the ringing call: without a connection it can no longer be
        // answered, whereas the confirmed dialog can be taken up again later.
        QCOMPARE(listener->calls.last().call, ringing);
        QCOMPARE(listener->last(CallStateKind::Failed)->cause, QStringLiteral("Connection Error"));
        QVERIFY(talking->isEstablished());  // media may still flow; the dialog is kept
    }

    // A hang-up while the connection is lost, or a BYE the lost connection
    // left unanswered: the BYE waits and goes out on the next connection, in
    // the dialog as it was, with a fresh Via, however long the outage (a
    // BYE given up on leaves the far end on a silent line).
    void byeWaitsForTheNextConnection_data() {
        QTest::addColumn<bool>("hangUpFirst");
        QTest::addColumn<int>("outageMs");
        // clang-format off
        QTest::newRow("lost, hung up, back soon") << false << 0;
        QTest::newRow("lost, hung up, back after its transaction's time") << false << 2500;
        QTest::newRow("hung up, lost unanswered, back soon") << true << 0;
        QTest::newRow("hung up, lost unanswered, back after its transaction's time") << true << 2500;
        // clang-format on
    }
    void byeWaitsForTheNextConnection() {
        QFETCH(bool, hangUpFirst);
        QFETCH(int, outageMs);
        UaSettings s = settings();
        // Longer than the baseline, yet shorter than the 2500 ms outage, so two rows come back in
        // time and two long after the BYE's transaction would have run out.
        s.timers.transactionTimeoutMs = 2000;
        QVERIFY(ua->start(s));
        QTRY_VERIFY(server->connected() && ua->isConnected());
        QPointer<Call> call = answeredCall("held1");
        QVERIFY(call);
        if (hangUpFirst) {
            QVERIFY(call->hangup());
            QVERIFY(server->waitRequest("BYE"));  // never answered
        }
        const quint16 port = server->port();
        // The listening socket is closed before the client is dropped, or the agent could be back
        // within its 50 ms.
        server->close();
        server->dropClient();
        QTRY_VERIFY(!ua->isConnected());
        if (!hangUpFirst) QVERIFY(call->hangup());
        // For the user the call is over at once in every row, although the far end has not been
        // told yet.
        QTRY_COMPARE(listener->count(CallStateKind::Ended), 1);
        // One BYE is kept whether it was never sent or was sent without an answer. The second
        // check after the outage shows that waiting does not discard it.
        QCOMPARE(ua->heldRequests(), 1);
        QTest::qWait(outageMs);
        QCOMPARE(ua->heldRequests(), 1);
        const int byesBefore = server->countRequests("BYE");
        QVERIFY(server->listen(port));
        QTRY_COMPARE_WITH_TIMEOUT(server->connections, 2, 5000);
        QTRY_VERIFY(ua->isConnected());
        // In two rows the server has already seen a BYE before the outage, so the one expected now
        // is counted from there.
        auto bye = server->waitRequest("BYE", byesBefore + 1);
        QVERIFY(bye);
        QCOMPARE(bye->callId(), QByteArray("held1"));
        QCOMPARE(bye->requestUri(), QByteArray("sip:200@127.0.0.1:5060"));
        QCOMPARE(bye->headerValues("Route"), QList<QByteArray>{"<sip:127.0.0.1:5071;transport=ws;lr>"});
        // The peer was the caller, so its tag stands in the From of its INVITE and in the To of
        // the agent's BYE.
        QCOMPARE(headerParam(bye->header("To"), "tag"), QByteArray("peer1"));
        QVERIFY(bye->header("Via").startsWith("SIP/2.0/WS "));
        QVERIFY(bye->header("Via").contains(".invalid;branch=z9hG4bK"));
        if (hangUpFirst) {
            const SipMessage first = *server->waitRequest("BYE");
            // An unchanged CSeq lets the far end recognise the BYE if the first one did arrive,
            // while the new branch makes it a transaction of the new connection.
            QCOMPARE(bye->cseq(), first.cseq());  // the same request, in a new transaction
            QVERIFY(bye->topViaBranch() != first.topViaBranch());
        }
        QCOMPARE(ua->heldRequests(), 0);
        server->respond(*bye, 200);
        // Exactly one BYE went out on the new connection, and nothing is held any more.
        QCOMPARE(server->countRequests("BYE"), byesBefore + 1);
    }

    // After a reconnect each confirmed dialog with a far end that the server
    // reaches by its connection tells it the new address: an UPDATE where
    // the far end allows one, else a re-INVITE;
    // its answer's Contact becomes the dialog's target. A refresh that does
    // not get through is tried again.
    void reconnectRefreshesTheDialogTarget_data() {
        QTest::addColumn<bool>("peerAllowsUpdate");
        // clang-format off
        QTest::newRow("UPDATE") << true;
        QTest::newRow("re-INVITE") << false;
        // clang-format on
    }
    void reconnectRefreshesTheDialogTarget() {
        QFETCH(bool, peerAllowsUpdate);
        UaSettings s = settings();
        s.timers.targetRefreshRetryMs = 50;
        QVERIFY(ua->start(s));
        QTRY_VERIFY(server->connected() && ua->isConnected());
        // The Allow line decides between the two methods. The alias parameter in the Contact marks
        // a far end that the server reaches by its connection, the kind whose address can change
        // with a reconnect.
        server->send(incomingInvite("refresh1", staticSdp(MediaDirection::SendRecv).toUtf8(), 1, {},
                                    peerAllowsUpdate ? "Allow: INVITE, ACK, BYE, UPDATE\n" : "",
                                    "<sip:200@127.0.0.1:5071;alias=127.0.0.1~40000~6;transport=ws>"));
        QTRY_COMPARE(listener->count(CallStateKind::Progress), 1);
        QPointer<Call> call = listener->lastCall();
        call->answer(ua->callOptions());
        QVERIFY(server->waitResponse(200, "INVITE"));
        server->send(inDialog("ACK", "refresh1", call->localTag().toUtf8(), 1));
        QTRY_VERIFY(call->isEstablished());
        const QByteArray method = peerAllowsUpdate ? "UPDATE" : "INVITE";
        // In the re-INVITE row the method is INVITE, so the requests so far are counted first and
        // the refresh is expected as the next one.
        const int before = server->countRequests(method);
        server->dropClient();
        QTRY_COMPARE_WITH_TIMEOUT(server->connections, 2, 5000);
        auto refresh = server->waitRequest(method, before + 1);
        QVERIFY(refresh);
        QCOMPARE(refresh->callId(), QByteArray("refresh1"));
        QVERIFY(refresh->header("Contact").contains("sip:101@127.0.0.1:5071;transport=ws"));
        // Not through yet (the far end is not back): tried again.
        server->respond(*refresh, 500);
        // The 500 does not end the call: after targetRefreshRetryMs, 50 ms here, the refresh is
        // sent again.
        auto again = server->waitRequest(method, before + 2);
        QVERIFY(again);
        // The new Contact has another port and alias. Only the re-INVITE is answered with SDP.
        server->respond(*again, 200, {{"Contact", "<sip:200@127.0.0.1:5070;alias=new>"}},
                        peerAllowsUpdate ? QByteArray() : staticSdp(MediaDirection::SendRecv).toUtf8());
        QTRY_COMPARE(call->remoteTarget(), QByteArray("sip:200@127.0.0.1:5070;alias=new"));
        QVERIFY(call->isEstablished());
        // The refresh repeats the state the call had, so the listener must not hear of a hold or a
        // resume.
        QCOMPARE(listener->count(CallStateKind::Hold) + listener->count(CallStateKind::Unhold), 0);
        QVERIFY(call->hangup());
        auto bye = server->waitRequest("BYE");
        QVERIFY(bye);
        // The proof that the new target is used and not merely stored: the BYE goes to port 5070.
        QCOMPARE(bye->requestUri(), QByteArray("sip:200@127.0.0.1:5070;alias=new"));
    }

    void stopEndsCalls() {
        QVERIFY(startConnected());
        QPointer<Call> call = answeredCall("stop1");
        QVERIFY(call);
        ua->stop();
        // The BYE is left unanswered on purpose; the close then follows after the 300 ms of
        // stopGraceMs.
        QVERIFY(server->waitRequest("BYE"));
        QTRY_COMPARE(listener->count(CallStateKind::Ended), 1);
        // An unanswered BYE holds the close up for the grace only.
        QTRY_COMPARE(listener->transports.last().reason, kCloseByLocal);
        // A stopped agent refuses new calls.
        QVERIFY(!ua->call(QStringLiteral("102"), ua->callOptions()));
    }

    // The binding goes before the calls end: a caller told of the end may
    // call again at once, and the server must find nobody then.
    void stopUnregistersBeforeEndingCalls() {
        QVERIFY(startConnected(true));
        auto reg = server->waitRequest("REGISTER");
        server->respond(*reg, 200, {{"Contact", reg->header("Contact")}});
        QTRY_VERIFY(ua->isRegistered());
        QPointer<Call> talking = answeredCall("order1");
        QVERIFY(talking);
        server->send(incomingInvite("order2", staticSdp(MediaDirection::SendRecv).toUtf8()));
        QTRY_COMPARE(listener->count(CallStateKind::Progress), 2);
        // Marks where the log stands before the stop, so the loop below looks only at what came
        // after it.
        const qsizetype before = server->received.size();
        ua->stop();
        auto unreg = server->waitRequest("REGISTER", 2);
        QVERIFY(unreg);
        QCOMPARE(unreg->header("Expires"), QByteArray("0"));
        // Nothing of the calls' ends while the un-REGISTER is unanswered (a
        // 2xx or a provisional answer sent again on a loaded machine may
        // come meanwhile: no end of a call).
        QTest::qWait(100);
        for (qsizetype i = before; i < server->received.size(); ++i) {
            const SipMessage& m = server->received.at(i);
            // A call ends on the wire either by a BYE, for the one that talks, or by a final
            // refusal of 300 or more, for the one that rings. Anything else may pass.
            const bool ends = m.isRequest() ? m.method() == "BYE" : m.statusCode() >= 300;
            QVERIFY2(!ends, m.toBytes().left(200).constData());
        }
        // A new call meanwhile finds an agent on its way out: 480, not a
        // code a proxy turns into a server error.
        server->send(incomingInvite("order3", staticSdp(MediaDirection::SendRecv).toUtf8()));
        QVERIFY(server->waitResponse(480, "INVITE"));
        // This answer is what lets the stop go on: the BYE for order1 and the 480 for the ringing
        // order2 are sent only now.
        server->respond(*unreg, 200);
        auto bye = server->waitRequest("BYE");
        QVERIFY(bye);
        QCOMPARE(bye->callId(), QByteArray("order1"));
        // The second 480 belongs to order2; the first went to order3, which arrived during the
        // stop.
        QVERIFY(server->waitResponse(480, "INVITE", 2));
        QVERIFY(ua->isStarted());  // its BYE is not answered yet
        server->respond(*bye, 200);
        QTRY_VERIFY(!ua->isStarted());
        QCOMPARE(listener->transports.last().reason, kCloseByLocal);
    }

    // A stop during an outage (a sign-out, a restart for new settings) gives
    // the BYEs the outage holds the chance they have in use: the agent stays
    // on until its next connection sends them.
    void stopKeepsTheByesOfAnOutage_data() {
        QTest::addColumn<bool>("hangUpFirst");
        // clang-format off
        QTest::newRow("hung up in the outage, then stopped") << true;
        QTest::newRow("ended by the stop") << false;
        // clang-format on
    }
    void stopKeepsTheByesOfAnOutage() {
        QFETCH(bool, hangUpFirst);
        QVERIFY(startConnected());
        QPointer<Call> call = answeredCall("outage1");
        QVERIFY(call);
        const quint16 port = server->port();
        // Closed before the drop, so the agent stays without a connection until the test listens
        // on the same port again.
        server->close();
        server->dropClient();
        QTRY_VERIFY(!ua->isConnected());
        if (hangUpFirst) QVERIFY(call->hangup());
        ua->stop();
        // Both rows arrive here with one BYE waiting: the user's hang-up made it in one, stop()
        // itself in the other.
        QCOMPARE(ua->heldRequests(), 1);
        // 400 ms, past the grace of 300 ms: with a BYE still to deliver, the agent must not give
        // up when the grace is over.
        QTest::qWait(settings().timers.stopGraceMs + 100);
        QVERIFY(ua->isStarted());
        QVERIFY(server->listen(port));
        auto bye = server->waitRequest("BYE", 1, 5000);
        QVERIFY2(bye, "the BYE never reached the far end");
        QCOMPARE(bye->callId(), QByteArray("outage1"));
        // The connection made for the BYE serves only that: an agent that is stopping does not
        // register.
        QCOMPARE(server->countRequests("REGISTER"), 0);
        server->respond(*bye, 200);
        // Once the BYE is answered nothing is left to wait for, and the stop completes.
        QTRY_VERIFY(!ua->isStarted());
        QCOMPARE(ua->heldRequests(), 0);
    }

    void incomingMessageAndMute() {
        QVERIFY(startConnected());
        // A MESSAGE outside any dialog; it is answered with 200 and handed on without a call.
        server->send(
            crlf("MESSAGE sip:101@127.0.0.1 SIP/2.0\nVia: SIP/2.0/WS x.invalid;branch=z9hG4bKm1\n"
                 "From: <sip:200@127.0.0.1>;tag=m1\nTo: <sip:101@127.0.0.1>\nCall-ID: msg1\n"
                 "CSeq: 1 MESSAGE\nContent-Type: text/plain\nContent-Length: 2\n\nhi"));
        QVERIFY(server->waitResponse(200, "MESSAGE"));
        QCOMPARE(listener->messages.size(), 1);
        QCOMPARE(listener->messages[0].body(), QByteArray("hi"));
        QPointer<Call> call = answeredCall("mute1");
        QVERIFY(call);
        call->mute();
        // The flag on the call and the one on the media session have to agree; only the second
        // really silences the microphone.
        QVERIFY(call->isMuted() && call->mediaSession()->isMuted());
        call->unmute();
        QCOMPARE(listener->count(CallStateKind::Muted), 1);
        QCOMPARE(listener->count(CallStateKind::Unmuted), 1);
        QVERIFY(call->sendDtmf(QStringLiteral("12#")));
        QCOMPARE(media->last()->dtmf, QStringList{QStringLiteral("12#")});
        // The call is incoming, so any INVITE from the agent would be a re-INVITE, and muting must
        // not cause one.
        QCOMPARE(server->countRequests("INVITE"), 0);  // mute is local only
    }
};

// Supplies main() with a QCoreApplication, which gives the sockets and timers their event loop
// without needing a display. The moc file is included after it because the Q_OBJECT class is
// declared in this source file and not in a header.
QTEST_GUILESS_MAIN(SipUserAgentTest)
#include "sip_user_agent_test.moc"
