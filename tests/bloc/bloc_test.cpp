#include "bloc/base/base_bloc.h"
#include "support/await.h"
#include "support/log_capture.h"
#include "support/test_main.h"

#include <QCoroTimer>
#include <QSignalSpy>

#include <chrono>

namespace softdesk {
namespace {

using namespace std::chrono_literals;

struct Counter {
    int value = 0;
    bool operator==(const Counter&) const = default;
};

// Sets the value after a delay.
struct SetLater {
    int value;
    int delayMs;
};
struct Fail {};
// Notes its value at once (an event of another type than SetLater).
struct Mark {
    int value;
};
// Adds the given events from inside its handler, noting what had started
// when each add returned.
struct AddFromHandler {
    QList<int> values;
};

class CounterBloc : public BaseBloc<Counter> {
public:
    explicit CounterBloc(Transformer t) : BaseBloc<Counter>("CounterBloc", Counter{}) {
        on<SetLater>(&CounterBloc::_onSetLater, t);
        on<Fail>(&CounterBloc::_onFail);
        on<Mark>([this](Mark e, Emitter<Counter>) -> QCoro::Task<> {
            started << e.value;
            journal << QString::number(e.value);
            co_return;
        });
        on<AddFromHandler>([this](AddFromHandler e, Emitter<Counter>) -> QCoro::Task<> {
            for (int value : e.values) {
                add(Mark{value});
                journal << "added " + QString::number(value);
            }
            journal << "adder ends";
            co_return;
        });
    }
    QList<int> started;
    QList<int> finished;
    // Handlers superseded or closed while they waited.
    QList<int> dropped;
    // Starts and ends, in order.
    QStringList journal;

private:
    QCoro::Task<> _onSetLater(SetLater e, Emitter<Counter> emitter) {
        started << e.value;
        journal << "start " + QString::number(e.value);
        if (e.delayMs > 0) co_await QCoro::sleepFor(std::chrono::milliseconds(e.delayMs));
        if (emitter.isDone()) {
            dropped << e.value;
            co_return;
        }
        finished << e.value;
        journal << "end " + QString::number(e.value);
        emitter(Counter{e.value});
    }
    QCoro::Task<> _onFail(Fail, Emitter<Counter>) {
        throw std::runtime_error("handler failed");
        co_return;
    }
};

// A family of states where one class derives from another.
struct Loading {
    bool operator==(const Loading&) const = default;
};
struct Loaded {
    int items = 0;
    bool operator==(const Loaded&) const = default;
};
struct LoadedMore : Loaded {
    bool operator==(const LoadedMore&) const = default;
};
using ListState = std::variant<Loading, Loaded, LoadedMore>;

struct Refresh {};
struct Become {
    ListState state;
};

class ListBloc : public BaseBloc<ListState> {
public:
    ListBloc() : BaseBloc<ListState>("ListBloc", Loading{}) {
        onIf<Refresh, Loaded>([this](Refresh, Emitter<ListState>) -> QCoro::Task<> {
            ++refreshes;
            co_return;
        });
        on<Become>([](Become e, Emitter<ListState> emitter) -> QCoro::Task<> {
            emitter(e.state);
            co_return;
        });
    }
    int refreshes = 0;
};

}  // namespace

class BlocTest : public QObject {
    Q_OBJECT
private slots:
    void equalStatesAreNotRepublished() {
        CounterBloc bloc(Transformer::Sequential);
        QSignalSpy spy(&bloc, &BlocBase::stateChanged);
        bloc.add(SetLater{0, 0});  // equal to the initial state, but the first emit
        bloc.add(SetLater{0, 0});
        bloc.add(SetLater{3, 0});
        bloc.add(SetLater{3, 0});
        QTRY_COMPARE(bloc.finished.size(), 4);
        QCOMPARE(spy.count(), 2);
        QCOMPARE(bloc.state().value, 3);
    }

    // Events added together: the second and third wait for the first, also
    // while it has not started yet.
    void sequentialKeepsArrivalOrder() {
        CounterBloc bloc(Transformer::Sequential);
        bloc.add(SetLater{1, 40});
        bloc.add(SetLater{2, 0});
        bloc.add(SetLater{3, 10});
        QTRY_COMPARE(bloc.finished, QList<int>({1, 2, 3}));
        QCOMPARE(bloc.journal, QStringList({"start 1", "end 1", "start 2", "end 2", "start 3", "end 3"}));
        QCOMPARE(bloc.state().value, 3);
    }

    // One that waits does not hold up the next.
    void concurrentRunsAtOnce() {
        CounterBloc bloc(Transformer::Concurrent);
        bloc.add(SetLater{1, 40});
        bloc.add(SetLater{2, 0});
        QTRY_COMPARE(bloc.finished, QList<int>({2, 1}));
        QCOMPARE(bloc.journal, QStringList({"start 1", "start 2", "end 2", "end 1"}));
    }

    // An event taken in counts as running before its handler started.
    void droppableDropsWhileOneRuns() {
        CounterBloc bloc(Transformer::Droppable);
        bloc.add(SetLater{1, 30});
        bloc.add(SetLater{2, 0});
        QTRY_COMPARE(bloc.started, QList<int>({1}));
        bloc.add(SetLater{3, 0});
        QTRY_COMPARE(bloc.finished, QList<int>({1}));
        QCOMPARE(bloc.started, QList<int>({1}));
        bloc.add(SetLater{4, 0});  // nothing runs now: accepted
        QTRY_COMPARE(bloc.finished, QList<int>({1, 4}));
        QCOMPARE(bloc.started, QList<int>({1, 4}));
    }

    // A newer event supersedes a running handler (its emits go nowhere) and
    // one that has not started yet (it never starts).
    void restartableDropsStaleEmits_data() {
        QTest::addColumn<bool>("firstStarted");
        QTest::newRow("superseded while running") << true;
        QTest::newRow("superseded before starting") << false;
    }
    void restartableDropsStaleEmits() {
        QFETCH(bool, firstStarted);
        CounterBloc bloc(Transformer::Restartable);
        QSignalSpy spy(&bloc, &BlocBase::stateChanged);
        bloc.add(SetLater{1, 60});
        if (firstStarted) QTRY_COMPARE(bloc.started, QList<int>({1}));
        bloc.add(SetLater{2, 10});
        QTRY_COMPARE(bloc.state().value, 2);
        if (firstStarted) {
            QTRY_COMPARE(bloc.dropped, QList<int>({1}));  // it woke up to a done emitter
            QCOMPARE(bloc.started, QList<int>({1, 2}));
        } else {
            QCOMPARE(bloc.started, QList<int>({2}));
        }
        QCOMPARE(bloc.state().value, 2);
        QCOMPARE(bloc.finished, QList<int>({2}));
        QCOMPARE(spy.count(), 1);
    }

    // An add returns before the handler starts, inside a handler too: the
    // adder goes on to its end first; handlers start in the order of adds,
    // whatever their event types.
    void addStartsTheHandlerAfterTheAdderGoesOn() {
        CounterBloc bloc(Transformer::Concurrent);
        bloc.add(Mark{1});
        QVERIFY(bloc.started.isEmpty());
        QTRY_COMPARE(bloc.started, QList<int>({1}));

        bloc.journal.clear();
        bloc.add(AddFromHandler{{2, 3}});
        bloc.add(SetLater{4, 0});
        bloc.add(Mark{5});
        QTRY_COMPARE(bloc.journal.size(), 8);
        // 2 and 3 were added after 4 and 5.
        QCOMPARE(bloc.journal,
                 QStringList({"added 2", "added 3", "adder ends", "start 4", "end 4", "5", "2", "3"}));
    }

    void onIfSkipsUnlessExactStateType() {
        test::LogCapture logs;
        ListBloc bloc;
        bloc.add(Refresh{});  // Loading
        bloc.add(Become{LoadedMore{}});
        bloc.add(Refresh{});  // a subclass of Loaded does not count
        QTRY_COMPARE(logs.matching("ListBloc:onIf skip").size(), 2);
        QCOMPARE(bloc.refreshes, 0);
        bloc.add(Become{Loaded{}});
        bloc.add(Refresh{});
        QTRY_COMPARE(bloc.refreshes, 1);
        const QStringList skips = logs.matching("ListBloc:onIf skip");
        QCOMPARE(skips, QStringList({"ListBloc:onIf skip due to state need:Loaded exist:Loading",
                                     "ListBloc:onIf skip due to state need:Loaded exist:LoadedMore"}));
    }

    void closeRefusesAddsAndEmits() {
        test::LogCapture logs;
        auto bloc = std::make_unique<CounterBloc>(Transformer::Concurrent);
        QSignalSpy spy(bloc.get(), &BlocBase::stateChanged);
        bloc->add(SetLater{5, 30});
        QTRY_COMPARE(bloc->started, QList<int>({5}));
        test::await(bloc->close());
        QVERIFY(bloc->isClosed());
        bloc->add(SetLater{6, 0});
        QTRY_COMPARE(bloc->dropped, QList<int>({5}));  // the running handler saw its emitter done
        QCOMPARE(bloc->started, QList<int>({5}));
        QCOMPARE(bloc->finished, QList<int>());
        QCOMPARE(spy.count(), 0);
        QCOMPARE(logs.matching("Cannot add new events after calling close").size(), 1);
    }

    // Two events added just before close: none starts; each that the
    // transformer took in is logged as an add after close.
    void closeDropsEventsNotStarted_data() {
        QTest::addColumn<Transformer>("transformer");
        QTest::addColumn<int>("refused");
        // clang-format off
        QTest::newRow("concurrent")  << Transformer::Concurrent  << 2;
        QTest::newRow("sequential")  << Transformer::Sequential  << 2;  // one to start, one waiting
        QTest::newRow("droppable")   << Transformer::Droppable   << 1;  // the second was dropped
        QTest::newRow("restartable") << Transformer::Restartable << 1;  // the first was superseded
        // clang-format on
    }
    void closeDropsEventsNotStarted() {
        QFETCH(Transformer, transformer);
        QFETCH(int, refused);
        test::LogCapture logs;
        CounterBloc bloc(transformer);
        bloc.add(SetLater{1, 0});
        bloc.add(SetLater{2, 0});
        test::await(bloc.close());
        QTRY_COMPARE(logs.matching("Cannot add new events after calling close (SetLater)").size(), refused);
        QVERIFY(bloc.started.isEmpty());
    }

    void failingHandlerIsLoggedAndOthersGoOn() {
        test::LogCapture logs;
        CounterBloc bloc(Transformer::Concurrent);
        bloc.add(Fail{});
        bloc.add(SetLater{7, 0});
        QTRY_COMPARE(bloc.state().value, 7);
        QVERIFY(!logs.matching("handler failed").isEmpty());
    }

    void destroyedControllerLeavesHandlersHarmless_data() {
        QTest::addColumn<bool>("started");
        QTest::newRow("running handler") << true;
        QTest::newRow("handler not started") << false;
    }
    void destroyedControllerLeavesHandlersHarmless() {
        QFETCH(bool, started);
        auto bloc = std::make_unique<CounterBloc>(Transformer::Concurrent);
        bloc->add(SetLater{1, 20});
        if (started) QTRY_COMPARE(bloc->started, QList<int>({1}));
        bloc.reset();  // the handler resumes (or would start) later and must not touch it
        QTest::qWait(50);
    }
};

}  // namespace softdesk

SOFTDESK_TEST_MAIN(softdesk::BlocTest)
#include "bloc_test.moc"
