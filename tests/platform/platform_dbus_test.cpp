// The desktop's D-Bus services on a private session bus: what the
// notification server and the launcher see, and the sleep notices.

#include "platform/desktop_notifications.h"
#include "platform/launcher_badge.h"
#include "platform/sleep_monitor.h"
#include "support/await.h"
#include "support/fake_desktop.h"
#include "support/private_bus.h"
#include "support/test_main.h"

#include <QCoroTask>
#include <QSignalSpy>
#include <QTest>

namespace softdesk {

// Runs the notification client, the launcher badge and the sleep monitor against fakes on a
// session bus that lives for a single test. init starts a bus before each test function or data
// row and cleanup drops it afterwards, so nothing registered there carries over to the next one.
// Within a test each role gets its own named connection. The test then compares what the fake
// received, or what a signal spy recorded, with the expected values.
class PlatformDBusTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void notificationArguments_data();
    void notificationArguments();
    void notificationWithoutServer();
    void actionInvokedIsReported();
    void badgeSignals_data();
    void badgeSignals();
    void sleepNotices();

private:
    std::unique_ptr<test::PrivateBus> _bus;
    int _n = 0;
    // The counter is not reset between tests, so no name comes twice in a run: server-1 and
    // client-2 in one data row, server-3 and client-4 in the next. Qt keeps D-Bus connections in a
    // process-wide table by name, so a repeated name could clash with a connection to an earlier
    // bus.
    QString name(const char* role) { return QString("%1-%2").arg(role).arg(++_n); }
};

void PlatformDBusTest::init() {
    _bus = std::make_unique<test::PrivateBus>();
    // A failure here makes QTest skip the test function, so the tests may assume a running bus.
    QVERIFY2(_bus->isRunning(), "dbus-daemon did not start");
}

void PlatformDBusTest::cleanup() { _bus.reset(); }

void PlatformDBusTest::notificationArguments_data() {
    QTest::addColumn<QStringList>("capabilities");
    QTest::addColumn<QString>("body");
    QTest::addColumn<bool>("playSound");
    // The body as the server must receive it. It differs from the caller's text only where the
    // server announces body-markup.
    QTest::addColumn<QString>("sentBody");
    // clang-format off
    QTest::newRow("markup server escapes caller text")
        << QStringList{"body", "body-markup", "actions"} << "<b>Bob</b> & \"Co\" <img src=x>" << true
        << "&lt;b&gt;Bob&lt;/b&gt; &amp; &quot;Co&quot; &lt;img src=x&gt;";
    // Nearly the same text as in the row above, but without body-markup: escaping it here would
    // show the user literal entities such as &lt;.
    QTest::newRow("plain server gets text as is") << QStringList{"body", "actions"} << "<b>Bob</b> & Co" << true
                                                  << "<b>Bob</b> & Co";
    // The only row without sound, so the only one that makes the suppress-sound hint appear.
    QTest::newRow("silent") << QStringList{"body"} << "+380 44 123 4567" << false << "+380 44 123 4567";
    // clang-format on
}

void PlatformDBusTest::notificationArguments() {
    QFETCH(QStringList, capabilities);
    QFETCH(QString, body);
    QFETCH(bool, playSound);
    QFETCH(QString, sentBody);

    test::FakeNotificationServer server(_bus->connect(name("server")), capabilities);
    // The server has to be on the bus before the client connects, since connectToServer reports
    // false when there is none.
    QVERIFY(server.start());
    DesktopNotifications client(_bus->connect(name("client")), "Vexmoor Softdesk", "vexmoor-softdesk");
    QVERIFY(softdesk::test::await(client.connectToServer()));
    QCOMPARE(client.serverRendersMarkup(), capabilities.contains("body-markup"));

    const auto id = softdesk::test::await(client.notify("Incoming <call>", body, playSound));
    QVERIFY(id.has_value());
    QCOMPARE(*id, 1u);
    QCOMPARE(server.calls.size(), 1);
    const test::NotifyCall& call = server.calls.front();
    QCOMPARE(call.appName, QString("Vexmoor Softdesk"));
    // Zero asks the server for a new notification instead of replacing an existing one.
    QCOMPARE(call.replacesId, 0u);
    QCOMPARE(call.appIcon, QString("vexmoor-softdesk"));
    QCOMPARE(call.summary, QString("Incoming <call>"));  // the summary is plain text by the protocol
    QCOMPARE(call.body, sentBody);
    // Actions travel as a flat list of id and label pairs; "default" is the protocol's id for
    // activating the notification itself.
    QCOMPARE(call.actions, (QStringList{"default", "Vexmoor Softdesk"}));
    QCOMPARE(call.hints.value("desktop-entry").toString(), QString("vexmoor-softdesk"));
    // With sound wanted the hint must be absent altogether, not merely sent as false.
    QCOMPARE(call.hints.contains("suppress-sound"), !playSound);
    if (!playSound) QCOMPARE(call.hints.value("suppress-sound").toBool(), true);
    // In the protocol -1 leaves the display time to the server.
    QCOMPARE(call.expireTimeout, -1);
}

// The bus runs but nobody offers the notification service. Both calls must say so through their
// results, false and an empty optional, without throwing.
void PlatformDBusTest::notificationWithoutServer() {
    DesktopNotifications client(_bus->connect(name("client")), "Vexmoor Softdesk", "vexmoor-softdesk");
    QVERIFY(!softdesk::test::await(client.connectToServer()));
    QVERIFY(!softdesk::test::await(client.notify("title", "body", true)).has_value());
}

void PlatformDBusTest::actionInvokedIsReported() {
    test::FakeNotificationServer server(_bus->connect(name("server")), {"actions"});
    QVERIFY(server.start());
    DesktopNotifications client(_bus->connect(name("client")), "Vexmoor Softdesk", "vexmoor-softdesk");
    QVERIFY(softdesk::test::await(client.connectToServer()));
    QSignalSpy spy(&client, &DesktopNotifications::actionInvoked);
    const auto id = softdesk::test::await(client.notify("Missed call", "Ann", true));
    QVERIFY(id.has_value());
    server.invokeAction(*id + 6, "default");  // another application's notification
    // Sent after the foreign id, so if the client reported foreign ids too, the spy would hold
    // that one first and the checks on size and id below would fail.
    server.invokeAction(*id, "default");
    QVERIFY(spy.wait(3000));
    // The wait above ends at the first signal; this pause gives a surplus one time to arrive
    // before the count is taken.
    QTest::qWait(50);
    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy.front().at(0).toUInt(), *id);
    QCOMPARE(spy.front().at(1).toString(), QString("default"));
}

void PlatformDBusTest::badgeSignals_data() {
    QTest::addColumn<QString>("operation");
    QTest::addColumn<qint64>("count");
    QTest::addColumn<bool>("countVisible");
    QTest::addColumn<bool>("urgent");
    // clang-format off
    QTest::newRow("count 1") << "count:1" << qint64(1) << true << false;
    QTest::newRow("count 57") << "count:57" << qint64(57) << true << false;
    // A dot is expressed as urgent with the count hidden, while clear sends the same zero count
    // with both flags off.
    QTest::newRow("dot") << "dot" << qint64(0) << false << true;
    QTest::newRow("clear") << "clear" << qint64(0) << false << false;
    // clang-format on
}

void PlatformDBusTest::badgeSignals() {
    QFETCH(QString, operation);
    QFETCH(qint64, count);
    QFETCH(bool, countVisible);
    QFETCH(bool, urgent);

    // Created before the badge sends anything, because D-Bus signals are not stored for later
    // listeners.
    test::LauncherEntryListener dock(_bus->connect(name("dock")));
    LauncherBadge badge(_bus->connect(name("app")), "application://vexmoor-softdesk.desktop");
    // The number follows the six characters of "count:", so "count:57" calls setCount(57).
    if (operation.startsWith("count:"))
        QVERIFY(badge.setCount(operation.mid(6).toLongLong()));
    else if (operation == "dot")
        QVERIFY(badge.setDot());
    else
        QVERIFY(badge.clear());

    QTRY_COMPARE_WITH_TIMEOUT(dock.updates.size(), 1, 3000);
    const test::BadgeUpdate& u = dock.updates.front();
    QCOMPARE(u.appUri, QString("application://vexmoor-softdesk.desktop"));
    QCOMPARE(u.properties.value("count").toLongLong(), count);
    // toLongLong would also convert a narrower integer, so the type is checked separately: the
    // count has to travel as a 64-bit signed value.
    QCOMPARE(u.properties.value("count").metaType(), QMetaType::fromType<qlonglong>());
    QCOMPARE(u.properties.value("count-visible").toBool(), countVisible);
    QCOMPARE(u.properties.value("urgent").toBool(), urgent);
}

void PlatformDBusTest::sleepNotices() {
    QDBusConnection logind = _bus->connect(name("logind"));
    SleepMonitor monitor(_bus->connect(name("app")));
    QVERIFY(monitor.listening());
    QSignalSpy spy(&monitor, &SleepMonitor::notification);
    auto emitSignal = [&](const char* member, bool start) {
        QDBusMessage s = QDBusMessage::createSignal(SleepMonitor::kPath, SleepMonitor::kInterface, member);
        s << start;
        QVERIFY(logind.send(s));
    };
    emitSignal("PrepareForSleep", true);
    emitSignal("PrepareForSleep", false);
    emitSignal("PrepareForShutdown", false);  // a cancelled shutdown says nothing
    emitSignal("PrepareForShutdown", true);
    // Four signals must yield three notices. The cancelled shutdown is sent before the real one,
    // so a notice for it would take the third place and fail the last comparison.
    QTRY_COMPARE_WITH_TIMEOUT(spy.size(), 3, 3000);
    QCOMPARE(spy.at(0).at(0).toString(), QString("sleep"));
    QCOMPARE(spy.at(1).at(0).toString(), QString("woke_up"));
    QCOMPARE(spy.at(2).at(0).toString(), QString("terminate_app"));
}

}  // namespace softdesk

// Q_OBJECT is used inside this .cpp file, so the moc output has to be included at its end for the
// test class to link.
SOFTDESK_TEST_MAIN(softdesk::PlatformDBusTest)
#include "platform_dbus_test.moc"
