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

class CounterBloc : public BaseBloc<Counter> {
public:
    explicit CounterBloc(Transformer t) : BaseBloc<Counter>("CounterBloc", Counter{}) {
        on<SetLater>(&CounterBloc::_onSetLater, t);
        on<Fail>(&CounterBloc::_onFail);
    }
    QList<int> started;
    QList<int> finished;

private:
    QCoro::Task<> _onSetLater(SetLater e, Emitter<Counter> emitter) {
        started << e.value;
        if (e.delayMs > 0) co_await QCoro::sleepFor(std::chrono::milliseconds(e.delayMs));
        if (emitter.isDone()) co_return;
        finished << e.value;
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

    void sequentialKeepsArrivalOrder() {
        CounterBloc bloc(Transformer::Sequential);
        bloc.add(SetLater{1, 40});
        bloc.add(SetLater{2, 0});
        bloc.add(SetLater{3, 10});
        QCOMPARE(bloc.started, QList<int>({1}));  // the others wait
        QTRY_COMPARE(bloc.finished, QList<int>({1, 2, 3}));
        QCOMPARE(bloc.started, QList<int>({1, 2, 3}));
        QCOMPARE(bloc.state().value, 3);
    }

    void concurrentRunsAtOnce() {
        CounterBloc bloc(Transformer::Concurrent);
        bloc.add(SetLater{1, 40});
        bloc.add(SetLater{2, 0});
        QCOMPARE(bloc.started, QList<int>({1, 2}));
        QTRY_COMPARE(bloc.finished, QList<int>({2, 1}));
    }

    void droppableDropsWhileOneRuns() {
        CounterBloc bloc(Transformer::Droppable);
        bloc.add(SetLater{1, 30});
        bloc.add(SetLater{2, 0});
        bloc.add(SetLater{3, 0});
        QTRY_COMPARE(bloc.finished, QList<int>({1}));
        QCOMPARE(bloc.started, QList<int>({1}));
        bloc.add(SetLater{4, 0});  // nothing runs now: accepted
        QTRY_COMPARE(bloc.finished, QList<int>({1, 4}));
    }

    void restartableDropsStaleEmits() {
        CounterBloc bloc(Transformer::Restartable);
        QSignalSpy spy(&bloc, &BlocBase::stateChanged);
        bloc.add(SetLater{1, 60});
        bloc.add(SetLater{2, 10});
        QTRY_COMPARE(bloc.state().value, 2);
        QTest::qWait(100);  // the first handler wakes up after the second
        QCOMPARE(bloc.state().value, 2);
        QCOMPARE(bloc.finished, QList<int>({2}));  // the superseded handler saw its emitter done
        QCOMPARE(spy.count(), 1);
    }

    void onIfSkipsUnlessExactStateType() {
        test::LogCapture logs;
        ListBloc bloc;
        bloc.add(Refresh{});  // Loading
        bloc.add(Become{LoadedMore{}});
        bloc.add(Refresh{});  // a subclass of Loaded does not count
        QCOMPARE(bloc.refreshes, 0);
        bloc.add(Become{Loaded{}});
        bloc.add(Refresh{});
        QCOMPARE(bloc.refreshes, 1);
        const QStringList skips = logs.matching("ListBloc:onIf skip");
        QCOMPARE(skips, QStringList({"ListBloc:onIf skip due to state need:Loaded exist:Loading",
                                     "ListBloc:onIf skip due to state need:Loaded exist:LoadedMore"}));
    }

    void closeRefusesAddsAndEmits() {
        test::LogCapture logs;
        auto bloc = std::make_unique<CounterBloc>(Transformer::Concurrent);
        QSignalSpy spy(bloc.get(), &BlocBase::stateChanged);
        bloc->add(SetLater{5, 30});
        test::await(bloc->close());
        QVERIFY(bloc->isClosed());
        bloc->add(SetLater{6, 0});
        QTest::qWait(60);
        QCOMPARE(bloc->started, QList<int>({5}));
        QCOMPARE(bloc->finished, QList<int>());  // the running handler saw its emitter done
        QCOMPARE(spy.count(), 0);
        QCOMPARE(logs.matching("Cannot add new events after calling close").size(), 1);
    }

    void failingHandlerIsLoggedAndOthersGoOn() {
        test::LogCapture logs;
        CounterBloc bloc(Transformer::Concurrent);
        bloc.add(Fail{});
        bloc.add(SetLater{7, 0});
        QTRY_COMPARE(bloc.state().value, 7);
        QVERIFY(!logs.matching("handler failed").isEmpty());
    }

    void destroyedControllerLeavesRunningHandlersHarmless() {
        auto bloc = std::make_unique<CounterBloc>(Transformer::Concurrent);
        bloc->add(SetLater{1, 20});
        bloc.reset();  // the handler resumes later and must not touch it
        QTest::qWait(50);
    }
};

}  // namespace softdesk

SOFTDESK_TEST_MAIN(softdesk::BlocTest)
#include "bloc_test.moc"
