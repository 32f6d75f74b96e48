// Reachability: TCP probes, announcements of changes, network changes.
#include "app/internet/app_internet_connection_checker.h"
#include "env/env.h"
#include "support/await.h"
#include "support/local_service_process.h"
#include "support/log_capture.h"
#include "support/test_main.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace softdesk {

using std::chrono::milliseconds;
using Status = AppInternetConnectionChecker::Status;

namespace {

QString target(quint16 port) { return QString("127.0.0.1:%1").arg(port); }

// A port nobody listens on: connections to it are refused at once.
quint16 closedPort() {
    // Port 0 lets the system pick a free port. The server is destroyed on return, which closes the
    // port, so the number handed back has no listener behind it.
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

// A listener whose backlog is full: connections to it stay unanswered.
struct SilentPort {
    int fd = -1;
    quint16 port = 0;
    // Owned here and kept open for the life of the struct, since deleting these connections early
    // would free the places they hold in the accept queue.
    QList<QTcpSocket*> fillers;
    SilentPort() {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        // Zero-initialising leaves sin_port at 0, so bind picks a free port; getsockname then
        // reads back which one it was.
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(fd, 0);
        socklen_t len = sizeof addr;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
        port = ntohs(addr.sin_port);
        // Even with a backlog of 0, Linux queues a connection. Nothing calls accept, so three
        // connections use up the room and later ones get no answer.
        for (int i = 0; i < 3; ++i) {
            auto* s = new QTcpSocket;
            s->connectToHost(QHostAddress::LocalHost, port);
            fillers << s;
        }
        // connectToHost returns before the connection is made. This wait runs the event loop so
        // that the queue is already full when the first probe arrives.
        QTest::qWait(150);
    }
    ~SilentPort() {
        qDeleteAll(fillers);
        ::close(fd);
    }
};

// Tallies the callbacks by kind and keeps their sequence in order, so a test can check both how
// often and in what order they came.
struct Counts {
    int online = 0, offline = 0, ip = 0, network = 0;
    QStringList order;
    // The callbacks hold a plain pointer to this object, so it must neither move nor be destroyed
    // while the listener can still be called.
    std::shared_ptr<InternetConnectionListener> listener() {
        auto l = std::make_shared<InternetConnectionListener>();
        l->onInternetOnline = [this] {
            ++online;
            order << "online";
        };
        l->onInternetOffline = [this] {
            ++offline;
            order << "offline";
        };
        l->onIPAddressChanged = [this] {
            ++ip;
            order << "ip";
        };
        l->onNetworkChanged = [this] {
            ++network;
            order << "network";
        };
        return l;
    }
};

void quick(AppInternetConnectionChecker& checker, const QStringList& targets, int intervalMs = 50,
           int timeoutMs = 300) {
    checker.setProbeTargets(targets);
    checker.setTiming(milliseconds(intervalMs), milliseconds(timeoutMs));
    // With the platform watch left on, a real network change on the test machine could add
    // callbacks and upset the exact counts.
    checker.setWatchPlatformNetwork(false);
}

}  // namespace

// The slots share no state: each one that needs a checker builds its own, so they can run alone or
// in any order.
class InternetCheckerTest : public QObject {
    Q_OBJECT
private slots:
    void oneReachableTargetIsEnough() {
        QTcpServer up;
        QVERIFY(up.listen(QHostAddress::LocalHost, 0));
        SilentPort silent;
        AppInternetConnectionChecker checker;
        // The open server comes third, behind a refusing and a silent target. With a 5000 ms
        // time-out, a checker that waited for the silent one would miss the 2000 ms limit below.
        quick(checker,
              {target(closedPort()), target(silent.port), target(up.serverPort()),
               "[::1]:" + QString::number(closedPort())},
              50, 5000);
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(test::await(checker.check()), Status::connected);
        // Known as soon as one connection opens, not after the time-out.
        QVERIFY(clock.elapsed() < 2000);
    }

    void unreachableTargets_data() {
        QTest::addColumn<bool>("silent");
        // clang-format off
        QTest::newRow("all refuse") << false;
        QTest::newRow("all silent until the time-out") << true;
        // clang-format on
    }
    void unreachableTargets() {
        QFETCH(bool, silent);
        SilentPort quiet;
        AppInternetConnectionChecker checker;
        const QStringList targets = silent ? QStringList{target(quiet.port), target(quiet.port)}
                                           : QStringList{target(closedPort()), target(closedPort())};
        quick(checker, targets, 50, 300);
        // Started after SilentPort is built, so its 150 ms wait does not count towards the
        // measured time.
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(test::await(checker.check()), Status::disconnected);
        // The time-out is a coarse timer, which may fire up to 5 % early.
        if (silent) QVERIFY2(clock.elapsed() >= 280, qPrintable(QString::number(clock.elapsed())));
        // An empty or unreadable target list is unreachable too.
        quick(checker, {"nonsense", "127.0.0.1:0"});
        // The first entry has no port and the second names port 0. Both must give an ordinary
        // disconnected result, not an exception.
        QCOMPARE(test::await(checker.check()), Status::disconnected);
    }

    void announcesOnlyChanges() {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        // Kept because the server later listens again on this same port, which the checker is
        // still probing.
        const quint16 port = server.serverPort();
        AppInternetConnectionChecker checker;
        quick(checker, {target(port)}, 30, 300);
        Counts counts;
        // Registered before the counting listener, so the counts below also show that its
        // exception does not stop the next listener from being called.
        auto failing = std::make_shared<InternetConnectionListener>();
        failing->onInternetOnline = [] { throw std::runtime_error("listener failed"); };
        checker.addListener(failing);
        auto listener = counts.listener();
        checker.addListener(listener);
        QCOMPARE(test::await(checker.isOnline()), false);  // before the start-up step
        test::LogCapture logs;
        test::await(checker.ensureInitialized());
        QTRY_COMPARE(counts.online, 1);
        QCOMPARE(logs.linesMatching("[E] AppInternetConnectionChecker:connected:").size(), 1);
        QCOMPARE(
            logs.linesMatching("[D] AppInternetConnectionChecker: onStatusChange: status: connected").size(),
            1);
        // Further good checks announce nothing.
        QSignalSpy checks(&checker, &AppInternetConnectionChecker::checkFinished);
        // Waiting for finished checks gives the unchanged count a meaning: without them it would
        // also hold if the checker had stopped probing.
        QTRY_VERIFY(checks.size() >= 3);
        QCOMPARE(counts.online, 1);
        server.close();
        QTRY_COMPARE(counts.offline, 1);
        // Drops the checks seen so far, so the next three all finish after the offline
        // announcement.
        checks.clear();
        QTRY_VERIFY(checks.size() >= 3);
        QCOMPARE(counts.offline, 1);
        QVERIFY(server.listen(QHostAddress::LocalHost, port));
        QTRY_COMPARE(counts.online, 2);
        QCOMPARE(counts.order, QStringList({"online", "offline", "online"}));
        QCOMPARE(test::await(checker.isOnline()), true);
        // counts is declared after checker and so destroyed before it; its listener is taken off
        // first.
        checker.removeListener(listener);
        checker.removeListener(failing);
        checker.stop();
    }

    void networkChangesAndThePublicAddress() {
        AppInternetConnectionChecker checker;
        quick(checker, {});
        // One entry per call of change(), picked by the running index call. There are six, so a
        // seventh lookup would read past the end.
        QList<std::optional<QString>> answers{QString("10.0.0.1"), QString("10.0.0.1"),
                                              QString("10.0.0.2"), std::nullopt /* fails */,
                                              QString("10.0.0.3"), std::nullopt};
        QList<bool> fails{false, false, false, true, false, false};
        int call = 0;
        checker.setClientIpLookup([&]() -> QCoro::Task<std::optional<QString>> {
            // The index moves on before the throw, so the failed fourth lookup uses up its entry
            // and the fifth reads 10.0.0.3.
            const int i = call++;
            if (fails[i]) throw std::runtime_error("lookup failed");
            co_return answers[i];
        });
        Counts counts;
        auto listener = counts.listener();
        checker.addListener(listener);
        test::LogCapture logs;
        // Clears the record first, so each result holds the callbacks of that one change.
        auto change = [&] {
            counts.order.clear();
            test::await(checker.onNetworkChange("reachability=online"));
            return counts.order;
        };
        // No previous address: only the network change.
        QCOMPARE(change(), QStringList{"network"});
        QCOMPARE(change(), QStringList{"network"});
        QCOMPARE(change(), QStringList({"ip", "network"}));
        // A failed lookup only suppresses the comparison.
        QCOMPARE(change(), QStringList{"network"});
        QCOMPARE(
            logs.linesMatching("[E] AppInternetConnectionChecker:onConnectivityChanged:getCurrentIPAddress")
                .size(),
            1);
        // The next good lookup is compared with the last address read.
        QCOMPARE(change(), QStringList({"ip", "network"}));
        // No address at all: nothing to compare.
        QCOMPARE(change(), QStringList{"network"});
        // Unlike a lookup that throws, one that succeeds without an address clears the stored
        // value.
        QCOMPARE(checker.currentIPAddress(), std::nullopt);
        // One line for each of the six changes, the one with the failed lookup included.
        QCOMPARE(logs.linesMatching(
                         "[D] AppInternetConnectionChecker: onNetworkChange: status: reachability=online")
                     .size(),
                 6);
        checker.removeListener(listener);
    }

    void eachListenerHearsBothCallbacksBeforeTheNext() {
        AppInternetConnectionChecker checker;
        quick(checker, {});
        // The first address only sets the value to compare with; the second differs and triggers
        // the address callback.
        const QStringList answers{"192.0.2.1", "192.0.2.2"};
        int call = 0;
        checker.setClientIpLookup(
            [&]() -> QCoro::Task<std::optional<QString>> { co_return answers[call++]; });
        QStringList order;
        auto listener = [&order](const QString& name, bool addressFails) {
            auto l = std::make_shared<InternetConnectionListener>();
            // name is copied because the parameter refers to a temporary that is gone by the time
            // the callback runs.
            l->onIPAddressChanged = [&order, name, addressFails] {
                // Recorded before the throw, so the failing call still shows in the order.
                order << name + ":ip";
                if (addressFails) throw std::runtime_error("listener failed");
            };
            l->onNetworkChanged = [&order, name] { order << name + ":network"; };
            return l;
        };
        auto a = listener("a", true);
        auto b = listener("b", false);
        checker.addListener(a);
        checker.addListener(b);
        test::LogCapture logs;
        test::await(checker.onNetworkChange("reachability=online"));
        QCOMPARE(order, QStringList({"a:network", "b:network"}));
        order.clear();
        test::await(checker.onNetworkChange("reachability=online"));
        // Listener a throws in its address callback, yet still gets its network callback, and b
        // gets both of its own.
        QCOMPARE(order, QStringList({"a:ip", "a:network", "b:ip", "b:network"}));
        QCOMPARE(logs.linesMatching("[E] AppInternetConnectionChecker:onIPAddressChanged:").size(), 1);
        checker.removeListener(a);
        checker.removeListener(b);
    }

    void defaultTargetsComeFromTheEnv() {
        QCOMPARE(Env::internetProbeTargets(), QStringList{"127.0.0.1:18053"});
        // The other tests shorten both times through quick(), so a changed default would show only
        // here.
        QCOMPARE(AppInternetConnectionChecker::kCheckInterval, milliseconds(10000));
        QCOMPARE(AppInternetConnectionChecker::kProbeTimeout, milliseconds(10000));
    }

    void probesTheLocalService() {
        LocalServiceProcess service;
        // A service that cannot start skips the test with its reason instead of failing it.
        if (!service.start()) QSKIP(qPrintable(service.errorString()));
        AppInternetConnectionChecker checker;
        quick(checker, {target(service.probePort())}, 30, 500);
        Counts counts;
        auto listener = counts.listener();
        checker.addListener(listener);
        test::await(checker.ensureInitialized());
        QTRY_COMPARE(counts.online, 1);
        // Ends the listening process, so later probes find no listener and the status turns to
        // offline.
        service.stop();
        QTRY_COMPARE(counts.offline, 1);
        checker.removeListener(listener);
        checker.stop();
    }
};

}  // namespace softdesk

// The Q_OBJECT class is defined in this .cpp, so its moc output has to be included after it for
// the program to link.
SOFTDESK_TEST_MAIN(softdesk::InternetCheckerTest)
#include "internet_checker_test.moc"
