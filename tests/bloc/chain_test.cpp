/*
 * Checks that controllers built on the abstract blocs register as listeners when constructed, hear
 * signals while open, and unregister on close or, failing that, on destruction. Lifecycle and
 * internet listeners are process-wide, so their counts are compared with those taken at the start
 * of a test. The events repository is local to each test, starts with no listeners, and is
 * declared before the controllers so that it outlives them.
 */
#include "bloc/base/abstract_events_bloc.h"
#include "support/await.h"
#include "support/log_capture.h"
#include "support/test_main.h"

namespace softdesk {
namespace {

// Carries no data, so two of them are always equal. The tests here watch listeners and log lines,
// not states.
struct Idle {
    bool operator==(const Idle&) const = default;
};

// Overrides nothing, which makes it the measure for what the base classes do by themselves.
class QuietBloc : public AbstractEventsBloc<Idle> {
public:
    explicit QuietBloc(EventsRepository* events) : AbstractEventsBloc<Idle>(events, "QuietBloc", Idle{}) {}
};

// Counts the signals that reach its overrides. The counters stay readable after close, since
// closing does not destroy the object.
class ListeningBloc : public AbstractEventsBloc<Idle> {
public:
    explicit ListeningBloc(EventsRepository* events)
        : AbstractEventsBloc<Idle>(events, "ListeningBloc", Idle{}) {}
    void onPausedLifecycle() override {
        // The base handler writes the log line that overridesHearTheirSignalsUntilClose looks for;
        // without this call it would be missing.
        AbstractEventsBloc<Idle>::onPausedLifecycle();
        ++paused;
    }
    void onInternetOnline() override {
        AbstractEventsBloc<Idle>::onInternetOnline();
        ++online;
    }
    void onCallEvent(QString clientId, QString caller, QString called) override {
        calls << QStringList{clientId, caller, called};
    }
    int paused = 0;
    int online = 0;
    QList<QStringList> calls;
};

// Sits on the internet-level base and takes no repository, so it adds itself to the lifecycle and
// internet lists but not to the events list.
class InternetOnlyBloc : public AbstractInternetBloc<Idle> {
public:
    InternetOnlyBloc() : AbstractInternetBloc<Idle>("InternetOnlyBloc", Idle{}) {}
};

}  // namespace

class ChainTest : public QObject {
    Q_OBJECT
private slots:
    void constructAndCloseLeavesListenerListsAsTheyWere() {
        EventsRepository events;
        const auto lifecycleBefore = appLifecycle().listenerCount();
        const auto internetBefore = appInternetChecker().listenerCount();
        {
            InternetOnlyBloc internetBloc;
            QuietBloc eventsBloc(&events);
            // Both controllers listen here and to the internet checker, hence plus 2; the
            // repository counts 1, for the events-level one.
            QCOMPARE(appLifecycle().listenerCount(), lifecycleBefore + 2);
            QCOMPARE(appInternetChecker().listenerCount(), internetBefore + 2);
            QCOMPARE(events.listenerCount(), 1);
            test::await(internetBloc.close());
            test::await(eventsBloc.close());
            QCOMPARE(appLifecycle().listenerCount(), lifecycleBefore);
            QCOMPARE(appInternetChecker().listenerCount(), internetBefore);
            QCOMPARE(events.listenerCount(), 0);
        }
        // The destructors have run by now on closed controllers, and must not have changed the
        // counts a second time.
        QCOMPARE(appLifecycle().listenerCount(), lifecycleBefore);
        QCOMPARE(events.listenerCount(), 0);
    }

    void unclosedControllerUnregistersOnDestruction() {
        EventsRepository events;
        const auto before = appLifecycle().listenerCount();
        { QuietBloc bloc(&events); }
        // The controller went out of scope without close, so its destructor had to remove it from
        // the lists.
        QCOMPARE(appLifecycle().listenerCount(), before);
        QCOMPARE(events.listenerCount(), 0);
    }

    void debugLinesComeInOrder() {
        // Must exist before the controller, or the constructor and addListeners lines would be
        // lost.
        test::LogCapture logs;
        EventsRepository events;
        QuietBloc bloc(&events);
        test::await(bloc.close());
        QCOMPARE(logs.matching("QuietBloc:"), QStringList({"QuietBloc:constructor", "QuietBloc:addListeners",
                                                           "QuietBloc:close", "QuietBloc:removeListeners"}));
    }

    void overridesHearTheirSignalsUntilClose() {
        test::LogCapture logs;
        EventsRepository events;
        QuietBloc quiet(&events);
        ListeningBloc bloc(&events);
        appLifecycle().didChangeAppLifecycleState(AppLifecycleState::paused);
        appInternetChecker().notifyOnline();
        // The callable is run on the registered listeners, QuietBloc included, whose default
        // handler takes the call without logging.
        events.dispatch("test", [](EventsListener& l) { l.onCallEvent("c1", "380501112233", "101"); });
        QCOMPARE(bloc.paused, 1);
        QCOMPARE(bloc.online, 1);
        QCOMPARE(bloc.calls, QList<QStringList>({{"c1", "380501112233", "101"}}));
        // The default handlers of an override still write their line; an
        // events-level controller that overrides nothing writes none.
        QCOMPARE(logs.matching("ListeningBloc:onPausedLifecycle").size(), 1);
        QCOMPARE(logs.matching("QuietBloc:onCall").size(), 0);

        test::await(bloc.close());
        // The same signals again after close: the counts below must stay at 1. The repository
        // still has a listener, because quiet is open until the end.
        appLifecycle().didChangeAppLifecycleState(AppLifecycleState::paused);
        events.dispatch("test", [](EventsListener& l) { l.onCallEvent("c2", "1", "2"); });
        QCOMPARE(bloc.paused, 1);
        QCOMPARE(bloc.calls.size(), 1);
        test::await(quiet.close());
    }
};

}  // namespace softdesk

SOFTDESK_TEST_MAIN(softdesk::ChainTest)
#include "chain_test.moc"
