/*
 * Checks when a service's set-up runs, is repeated or is skipped, and how lifecycle listeners are
 * registered and called. A scripted subclass of App answers each initialization() from a list, so
 * the tests can follow ensureInitialized() through success, refusal, exception and waiting. Push
 * manager, call screen and lifecycle are the application's shared objects and keep their state
 * between tests. The lifecycle test therefore compares with the listener count it found and
 * removes what it added.
 */
#include "app/mobile_call_screen/mobile_call_screen.h"
#include "app/push_managers/push_manager.h"
#include "base/app_lifecycle.h"
#include "support/await.h"
#include "support/log_capture.h"
#include "support/test_main.h"

#include <QCoroTimer>

#include <chrono>

namespace softdesk {
namespace {

// A service whose initialization() answers from a script.
class ScriptedService : public App {
public:
    QList<int> script;  // 1 true, 0 false, -1 throws, 2 true after a wait
    int runs = 0;
    bool compliant = true;
    bool isPlatformCompliant() override { return compliant; }

protected:
    QCoro::Task<bool> initialization() override {
        // Past the end of the script the answer is 1, so an empty script succeeds on its first
        // run.
        const int step = script.value(runs, 1);
        // Counted before the step acts, so a run that throws also counts and the next one takes
        // the next entry.
        ++runs;
        if (step == -1) throw std::runtime_error("init failed");
        if (step == 2) co_await QCoro::sleepFor(std::chrono::milliseconds(20));
        co_return step != 0;
    }
    QString serviceName() const override { return "ScriptedService"; }
};

}  // namespace

class AppServicesTest : public QObject {
    Q_OBJECT
private slots:
    void initializesOnce() {
        ScriptedService s;
        test::await(s.ensureInitialized());
        test::await(s.ensureInitialized());
        QCOMPARE(s.runs, 1);
        QVERIFY(s.initialized());
    }

    void falseResultIsRetried() {
        ScriptedService s;
        s.script = {0, 1};
        // A false result raises nothing: the caller learns of it only from initialized(), and the
        // next call runs the set-up again.
        test::await(s.ensureInitialized());
        QVERIFY(!s.initialized());
        test::await(s.ensureInitialized());
        QVERIFY(s.initialized());
        QCOMPARE(s.runs, 2);
    }

    void failureReachesCallerAndIsRetried() {
        ScriptedService s;
        s.script = {-1, 1};
        bool threw = false;
        try {
            test::await(s.ensureInitialized());
        } catch (const std::runtime_error&) {
            threw = true;
        }
        QVERIFY(threw);
        // The running mark must be cleared on an exception too, or the next call would take the
        // set-up for still running and return at once.
        QVERIFY(!s.initializing());
        QVERIFY(!s.initialized());
        test::await(s.ensureInitialized());
        QVERIFY(s.initialized());
    }

    void secondCallerDuringRunReturnsAtOnce() {
        ScriptedService s;
        s.script = {2};
        // The coroutine starts on the call and runs up to its wait, so the service is already
        // initialising before anything is awaited.
        auto first = s.ensureInitialized();
        QVERIFY(s.initializing());
        auto second = s.ensureInitialized();
        // A finished call therefore does not mean an initialised service; the next line shows that
        // it is not.
        QVERIFY(second.isReady());  // did not wait for the run
        QVERIFY(!s.initialized());
        test::await(std::move(first));
        QVERIFY(s.initialized());
        QCOMPARE(s.runs, 1);
    }

    void nonCompliantServiceWarnsEachTime() {
        test::LogCapture logs;
        ScriptedService s;
        s.compliant = false;
        test::await(s.ensureInitialized());
        test::await(s.ensureInitialized());
        QCOMPARE(s.runs, 0);
        QCOMPARE(logs.matching("ScriptedService:ensureInitialized is not current platform (linux) compliant")
                     .size(),
                 2);
    }

    void desktopFamiliesAreNotCompliant() {
        test::LogCapture logs;
        QVERIFY(!appPushManager().isPlatformCompliant());
        QVERIFY(!appMobileCallScreen().isPlatformCompliant());
        test::await(appPushManager().ensureInitialized());
        QVERIFY(!appPushManager().initialized());
        // One line from the direct question above and one from ensureInitialized(), which asks
        // again. The call screen was asked once.
        QCOMPARE(logs.matching("UnsupportedPushManager:isPlatformCompliant").size(), 2);
        QCOMPARE(logs.matching("UnsupportedMobileCallScreen:isPlatformCompliant").size(), 1);
        QVERIFY(!test::await(appPushManager().getPushToken()).has_value());
    }

    void lifecycleListenerRegistry() {
        test::LogCapture logs;
        AppLifecycle& lifecycle = appLifecycle();
        test::await(lifecycle.ensureInitialized());
        const auto before = lifecycle.listenerCount();
        QStringList heard;
        auto failing = std::make_shared<AppLifecycleListener>();
        failing->onPaused = [] { throw std::runtime_error("listener broke"); };
        auto twice = std::make_shared<AppLifecycleListener>();
        twice->onPaused = [&] { heard << "twice"; };
        twice->onResumed = [&] { heard << "resumed"; };
        auto stranger = std::make_shared<AppLifecycleListener>();

        lifecycle.addListener(nullptr);  // absent: nothing
        lifecycle.addListener(failing);
        lifecycle.addListener(twice);
        lifecycle.addListener(twice);
        lifecycle.removeListener(stranger);  // not registered: nothing
        // The failing listener and the same listener twice make 3; the null one and the removed
        // stranger change nothing.
        QCOMPARE(lifecycle.listenerCount(), before + 3);

        lifecycle.didChangeAppLifecycleState(AppLifecycleState::paused);
        // Registered twice, so called twice, although the listener before it threw.
        QCOMPARE(heard, QStringList({"twice", "twice"}));
        QCOMPARE(logs.matching("AppLifecycle:onPaused:").size(), 1);
        QVERIFY(logs.messages().contains("AppLifecycle:didChangeAppLifecycleState state:paused"));

        lifecycle.removeListener(twice);  // first occurrence only
        // Left are the failing listener, which has no onResumed and is passed over, and one entry
        // of the other, so "resumed" is heard once.
        lifecycle.didChangeAppLifecycleState(AppLifecycleState::resumed);
        QCOMPARE(heard.last(), "resumed");
        QCOMPARE(heard.count("resumed"), 1);
        // The callbacks refer to the local list, so they must leave the shared registry before
        // this function ends.
        lifecycle.removeListener(twice);
        lifecycle.removeListener(failing);
        QCOMPARE(lifecycle.listenerCount(), before);
    }
};

}  // namespace softdesk

SOFTDESK_TEST_MAIN(softdesk::AppServicesTest)
#include "app_services_test.moc"
