/*
 * Tests two caches that hand out a stored value, refresh it once it is too old and tell callbacks
 * about the new one, and a debouncer that joins quick calls into one. Time and server are under
 * the test's control: Clock moves when told to, and FakeServer holds a fetch back until answer()
 * or fail() is called. startGet() begins a get without waiting, so a test can look at the state in
 * between. A typical test loads a value, moves the clock past the limit, gets again and then
 * releases the refresh.
 */
#include "services/cache/callback_cache.h"
#include "services/debouncer.h"
#include "support/await.h"
#include "support/log_capture.h"
#include "support/test_main.h"

#include <QElapsedTimer>
#include <QSet>
#include <QTest>

#include <stdexcept>

using softdesk::CallbackCache;
using softdesk::MultiCallbackCache;
using softdesk::OperationCanceled;
namespace test = softdesk::test;

using List = QStringList;

// A server list whose answers the test releases one by one.
class FakeServer : public QObject {
    Q_OBJECT
public:
    // Counted when a fetch begins, before it waits, so a test can tell at once whether a get went
    // to the server.
    int fetches = 0;

    // The returned function may be called repeatedly. Its coroutines wait for the same signal, so
    // one answer() or fail() releases those waiting at that moment.
    std::function<QCoro::Task<List>()> fetch() {
        return [this]() -> QCoro::Task<List> {
            ++fetches;
            co_await qCoro(this, &FakeServer::answered);
            // Read after the wait: the outcome is decided by what was called last, not by what
            // held when the fetch began.
            if (_fail) throw std::runtime_error("server down");
            co_return _answer;
        };
    }
    void answer(List value) {
        // The result is stored before the signal, as a resumed coroutine reads it straight away.
        _fail = false;
        _answer = std::move(value);
        emit answered();
        settle();
    }
    void fail() {
        _fail = true;
        emit answered();
        settle();
    }
    // Lets the resumed coroutines run to their ends.
    static void settle() {
        // A resumed coroutine may queue further events for the ones waiting on it, so one round is
        // not enough; the fixed count keeps the loop finite.
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
    }

signals:
    void answered();

private:
    List _answer;
    bool _fail = false;
};

// Starts a get and keeps its result, without awaiting it.
template <typename Cache>
struct PendingGet {
    std::optional<List> value;
    std::exception_ptr error;
    // Set for a value and for an error alike; with neither it tells that the get still waits.
    bool done = false;
};

template <typename Cache, typename... Args>
std::shared_ptr<PendingGet<Cache>> startGet(Cache& cache, Args... args) {
    auto pending = std::make_shared<PendingGet<Cache>>();
    // The lambda captures nothing and takes what it needs as parameters, which are copied into the
    // coroutine; captures would be gone with the lambda at the end of this statement. Dropping the
    // task does not stop the coroutine. The cache is held by reference and has to outlive it.
    [](Cache& c, std::shared_ptr<PendingGet<Cache>> p, Args... a) -> QCoro::Task<> {
        try {
            p->value = co_await c.get(a...);
        } catch (...) {
            p->error = std::current_exception();
        }
        p->done = true;
    }(cache, pending, args...);
    return pending;
}

// A list that knows whether it was copied from a destroyed one: reading a
// cache's emptied value must never reach a caller.
class Tracked {
public:
    Tracked() { live().insert(this); }
    explicit Tracked(List items) : items(std::move(items)) { live().insert(this); }
    // The source's address is looked up among the living objects. The mark is passed on, so a copy
    // of a copy still shows that the first source was dead.
    Tracked(const Tracked& other) : items(other.items), fromDead(other.fromDead || !live().contains(&other)) {
        live().insert(this);
    }
    Tracked& operator=(const Tracked& other) {
        items = other.items;
        fromDead = other.fromDead || !live().contains(&other);
        return *this;
    }
    ~Tracked() { live().remove(this); }

    List items;
    bool fromDead = false;

private:
    // Holds the address of each living instance: constructors add theirs, the destructor removes
    // it.
    static QSet<const Tracked*>& live() {
        static QSet<const Tracked*> instances;
        return instances;
    }
};

struct Clock {
    QDateTime now = QDateTime(QDate(2026, 12, 15), QTime(12, 0));
    // The function points back to this Clock, so a test declares the clock before the cache that
    // uses it.
    softdesk::CacheClock fn() {
        return [this] { return now; };
    }
    void advance(int ms) { now = now.addMSecs(ms); }
};

class CachesTest : public QObject {
    Q_OBJECT
private slots:
    void firstLoadIsShared() {
        Clock clock;
        FakeServer server;
        CallbackCache<List> cache(clock.fn());
        auto a = startGet(cache, server.fetch(), CallbackCache<List>::Update{});
        auto b = startGet(cache, server.fetch(), CallbackCache<List>::Update{});
        // The second get joined the fetch of the first, and the one answer completes both.
        QCOMPARE(server.fetches, 1);
        server.answer({"x"});
        QVERIFY(a->done && b->done);
        QCOMPARE(*a->value, List{"x"});
        QCOMPARE(*b->value, List{"x"});
    }

    void staleWhileRevalidate() {
        Clock clock;
        FakeServer server;
        CallbackCache<List> cache(clock.fn());
        auto first = startGet(cache, server.fetch(), CallbackCache<List>::Update{});
        server.answer({"v1"});
        QVERIFY(first->done);

        // At 4 s the value is still fresh and no fetch starts. The 2 s added below make its age 6
        // s, which is past the limit.
        clock.advance(4000);
        QCOMPARE(test::await(cache.get(server.fetch(), {})), List{"v1"});
        QCOMPARE(server.fetches, 1);

        clock.advance(2000);
        List heardByStarter;
        List heardByOther;
        // The get returns the stale v1 without waiting for the server; v2 reaches its callback
        // later.
        QCOMPARE(test::await(cache.get(server.fetch(), [&](const List& l) { heardByStarter = l; })),
                 List{"v1"});
        QCOMPARE(server.fetches, 2);
        // A refresh is running: stale value, nothing new started.
        QCOMPARE(test::await(cache.get(server.fetch(), [&](const List& l) { heardByOther = l; })),
                 List{"v1"});
        QCOMPARE(server.fetches, 2);
        server.answer({"v2"});
        QCOMPARE(heardByStarter, List{"v2"});
        // This cache tells only the get that started the refresh. One that came while it ran gets
        // the stale value and hears nothing more.
        QVERIFY(heardByOther.isEmpty());
        // The age counts from the refresh, so v2 is fresh and the count stays at 2.
        QCOMPARE(test::await(cache.get(server.fetch(), {})), List{"v2"});
        QCOMPARE(server.fetches, 2);
    }

    void failedRefreshEmptiesTheCache() {
        Clock clock;
        FakeServer server;
        CallbackCache<List> cache(clock.fn());
        // The result may be dropped here: the running coroutine holds its own share of it.
        startGet(cache, server.fetch(), CallbackCache<List>::Update{});
        server.answer({"v1"});
        clock.advance(6000);
        bool called = false;
        softdesk::test::LogCapture logs;
        // The caller has v1 before the refresh fails, so the failure shows up in the log alone.
        QCOMPARE(test::await(cache.get(server.fetch(), [&](const List&) { called = true; })), List{"v1"});
        server.fail();
        QVERIFY(!called);
        QCOMPARE(logs.matching("CallbackCache:onError").size(), 1);
        // The next get waits for a new fetch.
        auto next = startGet(cache, server.fetch(), CallbackCache<List>::Update{});
        // Still waiting: the old v1 is not served a second time. The third fetch is this one,
        // after the first load and the failed refresh.
        QVERIFY(!next->done);
        QCOMPARE(server.fetches, 3);
        server.answer({"v3"});
        QCOMPARE(*next->value, List{"v3"});
    }

    // A refresh whose fetch fails before it first suspends (a settings
    // record that cannot be read) hands the caller the stale list; the
    // cache is empty afterwards.
    void refreshFailingAtOnce_data() {
        QTest::addColumn<bool>("multi");
        QTest::newRow("CallbackCache") << false;
        QTest::newRow("MultiCallbackCache") << true;
    }
    void refreshFailingAtOnce() {
        QFETCH(bool, multi);
        Clock clock;
        int fetches = 0;
        bool fail = false;
        // Without a co_await this coroutine ends or throws within the call itself, so the cache is
        // emptied while get() is still on its way to returning the old value.
        auto fetch = [&]() -> QCoro::Task<Tracked> {
            ++fetches;
            if (fail) throw std::runtime_error("no settings are stored");
            // The number is that of the fetch, and the failed one counts too: v1, then a failure,
            // then v3.
            co_return Tracked(List{"v" + QString::number(fetches)});
        };
        bool called = false;
        auto onUpdate = [&](const Tracked&) { called = true; };
        softdesk::test::LogCapture logs;
        // Runs the same steps on either cache. A failed check leaves just this lambda, and the
        // test function goes on after it.
        auto run = [&](auto& cache) {
            QCOMPARE(test::await(cache.get(fetch, onUpdate)).items, List{"v1"});
            clock.advance(6000);
            fail = true;
            // get() must have copied the value before the refresh emptied the cache; a copy made
            // afterwards has a dead source and sets fromDead.
            const Tracked stale = test::await(cache.get(fetch, onUpdate));
            QVERIFY(!stale.fromDead);
            QCOMPARE(stale.items, List{"v1"});
            QCOMPARE(fetches, 2);
            QVERIFY(!called);
            QVERIFY(!cache.hasValue());
            fail = false;
            QCOMPARE(test::await(cache.get(fetch, onUpdate)).items, List{"v3"});
        };
        if (multi) {
            MultiCallbackCache<Tracked> cache(clock.fn());
            run(cache);
        } else {
            CallbackCache<Tracked> cache(clock.fn());
            run(cache);
            QCOMPARE(logs.matching("CallbackCache:onError").size(), 1);
        }
    }

    void firstLoadFailureReachesTheCaller() {
        Clock clock;
        FakeServer server;
        MultiCallbackCache<List> cache(clock.fn());
        // This cache's get takes a callback identity as its third argument; null is passed for
        // none.
        auto a = startGet(cache, server.fetch(), MultiCallbackCache<List>::Update{},
                          static_cast<const void*>(nullptr));
        server.fail();
        // With no older value to fall back on, the error goes to the waiting caller. Nothing is
        // kept of it, so the next get fetches anew.
        QVERIFY(a->done && a->error);
        QVERIFY(!cache.hasValue());
        auto b = startGet(cache, server.fetch(), MultiCallbackCache<List>::Update{},
                          static_cast<const void*>(nullptr));
        QCOMPARE(server.fetches, 2);
        server.answer({"ok"});
        QCOMPARE(*b->value, List{"ok"});
    }

    void disposeDuringFirstLoad() {
        Clock clock;
        FakeServer server;
        CallbackCache<List> cache(clock.fn());
        auto a = startGet(cache, server.fetch(), CallbackCache<List>::Update{});
        // The server has not answered, yet the waiting get ends, with OperationCanceled; it would
        // hang otherwise.
        test::await(cache.dispose());
        FakeServer::settle();
        QVERIFY(a->done);
        QVERIFY_THROWS_EXCEPTION(OperationCanceled, std::rethrow_exception(a->error));
        // The fetch itself was still waiting. Its late answer must not fill a cache that was
        // disposed.
        server.answer({"late"});
        QVERIFY(!cache.hasValue());
    }

    void multiCallbacksHearTheNextRefresh() {
        Clock clock;
        FakeServer server;
        MultiCallbackCache<List> cache(clock.fn());
        startGet(cache, server.fetch(), MultiCallbackCache<List>::Update{},
                 static_cast<const void*>(nullptr));
        server.answer({"v1"});

        QStringList order;
        auto callback = [&order](QString name) {
            return [&order, name](const List& l) { order << name + "=" + l.join(','); };
        };
        // The value is fresh, so these gets start no fetch, but their callbacks are kept for the
        // next refresh.
        for (const char* name : {"a", "b", "c"})
            test::await(cache.get(server.fetch(), callback(name)));
        QCOMPARE(server.fetches, 1);
        QVERIFY(order.isEmpty());
        clock.advance(5001);
        // A failing callback does not stop the others.
        test::await(cache.get(server.fetch(), [](const List&) { throw std::runtime_error("view gone"); }));
        // Comes while the refresh runs and is still told, unlike in CallbackCache.
        test::await(cache.get(server.fetch(), callback("d")));
        QCOMPARE(server.fetches, 2);
        softdesk::test::LogCapture logs;
        server.answer({"v2"});
        // The latest callback is called first. The failing one was added between c and d, so it is
        // called after d; c, b and a still follow, and it leaves one log line.
        QCOMPARE(order, QStringList({"d=v2", "c=v2", "b=v2", "a=v2"}));
        QCOMPARE(logs.matching("MultiCallbackCache:_loopStack").size(), 1);
        // A callback is dropped once called, the failing one included, so a view that wants later
        // updates has to get again.
        QCOMPARE(cache.pendingCallbacks(), std::size_t(0));

        // The same callback identity is kept once.
        int key = 0;
        int calls = 0;
        // The address of `key` is the identity. The two lambdas are different objects, but the
        // second takes the place of the first or is left out, so one remains.
        test::await(cache.get(
            server.fetch(), [&](const List&) { ++calls; }, &key));
        test::await(cache.get(
            server.fetch(), [&](const List&) { ++calls; }, &key));
        QCOMPARE(cache.pendingCallbacks(), std::size_t(1));
    }

    void debouncerRunsOnceAfterQuiet() {
        softdesk::Debouncer debouncer(60);
        int runs = 0;
        QElapsedTimer sinceLast;
        qint64 ranAfter = -1;
        // Calls back to back: no timer can fire between them.
        for (int i = 0; i < 3; ++i) {
            debouncer.run([&] {
                ++runs;
                ranAfter = sinceLast.elapsed();
            });
            // Restarted after each run(), so the callback measures its distance from the last
            // call, not from the first.
            sinceLast.start();
        }
        QTRY_COMPARE_WITH_TIMEOUT(runs, 1, 5000);
        // A little under 60, as a timer may fire slightly early. A run timed from an earlier call
        // could pass here, but one per call would break the count.
        QVERIFY(ranAfter >= 55);
        // Longer than the 60 ms delay, so a second run left over from the earlier calls would show
        // in the count.
        QTest::qWait(100);
        QCOMPARE(runs, 1);
        QVERIFY(!debouncer.isPending());

        debouncer.run([&] { ++runs; });
        QVERIFY(debouncer.isPending());
        debouncer.cancel();
        // Again past the delay: the cancelled run must not come late.
        QTest::qWait(100);
        QCOMPARE(runs, 1);
    }
};

SOFTDESK_TEST_MAIN(CachesTest)
#include "caches_test.moc"
