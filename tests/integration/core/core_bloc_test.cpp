// The shell's controller against the local service: the opening sequence,
// the version and project checks, presence, the resize upload, the
// messenger badge and the close order, with shortened timers.

#include "bloc/core/core_bloc.h"
#include "app/notifications/notification_taskbar.h"
#include "app/notifications/notifications_manager.h"
#include "base/app_version.h"
#include "data_providers/api_data_providers/call_history_data_provider.h"
#include "data_providers/api_data_providers/clients_on_site_data_provider.h"
#include "data_providers/api_data_providers/departments_data_provider.h"
#include "data_providers/api_data_providers/employees_data_provider.h"
#include "data_providers/api_data_providers/mini_crm_data_provider.h"
#include "data_providers/store_data_providers/app_info_data_provider.h"
#include "data_providers/store_data_providers/settings_data_provider.h"
#include "data_providers/store_data_providers/user_data_provider.h"
#include "models/messenger/messenger_wss_dialog_chat.h"
#include "repositories/authentication_repository.h"
#include "repositories/call_history_repository.h"
#include "repositories/call_statistic_repository.h"
#include "repositories/check_project_status_and_is_tbx_enabled_repository.h"
#include "repositories/clients_on_site_repository.h"
#include "repositories/contact_book_repository.h"
#include "repositories/settings_repository.h"
#include "repositories/user_repository.h"
#include "repositories/version_repository.h"
#include "services/storage/preferences_local_storage.h"
#include "support/await.h"
#include "support/demo_user.h"
#include "support/local_service_process.h"
#include "support/shell_stores.h"
#include "support/test_main.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

namespace softdesk {
namespace {

using Recorded = ::LocalServiceProcess::Json;

struct Toast {
    QString title;
    QString body;
};

// Stands in for the system notifications: a toast is kept in a list instead of being displayed,
// and the third argument of send is ignored.
class FakeNotifications : public NotificationsManager {
public:
    QList<Toast> sent;
    QStringList* order = nullptr;  // where a toast is logged beside other happenings
    QCoro::Task<int> send(QString title, QString body, bool) override {
        sent << Toast{title, body};
        // The title is left out and the body gets a prefix, so toasts and the "broadcast" entries
        // of chatMessageToast can share one list and be compared as a sequence.
        if (order) *order << "toast: " + body;
        co_return -1;
    }
    QString serviceName() const override { return "FakeNotifications"; }

protected:
    QCoro::Task<bool> initialization() override { co_return true; }
};

// The fake is moved into the repository and out of the tests' reach, so it writes through a
// pointer to an optional held by the Shell. An empty optional means a cleared badge, and -1 means
// a notification without a number.
class FakeTaskbar : public NotificationTaskbar {
public:
    std::optional<int>* shown;
    explicit FakeTaskbar(std::optional<int>* target) : shown(target) {}
    void setNotificationNumber(int count) override { *shown = count; }
    void setNotification() override { *shown = -1; }
    void clearNotification() override { shown->reset(); }
};

class FakeWindow : public CoreWindow {
public:
    // Stays empty until a test sets it, so a test that resizes has to fill it in before calling
    // onWindowResized().
    std::optional<QSize> size;
    QList<bool> preventClose;
    int setups = 0;
    void setPreventClose(bool flag) override { preventClose << flag; }
    std::optional<QSize> getSize() const override { return size; }
    QCoro::Task<> setupWindowSize(Settings) override {
        ++setups;
        co_return;
    }
    void close() override {}
    void terminate() override {}
};

class FakeMessenger : public CoreMessenger {
public:
    int queued = 0;
    bool failing = false;
    std::vector<CoreMessengerDialog> open;
    QCoro::Task<int> getDialogsWithoutManager() override {
        // Thrown inside a coroutine, so the exception is stored in the task and comes out where
        // the bloc awaits the figure, not at the call itself.
        if (failing) throw std::runtime_error("messenger down");
        co_return queued;
    }
    QCoro::Task<std::vector<CoreMessengerDialog>> getOpenedDialogsByManager() override { co_return open; }
};

// Sets neither dndUntil nor projectStatusTime. The tests rely on both being empty: the project
// check is due on opening, and a stored timed status has no end.
User demoUser() {
    User u;
    u.id = 1001;
    u.qvdSip = QStringLiteral("101");
    u.username = QStringLiteral("demouser");
    u.appStatus = AppStatus::online;
    return u;
}

CoreTimings fastTimings() {
    using namespace std::chrono_literals;
    CoreTimings t;
    t.versionDelay = 1000ms;  // kept: the check must come at least 1 s after opening
    // Has to be longer than the 30 ms between the resizes in resizesUploadOnceAfterTheLast and
    // shorter than the 400 ms waits that look for a stray upload.
    t.resizeUploadDelay = 300ms;
    t.audioChangeDelay = 10ms;
    // Long enough for a polling test to see the dnd1h state before the timer ends it, yet short
    // enough to wait out.
    t.dnd1h = 400ms;
    t.dnd1d = 800ms;
    return t;
}

// The call-history caches as the shell warms them.
class CallHistoryCaches : public CoreCallHistory {
public:
    // The repository is borrowed and must outlive this object. The methods below catch nothing, so
    // an exception from the repository reaches whoever awaits them.
    explicit CallHistoryCaches(CallHistoryRepository* repository) : _repository(repository) {}
    QCoro::Task<> getCachedMyCallsList() override {
        auto task = _repository->getCachedMyCallsList();
        co_await task;
    }
    QCoro::Task<> getCachedMissedCallsList() override {
        auto task = _repository->getCachedMissedCallsList();
        co_await task;
    }
    QCoro::Task<> dispose() override {
        auto task = _repository->dispose();
        co_await task;
    }

private:
    CallHistoryRepository* _repository;
};

// The warm-up test polls this count to learn that the sequence got as far as the power dialer
// despite the failure it planted.
class CountedPowerDialer : public CorePowerDialer {
public:
    int loads = 0;
    void load() override { ++loads; }
};

// One shell over a fresh store, the service's demo ports and fakes for the
// window, the toasts, the taskbar and the messenger.
struct Shell : test::ShellStores {
    // Declared before the taskbar because the constructor hands its address to the FakeTaskbar.
    // Members are destroyed in reverse order, so the fake goes before the optional it writes to.
    std::optional<int> taskbarNumber;
    std::unique_ptr<NotificationTaskbarRepository> taskbar;
    FakeNotifications notifications;
    FakeWindow window;
    FakeMessenger messenger;
    // Fills in what a test adds to the shell's parts.
    std::function<void(CoreRepositories&, CoreCollaborators&)> extend;
    // Declared last so that it is destroyed first, while the fakes and the taskbar it was given
    // pointers to still exist.
    std::unique_ptr<CoreBloc> bloc;

    // Passing std::nullopt gives a shell with no stored user, and a test can pass its own User to
    // start from another stored status.
    explicit Shell(std::optional<User> user = demoUser())
        : ShellStores(user),
          taskbar(std::make_unique<NotificationTaskbarRepository>(
              std::make_unique<FakeTaskbar>(&taskbarNumber))) {}

    // Builds the bloc over raw pointers to this Shell's members, so the Shell must stay where it
    // is while the bloc lives. The returned reference is valid until the Shell goes or open() is
    // called again. Whatever a test wants in place at opening, such as a planted reply or the
    // extend hook, must be set before this call.
    CoreBloc& open(bool online = true, CoreTimings timings = fastTimings()) {
        CoreRepositories r = repositories();
        r.taskbar = taskbar.get();
        CoreCollaborators c;
        c.messenger = &messenger;
        c.window = &window;
        c.notifications = &notifications;
        // The answer is fixed for the life of the shell; a test goes online later through
        // onInternetOnline(). The captured value lives in the closure and not in the coroutine
        // frame, so the closure must outlive a running call.
        c.isOnline = [online]() -> QCoro::Task<bool> { co_return online; };
        c.isResumed = [] { return true; };
        // Runs after the defaults and before the bloc is built, so a test can both add parts and
        // replace the ones set above.
        if (extend) extend(r, c);
        bloc = std::make_unique<CoreBloc>(r, c, timings);
        return *bloc;
    }

    ~Shell() {
        // Closing is asynchronous and has to finish before the members are destroyed, hence the
        // blocking wait. The isClosed() check lets a test close the bloc itself without a second
        // close here.
        if (bloc && !bloc->isClosed()) test::await(bloc->close());
    }
};

}  // namespace

// QTest runs the private slots in the order they are declared; a slot ending in _data supplies the
// rows for the slot of the same name. The moc include at the end is needed because this Q_OBJECT
// class is defined in a source file.
class CoreBlocTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        test::await(appVersion().ensureInitialized());
        // A failure here makes QTest skip the test functions, so they can count on a running
        // service.
        QVERIFY2(_service.start({18080, 18081, 18053}), qPrintable(_service.errorString()));
    }
    // Runs before each test function and each data row. The tests compare absolute request counts,
    // such as exactly one checkVersion, so requests from an earlier test must not carry over.
    void init() { QVERIFY(_service.reset()); }

    void openingOnlineRunsTheChecks() {
        Shell shell;
        QElapsedTimer clock;
        // Started before open(), so the measured time includes the whole opening and the 1000 ms
        // version delay fits inside it.
        clock.start();
        CoreBloc& bloc = shell.open();
        QCOMPARE(bloc.state().username, QString("demouser"));
        QCOMPARE(bloc.state().navigationIndex, 2);
        QCOMPARE(bloc.state().pageTitle, QString("Dialer"));
        QCOMPARE(shell.window.preventClose, QList<bool>{true});
        QTRY_VERIFY_WITH_TIMEOUT(_service.requests("checkProjectStatusAndIsTbxEnabled").size() == 1, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(_service.requests("setSoftdeskCallStatisticsRedis").size() == 1, 10000);
        QVERIFY(bloc.state().isInternetAvailable);
        const qint64 beforeVersion = clock.elapsed();
        QTRY_VERIFY_WITH_TIMEOUT(_service.requests("checkVersion").size() == 1, 10000);
        // The version check waits a second after the shell opened.
        QVERIFY2(clock.elapsed() >= 1000 || beforeVersion >= 1000, "checkVersion came too early");
        QVERIFY(bloc.hasProjectStatusTimer());
        // The positive check stores the next one about a day ahead.
        QTRY_VERIFY_WITH_TIMEOUT(shell.users.getUser()->projectStatusTime.has_value(), 10000);
        const qint64 ahead = QDateTime::currentDateTime().secsTo(*shell.users.getUser()->projectStatusTime);
        // A day is 86400 seconds. Time passes between storing and reading, so a reading 3 s later
        // gives 86397; up to a minute of such lag is accepted, but nothing beyond a full day.
        QVERIFY2(ahead > 86400 - 60 && ahead <= 86400, qPrintable(QString::number(ahead)));
        // The version check found nothing newer: no notice.
        QCOMPARE(int(bloc.state().newVersionSeverity), int(NewVersionSeverity::none));
    }

    void openingOfflineSkipsTheChecks() {
        Shell shell;
        CoreBloc& bloc = shell.open(false);
        QTRY_VERIFY(!bloc.state().isInternetAvailable);
        // That a request is absent can only be shown by giving it time to arrive, so the test
        // waits a little after the offline state is seen.
        QTest::qWait(50);
        QVERIFY(_service.requests("checkProjectStatusAndIsTbxEnabled").empty());
        // Back online through the listener: the presence report and the checks.
        bloc.onInternetOnline();
        QTRY_VERIFY(bloc.state().isInternetAvailable);
        QTRY_VERIFY_WITH_TIMEOUT(_service.requests("checkProjectStatusAndIsTbxEnabled").size() == 1, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!_service.requests("catchTbxSipStatus").empty(), 10000);
    }

    void inactiveProjectSignsOut() {
        Shell shell;
        // Replaces the next reply to this method with a well-formed answer whose projectStatus is
        // "archive". It is planted before open() because the check starts with the opening.
        QVERIFY(_service.failNext(
            {{"method", "checkProjectStatusAndIsTbxEnabled"},
             {"result", {{"newBilling", true}, {"tbxProductEnabled", true}, {"projectStatus", "archive"}}}}));
        shell.open();
        // The sign-out: the server hears it and the stored user goes.
        QTRY_VERIFY_WITH_TIMEOUT(_service.requests("qvdApplicationLogout").size() == 1, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!shell.users.getUser(), 10000);
    }

    void failedProjectCheckRetriesInAnHour() {
        Shell shell;
        QVERIFY(_service.failNext({{"method", "checkProjectStatusAndIsTbxEnabled"}, {"httpStatus", 500}}));
        CoreBloc& bloc = shell.open();
        QTRY_VERIFY_WITH_TIMEOUT(_service.requests("checkProjectStatusAndIsTbxEnabled").size() == 1, 10000);
        // The service records the request before the bloc has handled the reply, so the failure
        // gets a moment to take effect before the state is read.
        QTest::qWait(100);
        // A failed check stores no time for the next one and keeps the user, unlike the "archive"
        // answer, which signs out.
        QVERIFY(!shell.users.getUser()->projectStatusTime);
        QVERIFY(bloc.hasProjectStatusTimer());  // the hour's retry
        QVERIFY(shell.users.getUser().has_value());
    }

    void versionSeverities_data() {
        QTest::addColumn<QString>("word");
        QTest::addColumn<NewVersionSeverity>("severity");
        QTest::addColumn<AppStatus>("presence");
        // clang-format off
        QTest::newRow("minor") << "minor" << NewVersionSeverity::minor << AppStatus::online;
        QTest::newRow("critical") << "critical" << NewVersionSeverity::critical << AppStatus::online;
        // The one row where the version notice also changes the presence: a blocked version puts
        // the user on dnd.
        QTest::newRow("block") << "block" << NewVersionSeverity::block << AppStatus::dnd;
        // A severity word the bloc doesn't know counts as critical, not as none, and leaves the
        // presence at online.
        QTest::newRow("unknown word") << "urgent" << NewVersionSeverity::critical << AppStatus::online;
        // clang-format on
    }
    void versionSeverities() {
        QFETCH(QString, word);
        QFETCH(NewVersionSeverity, severity);
        QFETCH(AppStatus, presence);
        Shell shell;
        QVERIFY(_service.failNext({{"method", "checkVersion"},
                                   {"result", {{"severity", word.toStdString()}, {"version", "9.0.0"}}}}));
        CoreBloc& bloc = shell.open();
        // The enums are compared as ints so that a mismatch prints both values.
        QTRY_COMPARE_WITH_TIMEOUT(int(bloc.state().newVersionSeverity), int(severity), 10000);
        QTRY_COMPARE(int(bloc.state().appStatus), int(presence));
        // The stored user must agree with the bloc's state; otherwise the next opening would start
        // from another presence.
        QCOMPARE(int(shell.users.getUser()->appStatus), int(presence));
        QVERIFY(std::any_of(shell.notifications.sent.begin(), shell.notifications.sent.end(),
                            [](const Toast& t) { return t.title == "Newer version is available"; }));
    }

    void doNotDisturbEndsWithTheToast() {
        Shell shell;
        CoreBloc& bloc = shell.open(false);
        // Drops whatever the opening sent, so that the first catchTbxSipStatus read below belongs
        // to the status event.
        _service.reset();
        bloc.add(UserSetAppStatusCoreEvent{AppStatus::dnd1h});
        QTRY_COMPARE(int(bloc.state().appStatus), int(AppStatus::dnd1h));
        QVERIFY(shell.users.getUser()->dndUntil.has_value());
        QVERIFY(bloc.hasDndEndTimer());
        QTRY_VERIFY_WITH_TIMEOUT(!_service.requests("catchTbxSipStatus").empty(), 10000);
        {
            // Kept in a named variable because parse() takes a begin and an end, which must come
            // from the same byte array.
            const QByteArray body =
                ::LocalServiceProcess::bodyOf(_service.requests("catchTbxSipStatus").at(0));
            const Recorded params = Recorded::parse(body.begin(), body.end()).at("params");
            QCOMPARE(params.at("tbxOffline").get<bool>(), true);
        }
        // The shortened hour ends: back online with the toast.
        QTRY_COMPARE_WITH_TIMEOUT(int(bloc.state().appStatus), int(AppStatus::online), 5000);
        // When the timer fires, the stored end is cleared together with the status, so no old end
        // time is left for a later opening.
        QVERIFY(!shell.users.getUser()->dndUntil);
        QVERIFY(std::any_of(shell.notifications.sent.begin(), shell.notifications.sent.end(),
                            [](const Toast& t) { return t.body == "You are back to online status now"; }));
    }

    void storedDndWithoutEndBecomesDnd() {
        User u = demoUser();
        // A timed status stored without dndUntil gives nothing to count down to. It becomes the
        // plain dnd, which has no end and therefore no timer.
        u.appStatus = AppStatus::dnd1d;
        Shell shell(u);
        CoreBloc& bloc = shell.open(false);
        QTRY_COMPARE(int(bloc.state().appStatus), int(AppStatus::dnd));
        QVERIFY(!bloc.hasDndEndTimer());
    }

    void resizesUploadOnceAfterTheLast() {
        Shell shell;
        CoreBloc& bloc = shell.open(false);
        // Five resizes 30 ms apart set the widths 320, 330, 340, 350 and 360. They span about 150
        // ms, well inside the 300 ms upload delay.
        for (int i = 0; i < 5; ++i) {
            shell.window.size = QSize(320 + i * 10, 600);
            bloc.onWindowResized();
            QTest::qWait(30);
        }
        QTRY_COMPARE(bloc.state().screenSize, QSize(360, 600));
        // The last width reaches the local store at once, while the upload still waits out its
        // delay, so the request list is empty on the next line.
        QCOMPARE(shell.settingsStore.getSettings()->applicationSettings.appWidth, 360.0);
        QVERIFY(_service.requests("saveSettings").empty());
        QTRY_VERIFY_WITH_TIMEOUT(_service.requests("saveSettings").size() == 1, 5000);
        // Longer than the 300 ms delay, so a second upload left over from one of the earlier
        // resizes would show up in the count.
        QTest::qWait(400);
        QCOMPARE(_service.requests("saveSettings").size(), size_t(1));
        // A silent upload that worked shows nothing.
        QVERIFY(!bloc.state().isSaveSettingsToCloudSuccess.has_value());
    }

    void failedUploadIsShown() {
        Shell shell;
        CoreBloc& bloc = shell.open(false);
        // The HTTP call succeeds and only the result is false, so this covers a refusal by the
        // service, not a transport error.
        QVERIFY(_service.failNext({{"method", "saveSettings"}, {"result", false}}));
        bloc.add(CoreSaveSettingsToCloudEvent{false});
        QTRY_COMPARE_WITH_TIMEOUT(bloc.state().isSaveSettingsToCloudSuccess, std::optional<bool>(false),
                                  5000);
        // The failure stays in the state until this event empties it. An empty optional means
        // there is nothing to show, which differs from both true and false.
        bloc.add(CoreResetSaveSettingsToCloudSuccessEvent{});
        QTRY_VERIFY(!bloc.state().isSaveSettingsToCloudSuccess.has_value());
    }

    void messengerBadge() {
        Shell shell;
        shell.messenger.queued = 2;
        // Only the dialog flagged true counts: 2 queued plus 1 open gives the badge 3 checked
        // below.
        shell.messenger.open = {{Recorded{{"id", "1"}}, true}, {Recorded{{"id", "2"}}, false}};
        CoreBloc& bloc = shell.open(false);
        bloc.add(DialogsWSSCoreEvent{});
        QTRY_COMPARE(bloc.state().navigationMenuNotifyValues.value(0), 3);
        QCOMPARE(shell.taskbarNumber, std::optional<int>(3));
        // A count given with the event is used as the total. The fake's figures would still add up
        // to 3, yet the menu entry is removed instead of being set to 0, and the taskbar is
        // cleared.
        bloc.add(DialogsWSSCoreEvent{0});
        QTRY_VERIFY(!bloc.state().navigationMenuNotifyValues.contains(0));
        QVERIFY(!shell.taskbarNumber);
    }

    void newDialogIsBroadcast() {
        Shell shell;
        shell.messenger.queued = 4;
        CoreBloc& bloc = shell.open(false);
        QList<CoreBroadcastEvent> heard;
        // Attached before the new dialog is reported, so that its broadcast can't be missed.
        bloc.coreEvents().listen([&](const CoreBroadcastEvent& e) { heard << e; });
        bloc.onNewDialogEvent();
        QTRY_COMPARE(heard.size(), 1);
        QVERIFY(std::holds_alternative<NewDialogNotificationWSSCoreEvent>(heard.at(0)));
        // The broadcast carries the queue figure read from the messenger. With no open dialogs the
        // badge below comes to the same 4.
        QCOMPARE(std::get<NewDialogNotificationWSSCoreEvent>(heard.at(0)).dialogsWithoutManagerCount, 4);
        QTRY_COMPARE(bloc.state().navigationMenuNotifyValues.value(0), 4);
    }

    // A pushed message of a dialog not in front toasts only when its last
    // message is the client's, whatever JSON type its direction comes in, and
    // only after the figures were read again and the message broadcast; a
    // failed reading ends it all.
    void chatMessageToast_data() {
        QTest::addColumn<QString>("lastDirection");  // JSON, "" for none
        QTest::addColumn<bool>("figuresFail");
        QTest::addColumn<QStringList>("happened");
        // The order of the entries matters: a toast logged before the broadcast would fail the
        // comparison.
        const QStringList both{"broadcast", "toast: You have a message from Olena"};
        const QStringList broadcast{"broadcast"};
        // Direction 0 is the manager and 1 the client; the text rows carry the same digits as JSON
        // strings and must give the same result.
        QTest::newRow("manager, number") << "0" << false << broadcast;
        QTest::newRow("manager, text") << R"("0")" << false << broadcast;
        QTest::newRow("client, number") << "1" << false << both;
        QTest::newRow("client, text") << R"("1")" << false << both;
        // The direction key is left out altogether here, and such a message is treated as the
        // client's.
        QTest::newRow("no direction") << "" << false << both;
        // An empty message array is still broadcast, but there is no last message to toast about.
        QTest::newRow("no message") << "none" << false << broadcast;
        QTest::newRow("figures fail") << "1" << true << QStringList{};
    }
    void chatMessageToast() {
        QFETCH(QString, lastDirection);
        QFETCH(bool, figuresFail);
        QFETCH(QStringList, happened);
        Shell shell;
        QStringList order;
        shell.notifications.order = &order;
        shell.messenger.failing = figuresFail;
        CoreBloc& bloc = shell.open(false);
        bloc.coreEvents().listen([&](const CoreBroadcastEvent& e) {
            if (std::holds_alternative<ChatMessageWSSCoreEvent>(e)) order << "broadcast";
        });
        Json messages = Json::array();
        if (lastDirection != "none") {
            Json m = Json::parse(
                R"({"id":1,"text":"hi","system":false,)"
                R"("timestamp":{"date":"2026-01-15 10:00:00.000000","timezone_type":3,"timezone":"UTC"}})");
            if (!lastDirection.isEmpty()) m["direction"] = Json::parse(lastDirection.toStdString());
            Json first = m;
            // The first message gets the direction opposite to the last one. For "0" it is 1; for
            // "1" and for a missing direction it is 0. Code that looked at the wrong end of the
            // array would therefore give the other result.
            first["direction"] = lastDirection == "0" || lastDirection == R"("0")" ? 1 : 0;
            messages = Json::array({first, m});
        }
        bloc.onChatMessage(MessengerWSSDialogChat::fromJson(
            Json{{"dialog_id", "d-9"}, {"client", "Olena"}, {"messages", messages}}));
        // The log starts out empty, so polling for an empty list would pass at once and prove
        // nothing; that row relies on the fixed wait below.
        if (!happened.isEmpty()) QTRY_COMPARE(order, happened);
        // Leaves time for an entry that should not come, such as a toast after a manager's
        // message, before the final comparison.
        QTest::qWait(200);
        QCOMPARE(order, happened);
    }

    void closeHandshakeAndTeardown() {
        Shell shell;
        CoreBloc& bloc = shell.open(false);
        // Set by hand so that the teardown has a badge to clear.
        shell.taskbarNumber = 5;
        bloc.onWindowClose();
        QTRY_VERIFY(bloc.state().closeWindows);
        // Cancelling takes the close request back, and a second onWindowClose() must be able to
        // raise it again.
        bloc.add(CancelCloseAppEvent{});
        QTRY_VERIFY(!bloc.state().closeWindows);
        bloc.onWindowClose();
        QTRY_VERIFY(bloc.state().closeWindows);
        bloc.add(ConfirmCloseAppEvent{});
        QTRY_VERIFY(bloc.state().confirmedCloseWindows);
        shell.window.size = QSize(400, 700);
        // Starts the 300 ms upload delay just before closing, so that close() meets a pending
        // upload and has to drop it.
        bloc.onWindowResized();
        bool streamDone = false;
        // Only the end callback is of interest: close() must also finish the broadcast stream for
        // its listeners.
        bloc.coreEvents().listen({}, [&] { streamDone = true; });
        test::await(bloc.close());
        QVERIFY(streamDone);
        QVERIFY(!shell.taskbarNumber);
        QVERIFY(!bloc.hasResizeUploadPending());
        QVERIFY(!bloc.hasProjectStatusTimer());
        // After close the window callbacks add nothing.
        bloc.onWindowResized();
        bloc.onWindowClose();
        // Outlasts the 300 ms upload delay, so an upload that survived the close, or one started
        // by the late resize, would be recorded by now.
        QTest::qWait(400);
        QVERIFY(_service.requests("saveSettings").empty());
    }

    // Whichever warm-up step fails, the other lists are still fetched and
    // the power dialer still reloads.
    void everyWarmUpStepRunsOnItsOwn_data() {
        QTest::addColumn<QByteArray>("failure");
        // clang-format off
        QTest::newRow("calls list 500") << QByteArray(R"({"path":"/api/calls/calls/list","httpStatus":500})");
        QTest::newRow("missed calls 500") << QByteArray(R"({"method":"getDataForMissedCallsForQVD","httpStatus":500})");
        QTest::newRow("mini-CRM login refused") << QByteArray(R"({"path":"/minicrm/login","httpStatus":401})");
        QTest::newRow("visitors 500") << QByteArray(R"({"method":"getRealtimeUsers","httpStatus":500})");
        // clang-format on
    }
    void everyWarmUpStepRunsOnItsOwn() {
        QFETCH(QByteArray, failure);
        Shell shell(test::signedInUser());
        // These repositories are locals declared after the shell and so are destroyed before it.
        // The bloc holds pointers to them, which is why the test closes it explicitly at the end
        // and doesn't leave that to the Shell's destructor.
        CallHistoryRepository history(&shell.users, &shell.settingsStore,
                                      std::make_unique<CallHistoryDataProvider>(test::quickApiClient()));
        CallHistoryCaches caches(&history);
        ContactBookRepository book(&shell.users,
                                   std::make_unique<EmployeesAPIDataProvider>(test::quickApiClient()),
                                   std::make_unique<DepartmentsDataProvider>(test::quickApiClient()),
                                   std::make_shared<MiniCrmAPIDataProvider>(test::quickApiClient()));
        ClientsOnSiteRepository visitors(&shell.users,
                                         std::make_unique<ClientsOnSiteDataProvider>(test::quickApiClient()));
        CountedPowerDialer dialer;
        // Capturing by reference works because the hook is called inside open(), while the locals
        // of this test are alive.
        shell.extend = [&](CoreRepositories& r, CoreCollaborators& c) {
            r.contactBook = &book;
            r.clientsOnSite = &visitors;
            c.callHistory = &caches;
            c.powerDialer = &dialer;
        };
        QVERIFY(_service.failNext(Recorded::parse(failure.toStdString())));
        shell.open();
        // The dialer's load is the sign that the warm-up is through, so the request counts below
        // are read without further polling. The failing request is counted too: it was sent once
        // and not repeated.
        QTRY_COMPARE_WITH_TIMEOUT(dialer.loads, 1, 10000);
        QCOMPARE(_service.requests({}, "/api/calls/calls/list").size(), std::size_t(1));
        QCOMPARE(_service.requests("getDataForMissedCallsForQVD").size(), std::size_t(1));
        QCOMPARE(_service.requests({}, "/minicrm/login").size(), std::size_t(1));
        QCOMPARE(_service.requests("getRealtimeUsers").size(), std::size_t(1));
        // The bloc goes first because it still points to the contact book, which is disposed of
        // only afterwards.
        test::await(shell.bloc->close());
        test::await(book.dispose());
    }

    // With no user to read, the state falls back to online and the name "Unknown". The sign-out
    // that follows is local only.
    void noStoredUserSignsOut() {
        Shell shell(std::nullopt);
        CoreBloc& bloc = shell.open(false);
        QCOMPARE(int(bloc.state().appStatus), int(AppStatus::online));
        QCOMPARE(bloc.state().username, QString("Unknown"));
        // Treated as signed out: the stored settings go, no server call.
        QTRY_VERIFY(!shell.settingsStore.getSettings());
        QVERIFY(_service.requests("qvdApplicationLogout").empty());
    }

private:
    // One process serves the whole class: initTestCase() starts it and init() resets it between
    // tests.
    LocalServiceProcess _service;
};

}  // namespace softdesk

SOFTDESK_TEST_MAIN(softdesk::CoreBlocTest)
#include "core_bloc_test.moc"
