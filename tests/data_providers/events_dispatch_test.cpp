// Dispatch of server-event messages to the registered listeners.
#include "data_providers/events_data_providers/desktop_events_data_provider.h"
#include "support/log_capture.h"
#include "support/test_main.h"

#include <QTest>

namespace softdesk {

namespace {
// Turns a UTF-8 literal into the QString that onData takes, which keeps the raw JSON in the tables
// readable.
QString msg(const char* json) { return QString::fromUtf8(json); }
}  // namespace

// The tests feed raw JSON to onData and watch two things: which callbacks of an EventsListener
// ran, and which lines were logged. Each test or table row has its own provider, so no listener
// carries over.
class EventsDispatchTest : public QObject {
    Q_OBJECT
private slots:
    void failingListenerDoesNotStopTheOthers() {
        DesktopEventsDataProvider provider;
        QStringList calls;
        // A listener is a set of optional callbacks, of which this one fills a single one.
        auto first = std::make_shared<EventsListener>();
        first->onCallEvent = [&](QString, QString, QString) {
            calls << "first";
            // Records the call before it throws, so the test can tell "failed" from "never
            // called".
            throw std::runtime_error("boom");
        };
        auto second = std::make_shared<EventsListener>();
        second->onCallEvent = [&](QString clientId, QString caller, QString to) {
            calls << "second:" + clientId + "," + caller + "," + to;
        };
        provider.addListener(first);
        provider.addListener(second);
        test::LogCapture logs;
        provider.onData(
            msg(R"({"eventid":"call","text":{"clientId":"c1","caller":"380501112233","to":"101"}})"));
        // The order is that of registration, and the second listener gets its arguments as client
        // id, caller and called number.
        QCOMPARE(calls, QStringList({"first", "second:c1,380501112233,101"}));
        // The error line repeats the message, so a failure can be traced to its data. It appears
        // once, because one of the two listeners failed.
        QCOMPARE(
            logs.linesMatching("[E] DesktopEventsDataProvider:onData:listeners data:{\"eventid\":\"call\"")
                .size(),
            1);
        // The event itself is logged once for the message and not once for each listener.
        QCOMPARE(
            logs.linesMatching("[D] DesktopEventsDataProvider:onData event:call text:{\"clientId\":\"c1\"")
                .size(),
            1);
        // The number logged is that of the registered listeners, including the one that fails.
        QVERIFY(logs.linesMatching("listeners:2").size() == 1);
    }

    void badMessages_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("errorLine");
        // Exact counts for the three listeners of badMessages: 3 means each of them met the fault,
        // 1 means the message was refused before any was asked.
        QTest::addColumn<int>("errors");
        QTest::addColumn<int>("warnings");
        // Each listener fails on its own.
        // clang-format off
        QTest::newRow("call without to") << msg(R"({"eventid":"call","text":{"clientId":"c","caller":"1"}})")
                                         << "[E] DesktopEventsDataProvider:onData:listeners data:" << 3 << 0;
        // The event is known, but originClid is a number where a text is expected. The wrong type
        // counts as an error and is not turned into "5".
        QTest::newRow("mistyped member") << msg(R"({"eventid":"transferCall","text":{"originClid":5,"caller":"1"}})")
                                         << "[E] DesktopEventsDataProvider:onData:listeners data:" << 3 << 0;
        // An event without a handler is a warning, not an error, so a new kind of message from the
        // server does not look like a failure.
        QTest::newRow("unknown event") << msg(R"({"eventid":"weather","text":{}})")
                                       << "[W] DesktopEventsDataProvider:onData Unknown event:weather" << 0 << 3;
        // clang-format on
        // The whole dispatch fails once.
        // clang-format off
        QTest::newRow("not JSON") << msg("hello {") << "[E] DesktopEventsDataProvider:onData data:hello {" << 1 << 0;
        // Valid JSON, but without an event id there is nothing to choose a callback by, so the
        // listeners are not reached. The next row does the same with an id that is a number.
        QTest::newRow("no eventid") << msg(R"({"text":{}})") << "[E] DesktopEventsDataProvider:onData data:" << 1 << 0;
        QTest::newRow("eventid not a text") << msg(R"({"eventid":3})") << "[E] DesktopEventsDataProvider:onData data:"
                                            << 1 << 0;
        // Beyond the bounds, refused unread: nested deeper than any event
        // (its text could not be written to the log), or too long.
        QTest::newRow("100,000 nested arrays") << QString("{\"eventid\":\"call\",\"text\":") + QString("[").repeated(100000) + QString("]").repeated(100000) + "}"
                                               << "[E] DesktopEventsDataProvider:onData data:" << 1 << 0;
        // The filler alone is as long as the bound, and the JSON around it takes the message over.
        // It is well-formed, so the length must be what refuses it.
        QTest::newRow("longer than the bound") << QString("{\"eventid\":\"call\",\"text\":\"") + QString("x").repeated(DesktopEventsDataProvider::kMaxMessageSize) + "\"}"
                                               << "[E] DesktopEventsDataProvider:onData data:" << 1 << 0;
        // clang-format on
    }
    void badMessages() {
        QFETCH(QString, message);
        QFETCH(QString, errorLine);
        QFETCH(int, errors);
        QFETCH(int, warnings);
        DesktopEventsDataProvider provider;
        // Has to stay 0: the members are read before the callback runs, so a listener never gets
        // half an event.
        int called = 0;
        for (int i = 0; i < 3; ++i) {
            auto l = std::make_shared<EventsListener>();
            // These two callbacks are the ones the rows name; with them missing, a faulty message
            // could pass for a skipped one.
            l->onCallEvent = [&](QString, QString, QString) { ++called; };
            l->onTransferCall = [&](QString, QString) { ++called; };
            provider.addListener(l);
        }
        test::LogCapture logs;
        provider.onData(message);
        QCOMPARE(called, 0);
        // Counts error lines from any source, so an extra one fails the row even if the expected
        // line is there.
        QCOMPARE(logs.linesMatching("[E] ").size(), errors);
        QCOMPARE(logs.linesMatching("[W] ").size(), warnings);
        // The table holds the start of the line, which fixes the level and the place of the
        // report; the captured log is printed if it is missing.
        QVERIFY2(!logs.linesMatching(errorLine).isEmpty(), qPrintable(logs.lines().join('\n')));
    }

    void dispatchTable_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("expected");
        // clang-format off
        QTest::newRow("call") << msg(R"({"eventid":"call","text":{"clientId":"c","caller":"from","to":"to"}})")
                              << "onCallEvent(c,from,to)";
        // The callback takes the called number first and the caller second: to = 555 and from =
        // 101 give (555,101).
        QTest::newRow("outboundCall") << msg(R"({"eventid":"outboundCall","text":{"to":"555","from":"101"}})")
                                      << "onOutBoundCallEvent(555,101)";
        // The client id sits one level deeper here, under "data" inside "text".
        QTest::newRow("live") << msg(R"({"eventid":"live","text":{"data":{"clientId":"v7"}}})") << "onLiveEvent(v7)";
        // The caller is passed on its own and also stays in the object, since the listener gets
        // the whole "text" as JSON.
        QTest::newRow("crmData") << msg(R"({"eventid":"crmData","text":{"caller":"380","deal":"d"}})")
                                 << R"(onCrmData(380,{"caller":"380","deal":"d"}))";
        QTest::newRow("transferCall") << msg(R"({"eventid":"transferCall","text":{"originClid":"o","caller":"c"}})")
                                      << "onTransferCall(o,c)";
        // Some events carry no "text" at all. This row has none and the next one has an empty
        // object, and both must go through.
        QTest::newRow("new dialog") << msg(R"({"eventid":"new_dialog_tarn"})") << "onNewDialogEvent()";
        QTest::newRow("dialog taken") << msg(R"({"eventid":"dialog_taken_tarn","text":{}})") << "onDialogTakenEvent()";
        QTest::newRow("dialog closed") << msg(R"({"eventid":"dialog_closed_tarn"})") << "onDialogClosedEvent()";
        QTest::newRow("contacts synced") << msg(R"({"eventid":"contactsSyncedMiniCrm"})") << "onContactsSyncedMiniCrm()";
        // Of two messages the system one, id 6, is dropped, so the result lists 7 alone. Its
        // numeric id becomes text, and the direction "0", sent as a text, marks it as written by
        // the manager.
        QTest::newRow("chat message")
            << msg(R"({"eventid":"message_from_tarn","text":{"dialog_id":"d1","client":"cl","messages":[)"
                   R"({"id":6,"system":true,"text":"joined","timestamp":{"date":"2026-01-15 10:00:00.000000","timezone_type":3,"timezone":"UTC"},"direction":1},)"
                   R"({"id":7,"system":false,"text":"hi","timestamp":{"date":"2026-01-15 10:00:01.000000","timezone_type":3,"timezone":"UTC"},"direction":"0"}]}})")
            << R"(onChatMessage(d1,cl,[7:hi:manager]))";
        QTest::newRow("phone number") << msg(R"({"eventid":"receivedPhoneNumber","text":{"dialog_id":"d2","phone":"380"}})")
                                      << "onReceivedPhoneNumber(d2,380)";
        // This event spells its key "dialogId", while the phone number event above uses
        // "dialog_id". The spelling differs by event and has to be matched exactly.
        QTest::newRow("client data") << msg(R"({"eventid":"receivedClientData","text":{"dialogId":"d3","clientPhoneNumber":"1"}})")
                                     << "onReceivedClientData(d3,1)";
        // A missing phone is allowed and arrives as an empty optional, which the test's listener
        // writes as "none". For the call event, a missing member is an error.
        QTest::newRow("client data without phone") << msg(R"({"eventid":"receivedClientData","text":{"dialogId":"d3"}})")
                                                   << "onReceivedClientData(d3,none)";
        // The dialer events keep "sipname" beside "eventid" and not inside "text".
        QTest::newRow("new numbers") << msg(R"({"eventid":"powerDialerHasNewNumbers","sipname":"s1"})")
                                     << "onPowerDialerHasNewNumbers(s1)";
        QTest::newRow("staff added") << msg(R"({"eventid":"staffWasAddedToPowerDialer","sipname":"s2"})")
                                     << "onStaffWasAddedToPowerDialer(s2)";
        QTest::newRow("staff removed") << msg(R"({"eventid":"staffWasRemovedFromPowerDialer","sipname":"s3"})")
                                       << "onStaffWasRemovedFromPowerDialer(s3)";
        // clang-format on
    }
    void dispatchTable() {
        QFETCH(QString, message);
        QFETCH(QString, expected);
        QStringList seen;
        // Fills a callback for each event in the table, and each writes its name and arguments
        // into seen. A message sent to the wrong callback therefore shows up by name.
        auto l = std::make_shared<EventsListener>();
        l->onNewDialogEvent = [&] { seen << "onNewDialogEvent()"; };
        l->onDialogTakenEvent = [&] { seen << "onDialogTakenEvent()"; };
        l->onDialogClosedEvent = [&] { seen << "onDialogClosedEvent()"; };
        l->onCallEvent = [&](QString a, QString b, QString c) {
            seen << "onCallEvent(" + a + "," + b + "," + c + ")";
        };
        l->onOutBoundCallEvent = [&](QString a, QString b) {
            seen << "onOutBoundCallEvent(" + a + "," + b + ")";
        };
        l->onLiveEvent = [&](QString a) { seen << "onLiveEvent(" + a + ")"; };
        l->onCrmData = [&](QString a, Json t) {
            // dump() writes compact JSON without spaces, which is why the expected text in the
            // table has none.
            seen << "onCrmData(" + a + "," + QString::fromStdString(t.dump()) + ")";
        };
        l->onTransferCall = [&](QString a, QString b) { seen << "onTransferCall(" + a + "," + b + ")"; };
        l->onContactsSyncedMiniCrm = [&] { seen << "onContactsSyncedMiniCrm()"; };
        l->onChatMessage = [&](MessengerWSSDialogChat c) {
            QStringList messages;
            // Reduces a message to id, text and author, so the timestamps in the sample must be
            // readable but are not compared.
            for (const MessengerDialogChatMessage& m : c.messages)
                messages << m.id + ":" + m.text + ":" + (m.isFromManager() ? "manager" : "client");
            seen << "onChatMessage(" + c.dialogId + "," + c.client + ",[" + messages.join(',') + "])";
        };
        l->onReceivedPhoneNumber = [&](QString a, QString b) {
            seen << "onReceivedPhoneNumber(" + a + "," + b + ")";
        };
        l->onReceivedClientData = [&](QString a, std::optional<QString> b) {
            seen << "onReceivedClientData(" + a + "," + b.value_or("none") + ")";
        };
        l->onStaffWasRemovedFromPowerDialer = [&](QString a) {
            seen << "onStaffWasRemovedFromPowerDialer(" + a + ")";
        };
        l->onStaffWasAddedToPowerDialer = [&](QString a) {
            seen << "onStaffWasAddedToPowerDialer(" + a + ")";
        };
        l->onPowerDialerHasNewNumbers = [&](QString a) { seen << "onPowerDialerHasNewNumbers(" + a + ")"; };
        DesktopEventsDataProvider provider;
        provider.addListener(l);
        test::LogCapture logs;
        provider.onData(message);
        // Comparing the whole list also rules out a second callback for the same message.
        QCOMPARE(seen, QStringList{expected});
        QCOMPARE(logs.linesMatching("[E] ").size(), 0);
    }

    void absentCallbacks() {
        DesktopEventsDataProvider provider;
        // None of the callbacks is set, so whatever happens below comes from how the provider
        // treats an empty one.
        provider.addListener(std::make_shared<EventsListener>());
        test::LogCapture logs;
        // Skipped quietly...
        provider.onData(msg(R"({"eventid":"call","text":{"clientId":"c","caller":"1","to":"2"}})"));
        provider.onData(msg(R"({"eventid":"dialog_taken_tarn"})"));
        QCOMPARE(logs.linesMatching("[E] ").size(), 0);
        // ...except the two events every listener must handle.
        provider.onData(msg(R"({"eventid":"new_dialog_tarn"})"));
        // The empty list of messages is valid, so the error comes from the missing callback and
        // not from the data.
        provider.onData(
            msg(R"({"eventid":"message_from_tarn","text":{"dialog_id":"d","client":"c","messages":[]}})"));
        // One error for each of the two messages; the two before them added none.
        QCOMPARE(logs.linesMatching("[E] DesktopEventsDataProvider:onData:listeners data:").size(), 2);
    }

    void orderAndChangesDuringDispatch() {
        DesktopEventsDataProvider provider;
        QStringList order;
        // Made first, because the callback of "a" captures it, and not registered until that
        // callback runs.
        auto late = std::make_shared<EventsListener>();
        late->onLiveEvent = [&](QString) { order << "late"; };
        auto a = std::make_shared<EventsListener>();
        auto b = std::make_shared<EventsListener>();
        a->onLiveEvent = [&](QString) {
            // Runs twice during the first message, since "a" is registered twice. The second run
            // asks to remove "b" again, which must do no harm.
            order << "a";
            // Changes made by a callback apply from the next message on.
            provider.removeListener(b);
            provider.addListener(late);
        };
        b->onLiveEvent = [&](QString) { order << "b"; };
        provider.addListener(a);
        provider.addListener(b);
        provider.addListener(a);  // the same listener twice is called twice
        provider.addListener(nullptr);
        // "a", "b" and "a" again make three; the null listener is not counted.
        QCOMPARE(provider.listenerCount(), 3);
        const QString live = msg(R"({"eventid":"live","text":{"data":{"clientId":"x"}}})");
        provider.onData(live);
        // "b" is still called although the first "a" had removed it, and "late" is not heard
        // although it was added: the dispatch works on the listeners as they were when the message
        // came in.
        QCOMPARE(order, QStringList({"a", "b", "a"}));
        order.clear();
        // Clears what the callbacks left behind, including "late", so that the second half starts
        // from an empty list.
        provider.removeAllListeners();
        provider.addListener(b);
        provider.addListener(a);
        // A removal between two messages takes effect at once. If "a" were still registered, its
        // callback would write "a" into the order.
        provider.removeListener(a);
        provider.onData(live);
        QCOMPARE(order, QStringList({"b"}));
    }
};

}  // namespace softdesk

// As the test class lives in a .cpp file, its moc output has to be included here, below the class.
SOFTDESK_TEST_MAIN(softdesk::EventsDispatchTest)
#include "events_dispatch_test.moc"
