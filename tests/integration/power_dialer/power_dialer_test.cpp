// The power dialer over the real wire: campaign rows from the local service,
// calls through Kamailio to a far-end agent that answers, hangs up, is busy
// or lets it ring. The countdown runs on a short tick; the bar shows each
// state as the user sees it.

#include "support/local_service_process.h"
#include "support/log_capture.h"
#include "support/test_main.h"
#include "support/voip_engine_fixture.h"
#include "support/window_screenshots.h"

#include "bloc/call/call_view.h"
#include "bloc/core/view/core_navigation_fragment.h"
#include "bloc/core/view/core_page.h"
#include "bloc/power_dialer/power_dialer_bloc.h"
#include "bloc/power_dialer/power_dialer_view.h"
#include "repositories/events_repository.h"
#include "repositories/power_dialer_repository.h"
#include "ui/buttons/power_dialer_buttons.h"
#include "ui/navigation/navigator.h"
#include "ui/painting/styles.h"

#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

Q_DECLARE_METATYPE(nlohmann::ordered_json)

namespace softdesk {

using sip::CallStateKind;
using test::EngineFixture;
using test::FarEnd;
using Json = LocalServiceProcess::Json;

namespace {

constexpr const char* kRowsPath = "/api/power-dialer/campaign-rows/staffs/3101";
constexpr const char* kAuthKey = "demo-key-1001";

// The engine is made before the dialer; this face forwards to it once made.
struct LateDialer : VoIPPowerDialer {
    PowerDialerBloc* bloc = nullptr;
    bool isPowerDialerStarted() const override { return bloc && bloc->isPowerDialerStarted(); }
    void setPause(bool paused) override {
        if (bloc) bloc->setPause(paused);
    }
    bool isRunning() const override { return bloc && bloc->isRunning(); }
    bool isLastNumber() const override { return bloc && bloc->isLastNumber(); }
    void callEnded(const QString& failure) override {
        if (bloc) bloc->callEnded(failure);
    }
    void start() override {
        if (bloc) bloc->start();
    }
};

// What the dialer published, with the engine's live calls at that moment.
struct Seen {
    PowerDialerState state;
    int liveCalls = 0;
    QString barLine;
};

// Engine "101" of project 1001 (staff 3101), its power dialer over the
// service, and the bar over both.
struct Rig {
    LateDialer face;
    EngineFixture e;
    PowerDialerRepository rows;
    EventsRepository events;
    PowerDialerBloc bloc;
    PowerDialerView bar;
    QList<Seen> seen;

    Rig(Settings settings, std::chrono::milliseconds tick, bool hasAccess = true, bool hasNumbers = true)
        : e("101", settings, EngineFixture::fastTimings(), {}, {}, &face),
          rows(&e.users, std::make_unique<PowerDialerAPIDataProvider>()),
          events(&e.users),
          bloc(&rows, &e.userRepository, &e.telephony, &e.settingsRepository, &events,
               PowerDialerTimings{tick}),
          bar(CorePageContext{.voip = e.bloc.get(), .telephony = &e.telephony, .powerDialer = &bloc}) {
        face.bloc = &bloc;
        bloc.attachVoIP(e.bloc.get());
        User u = test::demoUser("101");
        u.staffId = 3101;
        u.kongAuthKey = kAuthKey;
        u.hasAccessToPowerDialer = hasAccess;
        u.campaignsHasNumbersForPowerDialer = hasNumbers;
        e.users.setUser(u);
        bar.resize(320, PowerDialerView::kHeight);
        bar.show();
        // Connected after the bar's own, so the bar has redrawn when this runs.
        QObject::connect(&bloc, &BlocBase::stateChanged, &bar, [this] {
            seen.append({bloc.state(), int(e.s().calls->size()), bar.inner()->secondLineText()});
        });
        bloc.add(PowerDialerLoadEvent{});
    }
    ~Rig() {
        if (!bloc.isClosed()) test::await(bloc.close());
        // The engine outlives the dialer here, and its shutdown runs the
        // event loop: a pending restart must not reach the dialer then.
        face.bloc = nullptr;
    }

    const PowerDialerLoadedState* loaded() const { return bloc.loaded(); }
    bool hidden() const { return bar.height() == 0 && bar.inner()->isHidden(); }
    QStringList buttons() const { return bar.inner()->buttonTexts(); }
    QStringList barLines() const {
        QStringList out;
        for (const Seen& s : seen)
            if (!s.barLine.isEmpty() && (out.isEmpty() || out.last() != s.barLine)) out << s.barLine;
        return out;
    }
    bool everTimer() const {
        for (const Seen& s : seen)
            if (auto* l = std::get_if<PowerDialerLoadedState>(&s.state); l && l->isTimer) return true;
        return false;
    }
    // The number of live calls when the countdown first showed; -1 if never.
    int liveCallsAtFirstTimer() const {
        for (const Seen& s : seen)
            if (auto* l = std::get_if<PowerDialerLoadedState>(&s.state); l && l->isTimer) return s.liveCalls;
        return -1;
    }
    void click(QAbstractButton* button) {
        QVERIFY(button && button->isVisible());
        QTest::mouseClick(button, Qt::LeftButton);
    }
};

Json row(std::optional<long long> id, const char* number, const char* fio = "") {
    Json r = Json::object();
    if (id) r["id"] = *id;
    r["phone_number"] = number;
    r["fio"] = fio;
    return r;
}

// The far end answers every call a moment after it rings.
void answerCalls(FarEnd& far) {
    far.listener.onCall = [&far](sip::Call* c, const sip::CallState& st) {
        if (st.state != CallStateKind::CallInitiation) return;
        QPointer<sip::Call> call(c);
        QTimer::singleShot(50, &far.ua, [&far, call] {
            if (call) call->answer(far.ua.callOptions());
        });
    };
}

// A window with a navigator and the shell page over the rig's controllers,
// as the root view has it after sign-in.
struct Shell {
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    Navigator* navigator = new Navigator(window.get());
    CorePage* page;

    // Off the root (another page under it) the bar opens no call screen.
    Shell(Rig& r, bool onRoot = true, QSize size = QSize(320, 568))
        : page(new CorePage(
              CorePageContext{.voip = r.e.bloc.get(), .telephony = &r.e.telephony, .powerDialer = &r.bloc})) {
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(navigator);
        window->resize(size);
        DisplayMetrics::instance().setWindow(window.get());
        if (!onRoot) navigator->push("/", new QWidget());
        navigator->push("/core", page);
        window->show();
        QCoreApplication::processEvents();
    }
    PowerDialerView* bar() const { return page->powerDialerSlot()->findChild<PowerDialerView*>(); }
};

// The call the call screen shows in a header case.
enum class ScreenCall { dialler, manual, listenIn };

// How a bar case brings the dialer to the state it shows.
enum class BarStep { none, waiting, started, countdown75, countdownHour, paused, failed };

}  // namespace

class PowerDialerTest : public QObject {
    Q_OBJECT

    sip::test::KamailioRig _kamailio;
    LocalServiceProcess _service;
    // The listen-in channel is a SIP user of its own, so a far end can
    // answer the supervisor's call.
    QTemporaryDir _users;
    QString _usersFile;

    void loadRows(const Json& rows) {
        const auto reply = _service.control("POST", "/control/power-dialer",
                                            Json{{"projectId", 1001}, {"staffId", 3101}, {"rows", rows}});
        QVERIFY2(reply.ok(), reply.body.constData());
    }
    Json rowRequests() const { return _service.requests({}, kRowsPath); }
    // Brings the dialer to a bar case's state without placing calls.
    void driveBar(Rig& r, BarStep step) {
        switch (step) {
        case BarStep::none: return;
        case BarStep::waiting:
            QVERIFY(_service.failNext({{"path", kRowsPath}, {"timeout", true}}));
            r.bloc.add(PowerDialerStartEvent{});
            QTRY_VERIFY(std::holds_alternative<PowerDialerLoadingState>(r.bloc.state()));
            // While a row is fetched the engine counts the dialer as started.
            QVERIFY(r.bloc.isPowerDialerStarted());
            return;
        case BarStep::failed:
            QVERIFY(_service.failNext({{"path", kRowsPath}, {"httpStatus", 500}}));
            r.bloc.add(PowerDialerStartEvent{});
            QTRY_VERIFY(std::holds_alternative<PowerDialerErrorState>(r.bloc.state()));
            QVERIFY(!r.bloc.isPowerDialerStarted());
            return;
        default: break;
        }
        // Started without an engine: the row is fetched, nothing is dialled.
        r.bloc.add(PowerDialerStartEvent{});
        QTRY_VERIFY(r.loaded() && r.loaded()->isStarted);
        if (step == BarStep::countdown75 || step == BarStep::countdownHour) {
            r.bloc.add(PowerDialerSetTimerValueEvent{true});
            r.bloc.add(PowerDialerSetTimeForTimerEvent{step == BarStep::countdown75 ? 75 : 3725});
        } else if (step == BarStep::paused) {
            r.bloc.add(PowerDialerSetPauseEvent{});
        }
        QTRY_VERIFY(r.loaded() && (r.loaded()->isTimer || r.loaded()->isPaused || step == BarStep::started));
    }

    // One case of `callScreenHeader`; with `shots` the header's states are
    // written as screenshots.
    void headerScenario(ScreenCall call, bool access, bool numbers, const QStringList& buttons,
                        bool shots = false) {
        const bool header = !buttons.isEmpty();
        test::LogCapture logs;
        loadRows(Json::array({row(991, "102", "Olena Kovalenko"), row(992, "102"), row(993, "102")}));
        Rig r(Settings{}, std::chrono::milliseconds(60000), access, numbers);
        // Another page under the shell: the shell's own bar opens nothing,
        // and the two back arrows leave different histories.
        Shell shell(r, false);
        FarEnd far("102");
        answerCalls(far);
        FarEnd channel("spychannel");
        QVERIFY(r.e.waitRegistered() && far.waitRegistered() && channel.waitRegistered());
        QTRY_VERIFY(r.loaded() && r.loaded()->hasAccessToPowerDialer == access &&
                    r.loaded()->campaignsHasNumbersForPowerDialer == numbers);
        switch (call) {
        case ScreenCall::dialler: r.bloc.add(PowerDialerStartEvent{r.e.bloc.get()}); break;
        case ScreenCall::manual:
            r.e.bloc->add(CallTheNumberVoipEvent{"102", {}, ExtendedCallTypes::outgoing});
            break;
        case ScreenCall::listenIn:
            r.e.bloc->add(SpyCallTheNumberVoipEvent{"79001234567", "spy42", ExtendedCallTypes::deepLinkSpy,
                                                    "visitor-1"});
            break;
        }
        QVERIFY(r.e.waitCalls(1));
        QTRY_COMPARE_WITH_TIMEOUT(
            far.count(CallStateKind::CallInitiation) + channel.count(CallStateKind::CallInitiation), 1, 8000);
        if (call == ScreenCall::dialler) QTRY_VERIFY(r.loaded() && r.loaded()->isStarted);
        CallView::route(shell.page);
        auto* view = qobject_cast<CallView*>(shell.navigator->currentPage());
        QVERIFY(view);
        QCoreApplication::processEvents();
        QCOMPARE(view->powerDialerHeader()->isVisible(), header);
        QCOMPARE(view->backButton()->isVisible(), !header);

        if (header) {
            _PowerDialerView* inner = view->powerDialerBar()->inner();
            QCOMPARE(inner->titleText(), QString("Power Dialer"));
            QCOMPARE(inner->buttonTexts(), buttons);
            QLabel* title = inner->findChild<QLabel*>("PowerDialerTitle");
            QCOMPARE(title->palette().color(QPalette::WindowText), QColor(Qt::white));
            for (const QSize size : {QSize(320, 568), QSize(600, 800)}) {
                shell.window->resize(size);
                QCoreApplication::processEvents();
                QCOMPARE(view->powerDialerHeader()->height(), PowerDialerView::kHeight);
                QCOMPARE(view->powerDialerBar()->width(), size.width() - CallView::kPowerDialerHeaderLead);
                QCOMPARE(view->powerDialerBar()->height(), PowerDialerView::kHeight);
                QVERIFY(title->width() >= title->sizeHint().width());
                for (QWidget* b : {static_cast<QWidget*>(inner->playButton()),
                                   static_cast<QWidget*>(inner->pauseButton())})
                    if (b->isVisible()) QVERIFY(inner->rect().contains(b->geometry()));
            }
            if (shots) ::test::shootWindow(shell.window.get(), "call_view_power_dialer_started");
        }

        if (call == ScreenCall::dialler) {
            // Pause, then Start from the call screen: the next row is
            // dialled beside the call, and no second call screen opens.
            r.click(view->powerDialerBar()->inner()->pauseButton());
            QTRY_VERIFY(r.loaded() && r.loaded()->isPaused);
            QTRY_COMPARE(view->powerDialerBar()->inner()->titleText(), QString("Power Dialer - paused"));
            if (shots) ::test::shootWindow(shell.window.get(), "call_view_power_dialer_paused");
            r.click(view->powerDialerBar()->inner()->playButton());
            QVERIFY(r.e.waitCalls(2));
            QTRY_VERIFY(r.loaded() && r.loaded()->isStarted && !r.loaded()->isPaused);
            QCOMPARE(rowRequests().size(), std::size_t(2));
            QCoreApplication::processEvents();
            QCOMPARE(view->powerDialerBar()->inner()->callViewsOpened(), 0);
            QCOMPARE(shell.navigator->currentPage(), view);
            QCOMPARE(shell.navigator->history().size(), qsizetype(3));
        }

        // Back: the close event in either case; the header's arrow removes
        // only the call screen, the plain one every page above the first.
        const qsizetype closes = logs.matching("VoIPBloc:_closeCallViewVoIPEvent:false").size();
        QTest::mouseClick(header ? view->powerDialerBackButton() : view->backButton(), Qt::LeftButton);
        QTRY_COMPARE(logs.matching("VoIPBloc:_closeCallViewVoIPEvent:false").size(), closes + 1);
        QCOMPARE(shell.navigator->currentRouteName(), QString(header ? "/core" : "/"));
        QCOMPARE(shell.navigator->history().size(), qsizetype(header ? 2 : 1));

        while (r.e.s().calls->size() > 0) {
            const int live = r.e.s().calls->size();
            r.e.bloc->add(EndCallControlVoIPEvent{r.e.call(0)->id, false});
            QVERIFY(r.e.waitCalls(live - 1));
        }
    }

    static QByteArray header(const Json& request, const char* name) {
        for (const auto& pair : request.at("headers"))
            if (QByteArray::fromStdString(pair.at(0).get<std::string>()).toLower() == name)
                return QByteArray::fromStdString(pair.at(1).get<std::string>());
        return {};
    }

private slots:
    void initTestCase() {
        QVERIFY2(QFile::exists(sip::test::certDir() + "/ca.crt"), "test certificates missing");
        QVERIFY(_users.isValid());
        _usersFile = _users.filePath("listen_in_users.tsv");
        QFile users(_usersFile);
        QVERIFY(users.open(QIODevice::WriteOnly));
        users.write("spychannel\tDemo-spychannel-pass\t127.0.0.1\n");
        users.close();
        QVERIFY2(_kamailio.start(_usersFile), "Kamailio did not start");
        // The build's addresses name the demo ports (this test has its own
        // network namespace).
        QVERIFY2(_service.start({18080, 18081, 18053}), qPrintable(_service.errorString()));
    }
    void init() {
        QVERIFY(_service.reset());
        if (_kamailio.running()) return;
        qWarning("Kamailio had stopped; its log ends:\n%s", qPrintable(_kamailio.logTail()));
        _kamailio.stop();
        QVERIFY2(_kamailio.start(_usersFile), "Kamailio did not start again");
    }

    // Start dials the first row with the project's headers; the far end's
    // BYE starts the countdown 00:10..00:00 in the bar; then the next row is
    // fetched and dialled; its end, as the last number, hides the bar.
    void runsTheCampaignWithCountdown() {
        test::LogCapture logs;
        loadRows(Json::array({row(901, "+10 2", "Olena Kovalenko"), row(902, "(102)")}));
        Settings settings;
        settings.powerDialerSettings.timeoutBetweenCalls = "10";
        Rig r(settings, std::chrono::milliseconds(40));
        FarEnd far("102");
        answerCalls(far);
        QVERIFY(r.e.waitRegistered() && far.waitRegistered());
        QTRY_COMPARE(r.buttons(), QStringList{"Start power dialer"});
        QCOMPARE(r.bar.inner()->titleText(), QString("Power Dialer"));

        r.click(r.bar.inner()->playButton());
        QVERIFY(r.e.waitCalls(1));
        const CallPtr first = r.e.call(0);
        QCOMPARE(first->number, QString("102"));
        QCOMPARE(first->extendedType, ExtendedCallTypes::powerDialer);
        QCOMPARE(r.e.telephony.getTelephonyData("102").name, QString("Olena Kovalenko"));
        const Json sent = rowRequests();
        QCOMPARE(sent.size(), std::size_t(1));
        QCOMPARE(sent[0].at("method").get<std::string>(), std::string("GET"));
        QCOMPARE(header(sent[0], "x-project-id"), QByteArray("1001"));
        QCOMPARE(header(sent[0], "auth-key"), QByteArray(kAuthKey));
        QTRY_COMPARE_WITH_TIMEOUT(first->extendedStatus, ExtendedCallStatuses::progress, 8000);
        QCOMPARE(r.buttons(), QStringList{"Pause power dialer"});
        QVERIFY(!r.everTimer());

        // The far end hangs up: countdown, then the next row.
        QVERIFY(far.listener.lastCall());
        far.listener.lastCall()->terminate();
        QTRY_COMPARE_WITH_TIMEOUT(rowRequests().size(), std::size_t(2), 8000);
        QStringList countdown;
        for (int s = 10; s >= 0; --s)
            countdown << QString("Next call in: 00:%1").arg(s, 2, 10, QChar('0'));
        QCOMPARE(r.barLines(), countdown);
        QCOMPARE(r.liveCallsAtFirstTimer(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(r.e.s().calls->size() == 1 && r.e.call(0) != first, 8000);
        const CallPtr second = r.e.call(0);
        QCOMPARE(second->number, QString("102"));
        QVERIFY(r.loaded() && r.loaded()->powerDialerData && r.loaded()->powerDialerData->isLastNumber);
        QTRY_COMPARE_WITH_TIMEOUT(second->extendedStatus, ExtendedCallStatuses::progress, 8000);

        // The last number: the dialer stops and the bar goes.
        far.listener.lastCall()->terminate();
        QTRY_VERIFY_WITH_TIMEOUT(r.hidden(), 8000);
        QVERIFY(r.loaded() && !r.loaded()->isStarted && !r.loaded()->campaignsHasNumbersForPowerDialer);
        QVERIFY(!r.bloc.isPowerDialerStarted());
        QCOMPARE(r.e.users.getUser()->campaignsHasNumbersForPowerDialer, false);
        QCOMPARE(rowRequests().size(), std::size_t(2));
        // The project's key went over the wire, never into a log line.
        QVERIFY(!logs.matching("PowerDialerAPIDataProvider:getPowerDialerData").isEmpty());
        QCOMPARE(logs.lines().filter(kAuthKey), QStringList());
    }

    // A call nobody answers is cancelled after `dialingDuration`; after a
    // busy far end the next row waits the pause between calls too, and the
    // bar says why the call failed. Either way the last row ends the run.
    void unansweredAndFailedCalls_data() {
        QTest::addColumn<bool>("busy");
        QTest::newRow("far end lets it ring") << false;
        QTest::newRow("far end is busy") << true;
    }
    void unansweredAndFailedCalls() {
        QFETCH(bool, busy);
        test::LogCapture logs;
        loadRows(Json::array({row(911, "102"), row(912, "102")}));
        Settings settings;
        settings.powerDialerSettings.timeoutBetweenCalls = "1";
        settings.powerDialerSettings.dialingDuration = "3";  // engine ticks of 100 ms here
        Rig r(settings, std::chrono::milliseconds(40));
        FarEnd far("102");
        far.listener.onCall = [busy](sip::Call* c, const sip::CallState& st) {
            if (busy && st.state == CallStateKind::CallInitiation) {
                QPointer<sip::Call> call(c);
                QTimer::singleShot(50, c, [call] {
                    if (call) call->terminate(486);
                });
            }
        };
        QVERIFY(r.e.waitRegistered() && far.waitRegistered());
        QTRY_COMPARE(r.buttons(), QStringList{"Start power dialer"});
        r.click(r.bar.inner()->playButton());

        QVERIFY(r.e.waitCalls(1));
        // Both rows are dialled and end without an answer; the run stops.
        QTRY_VERIFY_WITH_TIMEOUT(r.hidden(), 10000);
        QCOMPARE(rowRequests().size(), std::size_t(2));
        QCOMPARE(far.count(CallStateKind::Confirmed), 0);
        QTRY_COMPARE(far.count(CallStateKind::CallInitiation), 2);
        QVERIFY(r.e.waitCalls(0));
        QVERIFY(r.everTimer());
        if (busy) {
            QVERIFY2(r.barLines().contains("Next call in: 00:01 · Busy"), qPrintable(r.barLines().join('|')));
            QVERIFY(!logs.matching("VoIPBloc:_busyCallControlVoipEvent").isEmpty());
        }
    }

    // A row whose number is unknown fails: the countdown of the settings
    // runs before the next row (not a row every 2 s), the bar says why, and
    // the call screen closes meanwhile instead of standing on the ended call.
    void failedRowWaitsAndClosesTheCallScreen() {
        loadRows(Json::array({row(931, "199"), row(932, "102")}));
        Settings settings;
        settings.powerDialerSettings.timeoutBetweenCalls = "10";
        Rig r(settings, std::chrono::milliseconds(200));
        Shell shell(r);
        FarEnd far("102");
        answerCalls(far);
        QVERIFY(r.e.waitRegistered() && far.waitRegistered());
        QTRY_VERIFY(r.loaded() && r.loaded()->hasAccessToPowerDialer);
        QTRY_VERIFY(shell.bar() && shell.bar()->inner()->playButton()->isVisible());
        r.click(shell.bar()->inner()->playButton());
        QTRY_COMPARE_WITH_TIMEOUT(shell.navigator->currentRouteName(), QString("CallView"), 8000);
        QTRY_VERIFY_WITH_TIMEOUT(r.loaded() && r.loaded()->isTimer, 8000);
        QCOMPARE(r.loaded()->lastCallFailure, QString("Not found"));
        QTRY_VERIFY(shell.bar()->inner()->secondLineText().endsWith(" · Not found"));
        QTRY_COMPARE_WITH_TIMEOUT(shell.navigator->currentRouteName(), QString("/core"), 5000);
        QCOMPARE(rowRequests().size(), std::size_t(1));
        // After the countdown the next row rings, with no failure shown.
        QTRY_COMPARE_WITH_TIMEOUT(far.count(CallStateKind::CallInitiation), 1, 8000);
        QCOMPARE(rowRequests().size(), std::size_t(2));
        QTRY_VERIFY(r.loaded() && r.loaded()->lastCallFailure.isEmpty());
        r.e.bloc->add(EndAllCallsVoIPEvent{});
        QVERIFY(r.e.waitCalls(0));
    }

    // A call that cannot even start (no audio device) stops the dialer with
    // the reason instead of standing started with no call, and no further
    // rows are used up.
    void callWithoutMediaPausesTheDialer() {
        loadRows(Json::array({row(941, "102"), row(942, "102")}));
        Rig r(Settings{}, std::chrono::milliseconds(40));
        FarEnd far("102");
        QVERIFY(r.e.waitRegistered() && far.waitRegistered());
        r.e.media->failSessions = true;
        QTRY_COMPARE(r.buttons(), QStringList{"Start power dialer"});
        r.click(r.bar.inner()->playButton());
        QTRY_VERIFY_WITH_TIMEOUT(r.loaded() && r.loaded()->isPaused, 8000);
        QVERIFY(r.e.waitCalls(0));
        QCOMPARE(r.loaded()->lastCallFailure, QString("No media"));
        QVERIFY(!r.bloc.isPowerDialerStarted());
        QTRY_COMPARE(r.bar.inner()->titleText(), QString("Power Dialer - paused"));
        QCOMPARE(r.bar.inner()->secondLineText(), QString("No media"));
        QCOMPARE(r.buttons(), QStringList{"Start power dialer"});
        QCOMPARE(rowRequests().size(), std::size_t(1));
        QCOMPARE(far.count(CallStateKind::CallInitiation), 0);
    }

    // While the dialer runs with `isPriority`, an incoming call is declined;
    // without it the call rings beside the dialer's call.
    void priorityDeclinesIncomingCalls_data() {
        QTest::addColumn<bool>("isPriority");
        QTest::newRow("priority") << true;
        QTest::newRow("no priority") << false;
    }
    void priorityDeclinesIncomingCalls() {
        QFETCH(bool, isPriority);
        loadRows(Json::array({row(921, "102")}));
        Settings settings;
        settings.powerDialerSettings.isPriority = isPriority;
        settings.voIPSettings.declineInbound = false;  // a second call may ring
        Rig r(settings, std::chrono::milliseconds(40));
        FarEnd far("102");
        answerCalls(far);
        FarEnd caller("103");
        QVERIFY(r.e.waitRegistered() && far.waitRegistered() && caller.waitRegistered());
        r.bloc.add(PowerDialerStartEvent{r.e.bloc.get()});
        QVERIFY(r.e.waitCalls(1));
        QTRY_COMPARE_WITH_TIMEOUT(r.e.call(0)->extendedStatus, ExtendedCallStatuses::progress, 8000);
        QVERIFY(r.bloc.isPowerDialerStarted());

        caller.dial("101");
        if (isPriority) {
            QTRY_COMPARE_WITH_TIMEOUT(caller.count(CallStateKind::Failed), 1, 8000);
            QCOMPARE(caller.listener.last(CallStateKind::Failed)->causeCode, 486);
            QCOMPARE(r.e.s().calls->size(), 1);
            QVERIFY(r.bloc.isPowerDialerStarted());
        } else {
            QVERIFY(r.e.waitCalls(2));
            // A ringing call pauses the dialer.
            QTRY_VERIFY(r.loaded() && r.loaded()->isPaused);
            caller.listener.lastCall()->terminate();
        }
        far.listener.lastCall()->terminate();
        QVERIFY(r.e.waitCalls(0));
    }

    // Next cuts the countdown short; Pause ends it (no start follows) and
    // Start then dials the next row at once.
    void nextAndPause() {
        loadRows(Json::array({row(931, "102"), row(932, "102"), row(933, "102")}));
        Settings settings;
        settings.powerDialerSettings.timeoutBetweenCalls = "10";
        // A tick far longer than the test: only the buttons move it on.
        Rig r(settings, std::chrono::milliseconds(60000));
        FarEnd far("102");
        answerCalls(far);
        QVERIFY(r.e.waitRegistered() && far.waitRegistered());
        r.bloc.add(PowerDialerStartEvent{r.e.bloc.get()});
        QVERIFY(r.e.waitCalls(1));
        QTRY_COMPARE_WITH_TIMEOUT(r.e.call(0)->extendedStatus, ExtendedCallStatuses::progress, 8000);
        far.listener.lastCall()->terminate();
        QTRY_VERIFY(r.loaded() && r.loaded()->isTimer);
        QCOMPARE(r.bar.inner()->secondLineText(), QString("Next call in: 00:10"));
        QCOMPARE(r.buttons(), (QStringList{"Next call", "Pause power dialer"}));
        QVERIFY(r.bloc.hasCountdown());

        r.click(r.bar.inner()->nextButton());
        QTRY_COMPARE_WITH_TIMEOUT(rowRequests().size(), std::size_t(2), 8000);
        QVERIFY(r.e.waitCalls(1));
        QVERIFY(!r.bloc.hasCountdown());
        QTRY_COMPARE_WITH_TIMEOUT(r.e.call(0)->extendedStatus, ExtendedCallStatuses::progress, 8000);
        QTRY_VERIFY(r.loaded() && !r.loaded()->isTimer);
        far.listener.lastCall()->terminate();
        QTRY_VERIFY(r.loaded() && r.loaded()->isTimer);

        r.click(r.bar.inner()->pauseButton());
        // The timer goes off through an event of its own, after the pause.
        QTRY_VERIFY(r.loaded() && r.loaded()->isPaused && !r.loaded()->isTimer);
        QVERIFY(!r.bloc.hasCountdown());
        QCOMPARE(r.bar.inner()->titleText(), QString("Power Dialer - paused"));
        QCOMPARE(r.buttons(), QStringList{"Start power dialer"});
        QVERIFY(!r.bloc.isPowerDialerStarted());
        QCOMPARE(rowRequests().size(), std::size_t(2));

        r.click(r.bar.inner()->playButton());
        QTRY_COMPARE_WITH_TIMEOUT(rowRequests().size(), std::size_t(3), 8000);
        QVERIFY(r.e.waitCalls(1));
        QVERIFY(r.loaded() && !r.loaded()->isPaused && r.loaded()->isStarted);
        QTRY_COMPARE_WITH_TIMEOUT(r.e.call(0)->extendedStatus, ExtendedCallStatuses::progress, 8000);
        far.listener.lastCall()->terminate();
        QTRY_VERIFY_WITH_TIMEOUT(r.hidden(), 8000);
    }

    // The refused transfer leaves the call up and the dialer waiting; the
    // countdown starts only when the call has really ended.
    void refusedBlindTransferKeepsTheDialerWaiting() {
        loadRows(Json::array({row(941, "102"), row(942, "102")}));
        Settings settings;
        settings.powerDialerSettings.timeoutBetweenCalls = "1";
        Rig r(settings, std::chrono::milliseconds(40));
        FarEnd far("102");  // this agent answers REFER with 603
        answerCalls(far);
        QVERIFY(r.e.waitRegistered() && far.waitRegistered());
        r.bloc.add(PowerDialerStartEvent{r.e.bloc.get()});
        QVERIFY(r.e.waitCalls(1));
        const CallPtr call = r.e.call(0);
        QTRY_COMPARE_WITH_TIMEOUT(call->extendedStatus, ExtendedCallStatuses::progress, 8000);

        r.e.bloc->add(BlindTransferVoipEvent{"103"});
        // A hold after it: its answer comes back after the REFER's refusal.
        r.e.bloc->add(HoldCallControlVoipEvent{call->id});
        QTRY_VERIFY_WITH_TIMEOUT(call->isHold(), 8000);
        QCOMPARE(r.e.s().calls->size(), 1);
        QVERIFY(!r.everTimer());
        QVERIFY(r.bloc.isRunning());
        QCOMPARE(rowRequests().size(), std::size_t(1));

        far.listener.lastCall()->terminate();
        QTRY_COMPARE_WITH_TIMEOUT(rowRequests().size(), std::size_t(2), 8000);
        QCOMPARE(r.liveCallsAtFirstTimer(), 0);
        QVERIFY(r.e.waitCalls(1));
        QTRY_COMPARE_WITH_TIMEOUT(r.e.call(0)->extendedStatus, ExtendedCallStatuses::progress, 8000);
        far.listener.lastCall()->terminate();
        QTRY_VERIFY_WITH_TIMEOUT(r.hidden(), 8000);
    }

    // A row without digits or without an id is skipped with a warning and
    // never dialled; the next good row is.
    void malformedRowsAreSkipped_data() {
        QTest::addColumn<Json>("rows");
        QTest::addColumn<bool>("dials");
        QTest::newRow("no digits") << Json::array({row(951, "call me"), row(952, "102")}) << true;
        QTest::newRow("no number") << Json::array({Json{{"id", 953}, {"phone_number", nullptr}, {"fio", ""}},
                                                   row(954, "102")})
                                   << true;
        QTest::newRow("no id") << Json::array({row(std::nullopt, "102"), row(955, "102")}) << true;
        QTest::newRow("malformed last row") << Json::array({row(956, "n/a")}) << false;
    }
    void malformedRowsAreSkipped() {
        QFETCH(Json, rows);
        QFETCH(bool, dials);
        test::LogCapture logs;
        loadRows(rows);
        Rig r(Settings{}, std::chrono::milliseconds(40));
        FarEnd far("102");
        QVERIFY(r.e.waitRegistered() && far.waitRegistered());
        r.bloc.add(PowerDialerStartEvent{r.e.bloc.get()});
        QTRY_COMPARE_WITH_TIMEOUT(rowRequests().size(), rows.size(), 8000);
        if (dials) {
            QVERIFY(r.e.waitCalls(1));
            QCOMPARE(r.e.call(0)->number, QString("102"));
            QVERIFY(r.loaded() && r.loaded()->isStarted);
            QCOMPARE(r.loaded()->powerDialerData->id.value_or(0), rows.back().value("id", 0LL));
            r.e.bloc->add(EndCallControlVoIPEvent{r.e.call(0)->id, false});
            QVERIFY(r.e.waitCalls(0));
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(r.hidden(), 8000);
            QVERIFY(r.loaded() && !r.loaded()->isStarted);
            QCOMPARE(r.e.s().calls->size(), 0);
            QCOMPARE(far.count(CallStateKind::CallInitiation), 0);
        }
        QCOMPARE(logs.linesMatching("[W] PowerDialerBloc:_onPowerDialerStartEvent").size(), 1);
        QVERIFY(logs.linesMatching("campaign row skipped").first().contains("digits:"));
    }

    // What the bar shows in each state, in the shell's slot: its title,
    // second line and buttons, or nothing at all.
    void barTexts_data() {
        QTest::addColumn<bool>("access");
        QTest::addColumn<bool>("numbers");
        QTest::addColumn<int>("step");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("buttons");
        const QStringList start{"Start power dialer"};
        const QStringList pause{"Pause power dialer"};
        const QStringList next{"Next call", "Pause power dialer"};
        // clang-format off
        QTest::newRow("no access")   << false << true  << int(BarStep::none) << "" << "" << QStringList();
        QTest::newRow("no numbers")  << true  << false << int(BarStep::none) << "" << "" << QStringList();
        QTest::newRow("ready")       << true  << true  << int(BarStep::none) << "Power Dialer" << "" << start;
        QTest::newRow("waiting")     << true  << true  << int(BarStep::waiting) << "Power Dialer - waiting..." << "" << QStringList();
        QTest::newRow("started")     << true  << true  << int(BarStep::started) << "Power Dialer" << "" << pause;
        QTest::newRow("countdown")   << true  << true  << int(BarStep::countdown75) << "Power Dialer" << "Next call in: 01:15" << next;
        QTest::newRow("an hour on")  << true  << true  << int(BarStep::countdownHour) << "Power Dialer" << "Next call in: 02:05" << next;
        QTest::newRow("paused")      << true  << true  << int(BarStep::paused) << "Power Dialer - paused" << "" << start;
        QTest::newRow("error")       << true  << true  << int(BarStep::failed) << "Power Dialer" << "Unknown error" << start;
        // clang-format on
    }
    void barTexts() {
        QFETCH(bool, access);
        QFETCH(bool, numbers);
        QFETCH(int, step);
        QFETCH(QString, title);
        QFETCH(QString, line);
        QFETCH(QStringList, buttons);
        loadRows(Json::array({row(961, "102"), row(962, "102")}));
        Rig r(Settings{}, std::chrono::milliseconds(60000), access, numbers);
        Shell shell(r, false);
        QTRY_VERIFY(r.loaded() && r.loaded()->hasAccessToPowerDialer == access);
        driveBar(r, BarStep(step));
        for (const QSize size : {QSize(320, 568), QSize(600, 800)}) {
            shell.window->resize(size);
            QCoreApplication::processEvents();
            _PowerDialerView* inner = shell.bar()->inner();
            QCOMPARE(inner->titleText(), title);
            QCOMPARE(inner->secondLineText(), line);
            QCOMPARE(inner->buttonTexts(), buttons);
            QCOMPARE(shell.page->powerDialerSlot()->height(), title.isEmpty() ? 0 : PowerDialerView::kHeight);
            QCOMPARE(shell.bar()->width(), size.width());
            if (title.isEmpty()) continue;
            // Every text fits its line and no button is cut off.
            QLabel* titleLabel = inner->findChild<QLabel*>("PowerDialerTitle");
            QVERIFY(titleLabel->width() >= titleLabel->sizeHint().width());
            for (QWidget* b :
                 {static_cast<QWidget*>(inner->playButton()), static_cast<QWidget*>(inner->nextButton()),
                  static_cast<QWidget*>(inner->pauseButton())})
                if (b->isVisible()) QVERIFY(inner->rect().contains(b->geometry()));
        }
    }

    // A start on the shell's root page opens the call screen with the row's
    // number; a fresh bar or one under another page never does.
    void startOpensTheCallScreen() {
        loadRows(Json::array({row(971, "+1 02", "Olena Kovalenko"), row(972, "102")}));
        // The pause between calls (60 steps) passes in about a second.
        Rig r(Settings{}, std::chrono::milliseconds(20));
        Shell shell(r);
        FarEnd far("102");
        QVERIFY(r.e.waitRegistered() && far.waitRegistered());
        QTRY_COMPARE(shell.bar()->inner()->buttonTexts(), QStringList{"Start power dialer"});
        r.click(shell.bar()->inner()->playButton());
        QTRY_COMPARE(shell.navigator->currentRouteName(), QString("CallView"));
        QVERIFY(qobject_cast<CallView*>(shell.navigator->currentPage()));
        // The row's number is the screen's argument, for its first frame.
        QCOMPARE(shell.navigator->history().back().arguments.toString(), QString("102"));
        QCOMPARE(shell.bar()->inner()->callViewsOpened(), 1);
        // A new inner view remembers nothing: its first build opens nothing.
        shell.bar()->rebuild();
        QCOMPARE(shell.bar()->inner()->callViewsOpened(), 0);
        QVERIFY(r.e.waitCalls(1));
        // Under another page (as under the call screen) the bar opens none.
        // The far end never answers; ending the call, the dialer dials the
        // next row by itself after the pause.
        shell.navigator->push("Other", new QWidget());
        const QString first = r.e.call(0)->id;
        r.e.bloc->add(EndCallControlVoIPEvent{first, false});
        QTRY_COMPARE_WITH_TIMEOUT(rowRequests().size(), std::size_t(2), 8000);
        QTRY_VERIFY_WITH_TIMEOUT(r.e.s().calls->size() == 1 && r.e.call(0)->id != first, 8000);
        QTRY_VERIFY(r.loaded() && r.loaded()->isStarted);
        QCoreApplication::processEvents();
        QCOMPARE(shell.bar()->inner()->callViewsOpened(), 0);
        QCOMPARE(shell.navigator->currentRouteName(), QString("Other"));
        r.e.bloc->add(EndCallControlVoIPEvent{r.e.call(0)->id, false});
        QVERIFY(r.e.waitCalls(0));
    }

    // Each state of the bar on the shell page at both window sizes.
    void screenshots() {
        if (::test::screenshotsDir().isEmpty()) QSKIP("SOFTDESK_SCREENSHOTS_DIR is not set");
        const QList<QPair<BarStep, QString>> shots = {
            {BarStep::none, "power_dialer_ready"},      {BarStep::waiting, "power_dialer_waiting"},
            {BarStep::started, "power_dialer_started"}, {BarStep::countdown75, "power_dialer_countdown"},
            {BarStep::paused, "power_dialer_paused"},   {BarStep::failed, "power_dialer_error"}};
        for (const auto& [step, name] : shots) {
            QVERIFY(_service.reset());
            loadRows(Json::array({row(981, "102")}));
            Rig r(Settings{}, std::chrono::milliseconds(60000));
            Shell shell(r, false);
            QTRY_VERIFY(r.loaded() && r.loaded()->hasAccessToPowerDialer);
            driveBar(r, step);
            ::test::shootWindow(shell.window.get(), name);
        }
        // The header of the call screen during the dialer's call, paused.
        QVERIFY(_service.reset());
        headerScenario(ScreenCall::dialler, true, true, {"Pause power dialer"}, true);
    }

    // The call screen's header during a call of an employee who dials a
    // campaign: its own back arrow and the in-call bar beside it, white on
    // a dark strip; never for a listen-in call or without access or
    // numbers. Its arrow closes only the call screen; the plain arrow goes
    // back to the first page. The bar's controls work from the call screen,
    // which never opens a second one.
    void callScreenHeader_data() {
        QTest::addColumn<int>("call");
        QTest::addColumn<bool>("access");
        QTest::addColumn<bool>("numbers");
        QTest::addColumn<QStringList>("buttons");
        const QStringList none;
        // clang-format off
        QTest::newRow("dialler's call") << int(ScreenCall::dialler)  << true  << true  << QStringList{"Pause power dialer"};
        QTest::newRow("manual call")    << int(ScreenCall::manual)   << true  << true  << QStringList{"Start power dialer"};
        QTest::newRow("no access")      << int(ScreenCall::manual)   << false << true  << none;
        QTest::newRow("no numbers")     << int(ScreenCall::manual)   << true  << false << none;
        QTest::newRow("listen-in call") << int(ScreenCall::listenIn) << true  << true  << none;
        // clang-format on
    }
    void callScreenHeader() {
        QFETCH(int, call);
        QFETCH(bool, access);
        QFETCH(bool, numbers);
        QFETCH(QStringList, buttons);
        headerScenario(ScreenCall(call), access, numbers, buttons);
    }

    // The dialer's last result is about its own calls: the call screen of a
    // manual call shows the dialer paused with its Start, not why its last
    // row failed; the shell's bar still says so.
    void manualCallShowsNoDialerResult() {
        loadRows(Json::array({row(951, "102"), row(952, "102")}));
        Rig r(Settings{}, std::chrono::milliseconds(60000));
        Shell shell(r, false);
        FarEnd far("102");
        answerCalls(far);
        QVERIFY(r.e.waitRegistered() && far.waitRegistered());
        QTRY_VERIFY(r.loaded() && r.loaded()->hasAccessToPowerDialer);
        driveBar(r, BarStep::started);
        r.bloc.add(PowerDialerSetPauseEvent{true, "Not found"});
        QTRY_VERIFY(r.loaded() && r.loaded()->isPaused);
        QTRY_COMPARE(shell.bar()->inner()->secondLineText(), QString("Not found"));
        r.e.bloc->add(CallTheNumberVoipEvent{"102", {}, ExtendedCallTypes::outgoing});
        QVERIFY(r.e.waitCalls(1));
        CallView::route(shell.page);
        auto* view = qobject_cast<CallView*>(shell.navigator->currentPage());
        QVERIFY(view);
        QCoreApplication::processEvents();
        QVERIFY(view->powerDialerHeader()->isVisible());
        _PowerDialerView* inner = view->powerDialerBar()->inner();
        QCOMPARE(inner->titleText(), QString("Power Dialer - paused"));
        QCOMPARE(inner->buttonTexts(), QStringList{"Start power dialer"});
        QTRY_COMPARE_WITH_TIMEOUT(far.count(CallStateKind::Confirmed), 1, 8000);
        QCOMPARE(inner->secondLineText(), QString());
        QCOMPARE(shell.bar()->inner()->secondLineText(), QString("Not found"));
        r.e.bloc->add(EndAllCallsVoIPEvent{});
        QVERIFY(r.e.waitCalls(0));
    }

    // A campaign that ends while the pointer is over the shell moves nothing
    // under it: the strip's room goes when the pointer leaves the window, so
    // a click lands where it was aimed.
    void campaignEndMovesNothingUnderThePointer() {
        Rig r(Settings{}, std::chrono::milliseconds(60000));
        Shell shell(r, false);
        QTRY_VERIFY(shell.bar() && shell.bar()->height() == PowerDialerView::kHeight);
        QWidget* page = shell.page->fragment();
        const auto topOfPage = [&] { return page->mapTo(shell.window.get(), QPoint(0, 0)).y(); };
        QTRY_VERIFY(topOfPage() >= PowerDialerView::kHeight);
        const int top = topOfPage();
        QTest::mouseMove(shell.window.get(), page->mapTo(shell.window.get(), page->rect().center()));
        QTRY_VERIFY(shell.window->underMouse());
        r.bloc.add(PowerPowerDialerHasNewNumbersEvent{false});
        QTRY_VERIFY(shell.bar()->inner()->isHidden());
        // The page as it is laid out now, not at the next pass of the loop.
        QCoreApplication::processEvents();
        shell.page->layout()->activate();
        QCOMPARE(topOfPage(), top);
        QVERIFY(shell.bar()->isCollapsePending());
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(shell.window.get(), &leave);
        QTRY_COMPARE(topOfPage(), top - PowerDialerView::kHeight);
        QVERIFY(!shell.bar()->isCollapsePending());
    }

    // At the call limit the dialer takes no row and places no call: no
    // INVITE leaves, and it stands paused until Start below the limit.
    void noCallAtTheCallLimit() {
        test::LogCapture logs;
        loadRows(Json::array({row(1001, "102", "Olena Kovalenko"), row(1002, "102")}));
        Rig r(Settings{}, std::chrono::milliseconds(60000));
        FarEnd far("102");  // lets every call ring
        QVERIFY(r.e.waitRegistered() && far.waitRegistered());
        for (int i = 0; i < 5; ++i)
            r.e.bloc->add(CallTheNumberVoipEvent{"102", {}, ExtendedCallTypes::outgoing});
        QVERIFY(r.e.waitCalls(5));
        QTRY_COMPARE_WITH_TIMEOUT(far.count(CallStateKind::CallInitiation), 5, 8000);
        QVERIFY(r.e.s().disableOutgoingCall());
        const QString dialTag = "VoIPBloc:_callTheNumberVoipEvent";
        QCOMPARE(logs.matching(dialTag).size(), qsizetype(5));

        // Start at the limit takes no row (the service would skip it) and
        // stands paused, with Start to try again.
        r.bloc.add(PowerDialerStartEvent{r.e.bloc.get()});
        QTRY_VERIFY(r.loaded() && r.loaded()->isPaused);
        QVERIFY(!r.loaded()->isStarted && !r.loaded()->isTimer);
        QVERIFY(!r.loaded()->powerDialerData);
        QCOMPARE(rowRequests().size(), std::size_t(0));
        QTRY_COMPARE(r.buttons(), QStringList{"Start power dialer"});

        // The engine handles its events in order: a dial queued by the
        // dialer would have been placed before this hang-up.
        r.e.bloc->add(EndCallControlVoIPEvent{r.e.call(0)->id, false});
        QVERIFY(r.e.waitCalls(4));
        QCOMPARE(logs.matching(dialTag).size(), qsizetype(5));
        QCOMPARE(far.count(CallStateKind::CallInitiation), 5);

        // Below the limit, Start takes the first row and dials it.
        r.bloc.add(PowerDialerStartEvent{r.e.bloc.get()});
        QTRY_VERIFY(r.loaded() && r.loaded()->isStarted && r.loaded()->powerDialerData);
        QCOMPARE(r.loaded()->powerDialerData->id.value_or(0), 1001LL);
        QCOMPARE(rowRequests().size(), std::size_t(1));
        QTRY_COMPARE_WITH_TIMEOUT(far.count(CallStateKind::CallInitiation), 6, 8000);
        while (r.e.s().calls->size() > 0) {
            const int live = r.e.s().calls->size();
            r.e.bloc->add(EndCallControlVoIPEvent{r.e.call(0)->id, false});
            QVERIFY(r.e.waitCalls(live - 1));
        }
        QCOMPARE(far.count(CallStateKind::CallInitiation), 6);
    }

    // Calls that reach the limit while the row is on its way: the row is
    // not dialled and not lost. The dialer stands paused, and the next
    // Start below the limit dials that row without asking for another.
    void callLimitReachedWhileTheRowComes() {
        loadRows(Json::array({row(1101, "102", "Olena Kovalenko"), row(1102, "102")}));
        QVERIFY(_service.control("POST", "/control/fail", Json{{"path", kRowsPath}, {"delayMs", 1500}}).ok());
        Rig r(Settings{}, std::chrono::milliseconds(60000));
        FarEnd far("102");  // lets every call ring
        QVERIFY(r.e.waitRegistered() && far.waitRegistered());
        for (int i = 0; i < 4; ++i)
            r.e.bloc->add(CallTheNumberVoipEvent{"102", {}, ExtendedCallTypes::outgoing});
        QVERIFY(r.e.waitCalls(4));
        // The dialer checks the limit first (four calls), then waits for its
        // row, which comes late; the fifth call is placed meanwhile.
        r.bloc.add(PowerDialerStartEvent{r.e.bloc.get()});
        r.e.bloc->add(CallTheNumberVoipEvent{"102", {}, ExtendedCallTypes::outgoing});
        QVERIFY(r.e.waitCalls(5));
        QTRY_VERIFY_WITH_TIMEOUT(r.loaded() && r.loaded()->isPaused, 8000);
        QCOMPARE(rowRequests().size(), std::size_t(1));
        QVERIFY(!r.loaded()->isStarted);
        QCOMPARE(r.loaded()->powerDialerData->id.value_or(0), 1101LL);
        QTRY_COMPARE(r.buttons(), QStringList{"Start power dialer"});
        QTest::qWait(300);
        QCOMPARE(r.e.s().calls->size(), 5);
        QTRY_COMPARE_WITH_TIMEOUT(far.count(CallStateKind::CallInitiation), 5, 8000);

        r.e.bloc->add(EndCallControlVoIPEvent{r.e.call(0)->id, false});
        QVERIFY(r.e.waitCalls(4));
        r.bloc.add(PowerDialerStartEvent{r.e.bloc.get()});
        QTRY_VERIFY(r.loaded() && r.loaded()->isStarted);
        QVERIFY(r.e.waitCalls(5));
        QCOMPARE(r.e.call(4)->extendedType, ExtendedCallTypes::powerDialer);
        QCOMPARE(r.loaded()->powerDialerData->id.value_or(0), 1101LL);
        QCOMPARE(rowRequests().size(), std::size_t(1));
        while (r.e.s().calls->size() > 0) {
            const int live = r.e.s().calls->size();
            r.e.bloc->add(EndCallControlVoIPEvent{r.e.call(0)->id, false});
            QVERIFY(r.e.waitCalls(live - 1));
        }
    }

    // The three server events act for our SIP login only.
    void serverEvents_data() {
        QTest::addColumn<QString>("event");
        QTest::addColumn<QString>("sip");
        QTest::addColumn<bool>("access");
        QTest::addColumn<bool>("numbers");
        QTest::addColumn<bool>("accessAfter");
        QTest::addColumn<bool>("numbersAfter");
        // clang-format off
        QTest::newRow("added, ours")        << "staffWasAddedToPowerDialer"     << "101" << false << false << true  << true;
        QTest::newRow("added, other")       << "staffWasAddedToPowerDialer"     << "102" << false << false << false << false;
        QTest::newRow("new numbers, ours")  << "powerDialerHasNewNumbers"       << "101" << true  << false << true  << true;
        QTest::newRow("new numbers, other") << "powerDialerHasNewNumbers"       << "102" << true  << false << true  << false;
        QTest::newRow("removed, ours")      << "staffWasRemovedFromPowerDialer" << "101" << true  << true  << false << true;
        QTest::newRow("removed, other")     << "staffWasRemovedFromPowerDialer" << "102" << true  << true  << true  << true;
        // clang-format on
    }
    void serverEvents() {
        QFETCH(QString, event);
        QFETCH(QString, sip);
        QFETCH(bool, access);
        QFETCH(bool, numbers);
        QFETCH(bool, accessAfter);
        QFETCH(bool, numbersAfter);
        test::LogCapture logs;
        Rig r(Settings{}, std::chrono::milliseconds(40), access, numbers);
        QTRY_VERIFY(r.loaded() && r.loaded()->hasAccessToPowerDialer == access &&
                    r.loaded()->campaignsHasNumbersForPowerDialer == numbers);
        QCOMPARE(r.hidden(), !(access && numbers));
        auto connecting = r.events.connect();
        QVERIFY(_service.waitForSockets(1));

        const auto reply = _service.control(
            "POST", "/control/power-dialer",
            Json{{"projectId", 1001}, {"event", event.toStdString()}, {"sipname", sip.toStdString()}});
        QVERIFY2(reply.ok(), reply.body.constData());
        QCOMPARE(reply.json().value("delivered", 0), 1);
        if (sip == "101") {
            QTRY_VERIFY(r.loaded() && r.loaded()->hasAccessToPowerDialer == accessAfter &&
                        r.loaded()->campaignsHasNumbersForPowerDialer == numbersAfter);
        } else {
            QTRY_VERIFY(!logs.matching("for another SIP login, ignored").isEmpty());
        }
        QVERIFY(r.loaded() && !r.loaded()->isStarted);
        QCOMPARE(r.loaded()->hasAccessToPowerDialer, accessAfter);
        QCOMPARE(r.loaded()->campaignsHasNumbersForPowerDialer, numbersAfter);
        QCOMPARE(r.e.users.getUser()->hasAccessToPowerDialer, accessAfter);
        QCOMPARE(r.e.users.getUser()->campaignsHasNumbersForPowerDialer, numbersAfter);
        QCOMPARE(r.hidden(), !(accessAfter && numbersAfter));
        if (!r.hidden()) QCOMPARE(r.buttons(), QStringList{"Start power dialer"});
        r.events.destroy();
    }
};

}  // namespace softdesk

SOFTDESK_TEST_MAIN(softdesk::PowerDialerTest)
#include "power_dialer_test.moc"
