// The server-event channels over a WebSocket server of the test.
#include "data_providers/events_data_providers/desktop_events_data_provider.h"
#include "data_providers/store_data_providers/user_data_provider.h"
#include "repositories/events_repository.h"
#include "repositories/ws_fixture.h"
#include "support/await.h"
#include "support/log_capture.h"
#include "support/memory_storage.h"
#include "support/test_main.h"

#include <QSignalSpy>
#include <QTest>
#include <QWebSocket>

namespace softdesk {

using std::chrono::milliseconds;

namespace {

// Drives the event channels against local servers: URL and handshake, reconnecting, pings,
// disposal, and finally the repository that runs both channels. Channel pairs a notifications
// channel with a record of its messages and of the waits it scheduled. Tests usually shorten the
// timings before connecting, wait until a count is reached and then compare the waits with what
// the server saw. Only retryScheduled adds to delays, so a reconnect that leaves the list empty
// was made at once, without a back-off.
struct Channel {
    QStringList received;
    NotificationsEventsWebSocketChannel channel;
    QList<long long> delays;
    // Both lambdas capture this, so the object must stay where it was built; the QObject member
    // already rules out copying it.
    explicit Channel(const QString& base) : channel(base, [this](const QString& m) { received << m; }) {
        QObject::connect(&channel, &EventsWebSocketChannel::retryScheduled, &channel,
                         [this](milliseconds d) { delays << d.count(); });
        // A random value of 1.0 picks the longest wait of each step, which makes the recorded
        // delays exact numbers instead of ranges.
        channel.setRandom([] { return 1.0; });
    }
};

// The two arguments end up in the socket URLs: 1234 and "t9" lead to /ws/notify1234 and
// /ws/chatt9. Without a tarnId the messenger channel gets no id.
User userWith(long long projectId, std::optional<QString> tarnId) {
    User user;
    user.id = projectId;
    user.tarnId = std::move(tarnId);
    user.username = "ann";
    user.qvdSip = "101";
    return user;
}

}  // namespace

// There is no init or cleanup: the state of a test is in its own locals. Where a test has a
// server, it is declared before the Channel, so the channel is destroyed first and does not react
// to the server going away.
class EventsChannelTest : public QObject {
    Q_OBJECT
private slots:
    void urlIsBasePlusIdAndConnectIsIdempotent() {
        test::WsFixture server;
        Channel c(server.base());
        c.channel.setup("1234");
        test::await(c.channel.connect());
        test::await(c.channel.connect());
        QVERIFY(c.channel.isActive());
        QTRY_COMPARE(server.accepted(), 1);
        // Leaves time for a second socket to show up, which the count of 1 above could not rule
        // out yet.
        QTest::qWait(100);
        QCOMPARE(server.accepted(), 1);
        // The id is appended without a separator, so the base has to bring a slash of its own if
        // one is wanted.
        QCOMPARE(server.paths(), QStringList{"/ws/notify1234"});
        server.send(R"({"eventid":"live"})");
        QTRY_COMPARE(c.received, QStringList{R"({"eventid":"live"})"});
    }

    void connectNeedsAnId() {
        // Nothing needs to listen at this address, because the missing setup call makes connect
        // fail before the address matters.
        Channel c("ws://127.0.0.1:1/x");
        try {
            test::await(c.channel.connect());
            QFAIL("no failure");
        } catch (const std::exception& e) {
            QCOMPARE(
                QString(e.what()),
                QString(
                    "NotificationsEventsWebSocketChannel:connect Setup must be call first to provide id"));
        }
        QVERIFY(!c.channel.isActive());
    }

    void handshakeHeaders() {
        // A plain TCP server lets the test read the request as it was sent. It gives no answer, so
        // the handshake stays unfinished.
        QTcpServer raw;
        QVERIFY(raw.listen(QHostAddress::LocalHost, 0));
        QByteArray request;
        connect(&raw, &QTcpServer::newConnection, this, [&] {
            QTcpSocket* s = raw.nextPendingConnection();
            // The request may arrive in several pieces, so they are appended until the blank line
            // that ends the headers is there.
            connect(s, &QTcpSocket::readyRead, s, [&request, s] { request += s->readAll(); });
        });
        Channel c(QString("ws://127.0.0.1:%1/ws/notify").arg(raw.serverPort()));
        c.channel.setup("77");
        test::await(c.channel.connect());
        QTRY_VERIFY(request.contains("\r\n\r\n"));
        const QList<QByteArray> lines = request.split('\n');
        // Compares whole lines regardless of case, so a header sent twice counts 2 and fails as
        // surely as a missing one. Trimming removes the carriage return that splitting at the
        // newline leaves behind.
        auto count = [&](const QByteArray& header) {
            int n = 0;
            for (const QByteArray& l : lines)
                n += l.trimmed().toLower() == header.toLower();
            return n;
        };
        QCOMPARE(lines.value(0).trimmed(), QByteArray("GET /ws/notify77 HTTP/1.1"));
        QCOMPARE(count("Host: 127.0.0.1:" + QByteArray::number(raw.serverPort())), 1);
        QCOMPARE(count("Upgrade: websocket"), 1);
        QCOMPARE(count("Connection: Upgrade"), 1);
        QCOMPARE(count("Content-Length: 0"), 1);
    }

    // With random at 1.0 the waits double from 1000 to 2000 and 4000 ms and then stay there; with
    // 0.0 they are half as long. The fifth refusal would reach 16000 ms without the cap.
    void retryDelays_data() {
        QTest::addColumn<int>("refused");
        QTest::addColumn<double>("random");
        QTest::addColumn<int>("delay");
        // clang-format off
        QTest::newRow("first, least") << 1 << 0.0 << 500;
        QTest::newRow("first, most") << 1 << 1.0 << 1000;
        QTest::newRow("second") << 2 << 1.0 << 2000;
        QTest::newRow("third") << 3 << 1.0 << 4000;
        // A long outage: never more than a few seconds after the return.
        QTest::newRow("fifth, capped") << 5 << 1.0 << 4000;
        // Doubling 1000 ms 39 times goes far beyond a 32-bit integer, so this row also shows that
        // a very long outage still ends at the cap.
        QTest::newRow("capped, least") << 40 << 0.0 << 2000;
        // clang-format on
    }
    void retryDelays() {
        QFETCH(int, refused);
        QFETCH(double, random);
        QFETCH(int, delay);
        QCOMPARE(EventsWebSocketChannel::retryDelay(refused, random, EventsWebSocketChannel::kFirstRetry,
                                                    EventsWebSocketChannel::kMaxRetry)
                     .count(),
                 delay);
    }

    void reconnectsAtOnceAfterAnOpenSocketEnds() {
        test::WsFixture server;
        Channel c(server.base());
        // A back-off would take far longer than the test waits.
        c.channel.setTiming(milliseconds(2000), milliseconds(20000), milliseconds(30000));
        // The first value is how long a pong may be missing, the second how long a socket must
        // stay open to count as stable.
        c.channel.setLiveness(milliseconds(10000), milliseconds(20));
        c.channel.setup("1");
        test::await(c.channel.connect());
        QTRY_COMPARE(server.open(), 1);
        // The drop has to wait for this: a socket lost before it is stable is treated like a
        // refusal and gets a back-off, as closingRightAfterTheHandshakeBacksOff shows.
        QTRY_VERIFY(c.channel.isStable());
        QSignalSpy ended(&c.channel, &EventsWebSocketChannel::ended);
        server.dropAll();
        QTRY_COMPARE(server.accepted(), 2);
        QTRY_COMPARE(server.open(), 1);
        QCOMPARE(ended.size(), 1);
        QVERIFY(c.delays.isEmpty());
        QCOMPARE(server.paths(), QStringList({"/ws/notify1", "/ws/notify1"}));
    }

    void backsOffWhileRefusedAndResetsAfterAGoodOpen() {
        test::WsFixture server;
        server.refuse();
        Channel c(server.base());
        // The arguments are the ping interval, the first wait and the longest wait. Starting at 40
        // with a ceiling of 160, the waits are 40, 80 and then 160 each time.
        c.channel.setTiming(milliseconds(2000), milliseconds(40), milliseconds(160));
        c.channel.setLiveness(milliseconds(10000), milliseconds(20));
        c.channel.setup("1");
        test::await(c.channel.connect());
        // Retries go on while the test polls, so there may be more than five; only the first five
        // are compared.
        QTRY_VERIFY_WITH_TIMEOUT(c.delays.size() >= 5, 3000);
        QCOMPARE(c.delays.mid(0, 5), QList<long long>({40, 80, 160, 160, 160}));
        QVERIFY(!c.channel.isActive());
        QVERIFY(server.listen());
        QTRY_COMPARE_WITH_TIMEOUT(server.open(), 1, 3000);
        // An open socket is not enough here. The refusal count must be back at 0 before the drop
        // below, or the next waits could continue the old sequence.
        QTRY_COMPARE(c.channel.refusedAttempts(), 0);
        // The next refusal starts the back-off from its first step again.
        c.delays.clear();
        // Refusing comes before dropping: the lost socket is replaced at once, and that attempt
        // must already be turned away. In the other order it could succeed, and no wait would be
        // scheduled.
        server.refuse();
        server.dropAll();
        QTRY_VERIFY_WITH_TIMEOUT(c.delays.size() >= 2, 3000);
        QCOMPARE(c.delays.mid(0, 2), QList<long long>({40, 80}));
        test::await(c.channel.dispose());
    }

    void oneReconnectPerEndedSocket() {
        // A server that accepts the TCP connection and drops it at once: Qt
        // reports an error and a disconnect for each attempt.
        QTcpServer raw;
        QVERIFY(raw.listen(QHostAddress::LocalHost, 0));
        int connections = 0;
        connect(&raw, &QTcpServer::newConnection, this, [&] {
            // One newConnection signal may stand for several waiting connections, so the queue is
            // emptied each time.
            while (QTcpSocket* s = raw.nextPendingConnection()) {
                ++connections;
                s->abort();
                s->deleteLater();
            }
        });
        Channel c(QString("ws://127.0.0.1:%1/ws/notify").arg(raw.serverPort()));
        // With the first wait equal to the longest, every retry comes after 30 ms, which leaves
        // room for many attempts in the 400 ms below.
        c.channel.setTiming(milliseconds(2000), milliseconds(30), milliseconds(30));
        QSignalSpy ended(&c.channel, &EventsWebSocketChannel::ended);
        c.channel.setup("1");
        test::await(c.channel.connect());
        QTest::qWait(400);
        test::await(c.channel.dispose());
        QVERIFY(connections >= 3);
        // Each ended socket must schedule exactly one wait, even though Qt reports both an error
        // and a disconnect for it.
        QCOMPARE(ended.size(), c.delays.size());
        // The extra one is the first connection, which no wait precedes. More than that would mean
        // attempts running side by side.
        QVERIFY2(connections <= c.delays.size() + 1,
                 qPrintable(QString("%1 connections, %2 retries").arg(connections).arg(c.delays.size())));
    }

    void disposedChannelNeverReconnects() {
        test::WsFixture server;
        Channel c(server.base());
        c.channel.setup("5");
        test::await(c.channel.connect());
        QTRY_COMPARE(server.open(), 1);
        // Without an argument dispose keeps the id, which is why the connect further down works
        // without another setup.
        test::await(c.channel.dispose());
        QVERIFY(c.channel.isClosed());
        QTRY_COMPARE(server.open(), 0);
        // An ended stable socket is normally replaced at once, so a reconnect that wrongly
        // survived dispose would show within this pause.
        QTest::qWait(200);
        QCOMPARE(server.accepted(), 1);
        QCOMPARE(c.channel.id(), std::optional<QString>("5"));
        // A later connect opens a new socket with the same URL.
        test::await(c.channel.connect());
        QTRY_COMPARE(server.open(), 1);
        QCOMPARE(server.paths(), QStringList({"/ws/notify5", "/ws/notify5"}));
        // Passing true also forgets the id, so setup has to be called again before the next
        // connect.
        test::await(c.channel.dispose(true));
        QCOMPARE(c.channel.id(), std::nullopt);

        // Disposing during a back-off cancels the pending attempt.
        server.refuse();
        c.channel.setup("5");
        c.channel.setTiming(milliseconds(2000), milliseconds(50), milliseconds(50));
        test::await(c.channel.connect());
        QTRY_VERIFY(c.channel.retryPending());
        test::await(c.channel.dispose());
        QVERIFY(!c.channel.retryPending());
        const auto delays = c.delays.size();
        // Four times the 50 ms back-off: an attempt that was not cancelled would be refused in
        // this time and add another delay.
        QTest::qWait(200);
        QCOMPARE(c.delays.size(), delays);
    }

    void pingsTheOpenSocket() {
        test::WsFixture server;
        Channel c(server.base());
        c.channel.setTiming(milliseconds(40), milliseconds(1000), milliseconds(1000));
        c.channel.setup("1");
        test::await(c.channel.connect());
        QTRY_COMPARE(server.open(), 1);
        // The socket is reached as a QObject child of the channel. The pointer holds only while
        // the channel keeps this socket, since a reconnect brings a new one.
        auto* socket = c.channel.findChild<QWebSocket*>();
        QVERIFY(socket);
        QSignalSpy pongs(socket, &QWebSocket::pong);
        QTRY_VERIFY_WITH_TIMEOUT(pongs.size() >= 3, 2000);
        // The test pings every 40 ms to be quick, so the regular interval is checked on its own.
        QCOMPARE(EventsWebSocketChannel::kPingInterval, milliseconds(2000));
    }

    void unansweredPingsEndTheSocket() {
        // This server completes the handshake but leaves pings unanswered, so only the missing
        // pongs can end the socket.
        test::RawWsServer server(test::RawWsServer::Mode::silent);
        Channel c(server.base());
        c.channel.setTiming(milliseconds(20), milliseconds(1000), milliseconds(1000));
        // The socket is stable after 10 ms, well before the 150 ms without a pong run out. It is
        // therefore replaced at once, and delays stays empty.
        c.channel.setLiveness(milliseconds(150), milliseconds(10));
        QSignalSpy opened(&c.channel, &EventsWebSocketChannel::opened);
        QSignalSpy ended(&c.channel, &EventsWebSocketChannel::ended);
        test::LogCapture logs;
        c.channel.setup("1");
        test::await(c.channel.connect());
        QTRY_COMPARE(opened.size(), 1);
        // The socket stays open on the wire, yet it is given up and replaced.
        QTRY_VERIFY(ended.size() >= 1);
        QCOMPARE(ended.at(0).at(0).toBool(), true);
        QTRY_VERIFY(server.handshakes() >= 2);
        QVERIFY(!logs.linesMatching("no answer to pings").isEmpty());
        QVERIFY(c.delays.isEmpty());  // it had stayed open: at once
        test::await(c.channel.dispose());
    }

    void answeredPingsKeepTheSocket() {
        test::WsFixture server;
        Channel c(server.base());
        c.channel.setTiming(milliseconds(20), milliseconds(1000), milliseconds(1000));
        // Pings go out every 20 ms, so the 60 pongs awaited below take about 1.2 s, more than two
        // of these 500 ms deadlines. A deadline that a pong failed to stop would end the socket in
        // that time.
        c.channel.setLiveness(milliseconds(500), milliseconds(10));
        QSignalSpy ended(&c.channel, &EventsWebSocketChannel::ended);
        c.channel.setup("1");
        test::await(c.channel.connect());
        QTRY_COMPARE(server.open(), 1);
        auto* socket = c.channel.findChild<QWebSocket*>();
        QVERIFY(socket);
        QSignalSpy pongs(socket, &QWebSocket::pong);
        // Pongs well past one deadline, each stopping it.
        QTRY_VERIFY_WITH_TIMEOUT(pongs.size() >= 60, 8000);
        QCOMPARE(ended.size(), 0);
        QCOMPARE(server.accepted(), 1);
        test::await(c.channel.dispose());
    }

    void closingRightAfterTheHandshakeBacksOff() {
        test::RawWsServer server(test::RawWsServer::Mode::closeAfterHandshake);
        Channel c(server.base());
        c.channel.setTiming(milliseconds(2000), milliseconds(40), milliseconds(160));
        // Five seconds to become stable is more than any of these sockets lasts, so each completed
        // handshake still counts as a failed attempt and the waits keep growing.
        c.channel.setLiveness(milliseconds(10000), milliseconds(5000));
        QSignalSpy opened(&c.channel, &EventsWebSocketChannel::opened);
        c.channel.setup("1");
        test::await(c.channel.connect());
        QTRY_VERIFY_WITH_TIMEOUT(c.delays.size() >= 4, 3000);
        test::await(c.channel.dispose());
        // Each socket was opened and dropped; the waits grow as for refusals.
        QVERIFY(opened.size() >= 4);
        QCOMPARE(c.delays.mid(0, 4), QList<long long>({40, 80, 160, 160}));
        QVERIFY2(
            server.connections() <= c.delays.size() + 1,
            qPrintable(QString("%1 connections, %2 waits").arg(server.connections()).arg(c.delays.size())));
    }

    // Whatever way an attempt fails, the next one follows after the back-off,
    // up to its ceiling, for as long as the server keeps failing.
    void everyFailedHandshakeBacksOff_data() {
        QTest::addColumn<int>("mode");
        QTest::newRow("answered 503") << int(test::RawWsServer::Mode::answer503);
        QTest::newRow("never answered") << int(test::RawWsServer::Mode::noAnswer);
        QTest::newRow("closed unanswered") << int(test::RawWsServer::Mode::closeUnanswered);
    }
    // The mode travels through the data table as an int and is cast back to the enum. All three
    // modes must produce the same waits.
    void everyFailedHandshakeBacksOff() {
        QFETCH(int, mode);
        test::RawWsServer server(static_cast<test::RawWsServer::Mode>(mode));
        Channel c(server.base());
        c.channel.setTiming(milliseconds(2000), milliseconds(40), milliseconds(160));
        // Needed for the server that never answers: without this limit its attempt would hang and
        // no retry would follow.
        c.channel.setHandshakeTimeout(milliseconds(150));
        QSignalSpy opened(&c.channel, &EventsWebSocketChannel::opened);
        c.channel.setup("1");
        test::await(c.channel.connect());
        // The silent server is the slowest case: five handshakes of 150 ms plus waits of 40, 80,
        // 160 and 160 ms make about 1.2 s before the fifth delay is recorded.
        QTRY_VERIFY_WITH_TIMEOUT(c.delays.size() >= 5, 8000);
        QCOMPARE(c.delays.mid(0, 5), QList<long long>({40, 80, 160, 160, 160}));
        QTRY_VERIFY(server.connections() >= 5);
        QCOMPARE(opened.size(), 0);
        // A connect meanwhile neither doubles the attempts nor stops them.
        test::await(c.channel.connect());
        const auto delays = c.delays.size();
        // Two further delays show that the retries still run after the additional connect.
        QTRY_VERIFY_WITH_TIMEOUT(c.delays.size() >= delays + 2, 8000);
        test::await(c.channel.dispose());
        // Two connections may come without a wait before them: the first one, and one caused by
        // the connect made during the back-off.
        QVERIFY2(
            server.connections() <= c.delays.size() + 2,
            qPrintable(QString("%1 connections, %2 waits").arg(server.connections()).arg(c.delays.size())));
    }

    void repositoryConnectsBothChannelsForTheStoredUser() {
        test::WsFixture server;
        test::MemoryStorage storage;
        UserDataProvider users(&storage);
        auto provider =
            std::make_unique<DesktopEventsDataProvider>(server.base("/ws/notify"), server.base("/ws/chat"));
        // Ownership moves into the repository on the next line; this plain pointer is kept to look
        // at the channels and is valid only as long as the repository lives.
        DesktopEventsDataProvider* events = provider.get();
        EventsRepository repository(&users, std::move(provider));
        // No stored user: connect fails.
        bool failed = false;
        // With no stored user there are no ids to connect with, and the failure must reach the
        // caller as an exception.
        try {
            test::await(repository.connect());
        } catch (const std::exception&) {
            failed = true;
        }
        QVERIFY(failed);

        users.setUser(userWith(1234, "t9"));
        QVERIFY(users.getUser());
        auto listener = std::make_shared<EventsListener>();
        QStringList seen;
        listener->onLiveEvent = [&](QString id) { seen << id; };
        repository.addListener(listener);
        test::await(repository.connect());
        QTRY_COMPARE(server.open(), 2);
        QCOMPARE(server.paths(), QStringList({"/ws/notify1234", "/ws/chatt9"}));
        // Both channels feed the same dispatcher.
        server.send(R"({"eventid":"live","text":{"data":{"clientId":"v1"}}})");
        // The server sends the message on both open sockets, so the single listener sees the same
        // client id twice.
        QTRY_COMPARE(seen, QStringList({"v1", "v1"}));

        // dispose keeps ids and listeners; a later connect reopens the same channels.
        repository.dispose();
        QTRY_COMPARE(server.open(), 0);
        QCOMPARE(repository.listenerCount(), 1);
        // The id outlives dispose, so the connect that follows can reopen both sockets.
        QCOMPARE(events->messengerChannel()->id(), std::optional<QString>("t9"));
        test::await(repository.connect());
        QTRY_COMPARE(server.open(), 2);

        // destroy removes the listeners and the ids.
        repository.destroy();
        QCOMPARE(repository.listenerCount(), 0);
        QTRY_COMPARE(server.open(), 0);
        QCOMPARE(events->notificationsChannel()->id(), std::nullopt);
        QCOMPARE(events->messengerChannel()->id(), std::nullopt);

        // A user without a messenger id: the messenger channel has no id and
        // its connect failure is logged; the notifications channel still opens.
        users.setUser(userWith(77, std::nullopt));
        test::LogCapture logs;
        // This must not throw, unlike the connect without a stored user: one channel lacking its
        // id may not keep the other from opening.
        test::await(repository.connect());
        QTRY_COMPARE(server.open(), 1);
        QCOMPARE(server.paths().last(), QString("/ws/notify77"));
        // Exactly one error line is expected, for the messenger channel; a second would mean the
        // notifications channel had failed too.
        QCOMPARE(logs.linesMatching("[E] DesktopEventsDataProvider:connect").size(), 1);
        repository.destroy();
    }
};

}  // namespace softdesk

SOFTDESK_TEST_MAIN(softdesk::EventsChannelTest)
#include "events_channel_test.moc"
