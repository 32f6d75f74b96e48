// The call-history page and its controller over the local service (the two
// lists) and the call engine through Kamailio (the reload after each ended
// call, the call from a row). With SOFTDESK_SCREENSHOTS_DIR set,
// `screenshots` writes each state at 320x568 and 600x800 as PNG files.

#include "support/black_hole_proxy.h"
#include "support/demo_user.h"
#include "support/local_service_process.h"
#include "support/test_main.h"
#include "support/voip_engine_fixture.h"
#include "support/window_screenshots.h"

#include "bloc/call_history/call_history_bloc.h"
#include "bloc/call_history/call_history_view.h"
#include "bloc/call_history/components/calls_list_widget.h"
#include "bloc/contact_book/tile/menu_tile_widget.h"
#include "bloc/contact_book/tile/tile_call_button.h"
#include "repositories/call_history_repository.h"
#include "services/helpers/outside_text.h"
#include "services/helpers/str_helper.h"
#include "services/helpers/transformer_helper.h"
#include "ui/buttons/custom_button.h"
#include "ui/elements/tr_label.h"
#include "ui/navigation/navigator.h"
#include "ui/notifications/snack_bar.h"
#include "ui/painting/icons.h"
#include "ui/painting/styles.h"
#include "ui/widgets/standard_pages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QVBoxLayout>

namespace softdesk {

using sip::CallStateKind;
using test::EngineFixture;
using test::FarEnd;

namespace {

const QString kMyCallsPath = "/api/calls/calls/list";
const char* const kLoadTag = "CallHistoryBloc:_onCallHistoryLoadEvent";

// Two rows of my calls: an unanswered outgoing call to the far end (with a
// name: two red lines) and an answered incoming one; the dates are today's.
Json myRows() {
    const QString today = QDate::currentDate().toString("yyyy-MM-dd");
    return Json::array({Json{{"client_id", "5501"},
                             {"calldate", (today + " 00:10:00").toStdString()},
                             {"caller", "101"},
                             {"dst", "102"},
                             {"disposition", "NO ANSWER"},
                             {"billsec", 0},
                             {"call_type", "out"},
                             {"client_name", "Anna Lee"},
                             {"vxmr_contact_id", 0}},
                        Json{{"client_id", ""},
                             {"calldate", (today + " 00:05:00").toStdString()},
                             {"caller", "380441234567"},
                             {"dst", "101"},
                             {"disposition", "ANSWERED"},
                             {"billsec", 125},
                             {"call_type", "in"},
                             {"client_name", ""},
                             {"vxmr_contact_id", 0}}});
}

// The engine's user with what the history requests need.
User historyUser() {
    User u = test::demoUser("101");
    u.kongAuthKey = "demo-key-1001";
    u.extensionNumber = "101";
    u.userId = 7001;
    return u;
}

// A window with a navigator whose root page is the call-history page, the
// engine over Kamailio, the local service and one clock for the caches.
// The engine's timings with a ring bound of its own for a caller that
// vanished.
VoIPTimings historyTimings() {
    VoIPTimings t = EngineFixture::fastTimings();
    t.ringBoundMs = 1500;
    return t;
}

struct Rig {
    LocalServiceProcess service;
    EngineFixture e;
    QDateTime now = QDateTime::currentDateTime();
    std::unique_ptr<CallHistoryRepository> repository;
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    Navigator* navigator = new Navigator(window.get());
    CallHistoryView* view = nullptr;

    explicit Rig(const QStringList& serviceArguments = {}, VoIPTimings timings = historyTimings())
        : e("101", Settings{}, timings) {
        if (!service.start({}, serviceArguments)) qFatal("%s", qPrintable(service.errorString()));
        e.users.setUser(historyUser());
        auto clock = [this] { return now; };
        repository = std::make_unique<CallHistoryRepository>(
            &e.users, &e.settingsStore,
            std::make_unique<CallHistoryDataProvider>(test::quickApiClient(),
                                                      service.url("/api/calls").toString(),
                                                      service.url("/api/reports").toString(), clock),
            clock);
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(navigator);
        window->resize(320, 568);
        DisplayMetrics::instance().setWindow(window.get());
        window->show();
    }
    void open() {
        view = new CallHistoryView(repository.get(), &e.userRepository, e.bloc.get());
        navigator->push("/core", view);
        QCoreApplication::processEvents();
    }
    CallHistoryViewWidget* page() const { return view->page(); }
    bool loaded() const { return std::holds_alternative<CallHistoryLoadedState>(view->bloc()->state()); }
    std::size_t myFetches() const { return service.requests({}, kMyCallsPath).size(); }
    CallsListRow* row(int tab, int i) const {
        CallsListWidget* list = page()->list(tab);
        return list && i < list->rows().size() ? list->rows()[i] : nullptr;
    }
    // Each row of a tab as "picture first-line result".
    QStringList rowTexts(int tab) const {
        QStringList out;
        CallsListWidget* list = page()->list(tab);
        if (!list) return out;
        for (CallsListRow* r : list->rows())
            out << QFileInfo(r->icon()->assetPath()).baseName() + ' ' + r->firstLine()->text() + ' ' +
                       r->icon()->toolTip();
        return out;
    }
};

// Every call record Kamailio has written so far, one a line.
QString accRecords(const QString& dir) {
    QString all;
    for (const QFileInfo& file : QDir(dir).entryInfoList({QStringLiteral("acc_*.log")}, QDir::Files)) {
        QFile f(file.filePath());
        if (f.open(QIODevice::ReadOnly)) all += QString::fromUtf8(f.readAll());
    }
    return all;
}

QColor colourOf(const QLabel* label) { return label->palette().color(QPalette::WindowText); }

void click(QWidget* w) {
    QVERIFY(w && w->isVisible());
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

void shoot(Rig& r, const QString& name) { ::test::shootWindow(r.window.get(), name); }

}  // namespace

class CallHistoryViewTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QVERIFY2(QFile::exists(sip::test::certDir() + "/ca.crt"), "test certificates missing");
        QVERIFY2(_kamailio.start(), "Kamailio did not start");
        SnackBarHost::setTimeScale(0.05);
    }
    void init() {
        if (_kamailio.running()) return;
        _kamailio.stop();
        QVERIFY2(_kamailio.start(), "Kamailio did not start again");
    }

    // The calls through the demo's Kamailio join the history, from the
    // server's call records: one the far end answered, one the engine
    // declined, which is also a missed call, and one whose caller went away
    // while it rang, which the ring bound ends as a missed call.
    void callsThroughKamailio() {
        Rig r({"--kamailio-acc", _kamailio.accDir()});
        FarEnd far("102");
        QVERIFY(r.e.waitRegistered() && far.waitRegistered());
        r.e.bloc->add(CallTheNumberVoipEvent{"102", "", ExtendedCallTypes::outgoing});
        QTRY_COMPARE_WITH_TIMEOUT(far.count(CallStateKind::CallInitiation), 1, 8000);
        QVERIFY(far.listener.lastCall()->answer(far.ua.callOptions()));
        QTRY_VERIFY_WITH_TIMEOUT(far.listener.lastCall()->isEstablished(), 8000);
        far.listener.lastCall()->hangup();
        QVERIFY(r.e.waitCalls(0));
        far.dial("101");
        QVERIFY(r.e.waitCalls(1));
        r.e.bloc->add(DeclineCallControlVoIPEvent{r.e.call(0)->id});
        QTRY_COMPARE_WITH_TIMEOUT(far.count(CallStateKind::Failed), 1, 8000);
        QVERIFY(r.e.waitCalls(0));
        sip::test::Sipp vanished;
        vanished.startCaller("caller_vanishes.xml", "101", 5092);
        QVERIFY(vanished.waitForStarted());
        QVERIFY(r.e.waitCalls(1));
        QVERIFY2(vanished.finishedOk(), qPrintable(vanished.errors()));
        QVERIFY(r.e.waitCalls(0, 10000));
        // Kamailio writes a call's record as its final answer passes, a
        // moment after the engine has ended the ring; the history reads the
        // records when it opens.
        QTRY_VERIFY_WITH_TIMEOUT(accRecords(_kamailio.accDir())
                                     .contains(QRegularExpression(QStringLiteral("^INVITE\\|.*\\|200\\|101$"),
                                                                  QRegularExpression::MultilineOption)),
                                 8000);

        r.open();
        QTRY_VERIFY(r.loaded());
        const QStringList mine = r.rowTexts(0);
        QVERIFY2(mine.contains("outgoing 102 ANSWERED"), qPrintable(mine.join('|')));
        QVERIFY2(mine.contains("incoming 102 BUSY"), qPrintable(mine.join('|')));
        // The demo's own rows are still there, after the three new ones
        // (whose order within a second is the records', not the test's).
        QVERIFY2(mine.size() > 3, qPrintable(mine.join('|')));
        for (const char* made : {"outgoing 102 ANSWERED", "incoming 102 BUSY", "incoming 200 NO ANSWER"})
            QVERIFY2(mine.indexOf(made) >= 0 && mine.indexOf(made) < 3, qPrintable(mine.join('|')));
        click(r.page()->tabButton(1));
        QTRY_VERIFY(r.page()->list(1));
        const QStringList missed = r.rowTexts(1);
        QVERIFY2(missed.contains("busy 102 BUSY"), qPrintable(missed.join('|')));
        QVERIFY2(missed.contains("no_answer 200 NO ANSWER"), qPrintable(missed.join('|')));
    }

    // Callers the engine tells of as missed ("Missed call from") are rows
    // of the missed calls too: refused before they ring for an overlong id,
    // long ids that ring and are cancelled, and callers gone while they rang
    // whose INVITE the server's own timer gives up, over UDP or a WebSocket
    // that closed. A long id is shown in short, never dropped; each call
    // leaves one record.
    void missedCallersJoinTheHistory_data() {
        QTest::addColumn<QString>("caller");
        QTest::addColumn<QString>("scenario");  // sipp's, or "" for our agent whose network goes
        QTest::addColumn<bool>("serverEnds");
        QTest::addColumn<QString>("picture");
        const QString longName = QString("amazinglylongcallername").repeated(5);
        // clang-format off
        QTest::newRow("refused, 2049 digits") << QString(2049, '7') << "caller_is_refused.xml" << false << "failed";
        QTest::newRow("refused, 30000 digits") << QString(30000, '7') << "caller_is_refused.xml" << false << "failed";
        QTest::newRow("cancelled, 115 characters") << longName << "caller_number_cancels.xml" << false << "no_answer";
        QTest::newRow("cancelled, 2048 digits") << QString(2048, '7') << "caller_number_cancels.xml" << false << "no_answer";
        QTest::newRow("vanished over UDP") << "200" << "caller_vanishes.xml" << true << "no_answer";
        QTest::newRow("vanished with its WebSocket") << "102" << "" << true << "no_answer";
        // clang-format on
    }
    void missedCallersJoinTheHistory() {
        QFETCH(QString, caller);
        QFETCH(QString, scenario);
        QFETCH(bool, serverEnds);
        QFETCH(QString, picture);
        // The server gives up the ring before the engine's own bound does.
        VoIPTimings timings = historyTimings();
        struct UsualServerAfter {
            sip::test::KamailioRig* kamailio = nullptr;
            ~UsualServerAfter() {
                if (kamailio) kamailio->stop();  // init() starts it again as usual
            }
        } usualAfter;
        if (serverEnds) {
            timings.ringBoundMs = 60000;
            _kamailio.stop();
            usualAfter.kamailio = &_kamailio;
            qputenv("SOFTDESK_KAMAILIO_FINAL_ANSWER_MS", "2000");
            const bool started = _kamailio.start();
            qunsetenv("SOFTDESK_KAMAILIO_FINAL_ANSWER_MS");
            QVERIFY2(started, "Kamailio did not start");
        }
        const auto records = [this] { return accRecords(_kamailio.accDir()).count(QLatin1Char('\n')); };
        const qsizetype before = records();
        Rig r({"--kamailio-acc", _kamailio.accDir()}, timings);
        QVERIFY(r.e.waitRegistered());
        sip::test::Sipp sipp;
        // A softphone like ours whose network goes while it rings: its
        // connection to the server is torn down, no CANCEL comes.
        std::unique_ptr<test::BlackHoleProxy> network;
        std::unique_ptr<FarEnd> far;
        if (scenario.isEmpty()) {
            network = std::make_unique<test::BlackHoleProxy>(5071);
            QVERIFY(network->listen());
            far = std::make_unique<FarEnd>(caller, QStringLiteral("wss://127.0.0.1:%1").arg(network->port()));
            QVERIFY(far->waitRegistered());
            far->dial("101");
            QVERIFY(r.e.waitCalls(1));
            QTRY_COMPARE_WITH_TIMEOUT(r.e.call(0)->extendedStatus, ExtendedCallStatuses::connecting, 8000);
            network->cut();
        } else {
            sipp.startCaller(scenario, "101", 5090, {"-key", "caller", caller});
            QVERIFY(sipp.waitForStarted());
        }
        const QString notice =
            "Dear Manager: Missed call from " + OutsideText::shown(caller, OutsideText::kMaxNumberLength);
        QTRY_VERIFY_WITH_TIMEOUT(r.e.desktop.notifications.contains(notice), 10000);
        QVERIFY(r.e.waitCalls(0, 10000));
        if (!scenario.isEmpty())
            QVERIFY2(sipp.finishedOk(), qPrintable(sipp.messages().right(3000) + sipp.errors()));
        // Kamailio writes the record as the final answer goes, before the
        // CANCEL that ends the ring here.
        QTRY_VERIFY_WITH_TIMEOUT(records() > before, 8000);
        QCOMPARE(records(), before + 1);

        r.open();
        QTRY_VERIFY(r.loaded());
        click(r.page()->tabButton(1));
        QTRY_VERIFY(r.page()->list(1));
        const QString row = picture + ' ' +
                            StrHelper::ellipsis(40, TransformerHelper::prettyDirectionTransformer(caller)) +
                            ' ';
        const QStringList missed = r.rowTexts(1);
        QVERIFY2(
            std::any_of(missed.begin(), missed.end(), [&](const QString& t) { return t.startsWith(row); }),
            qPrintable(row + "\n" + missed.join('\n')));
    }

    // A missed call's picture says how it went unanswered; whatever the
    // server wrote, never a green one.
    void missedCallPictures_data() {
        QTest::addColumn<QString>("disposition");
        QTest::addColumn<QString>("picture");
        QTest::newRow("no answer") << "NO ANSWER"
                                   << "no_answer";
        QTest::newRow("busy") << "BUSY"
                              << "busy";
        QTest::newRow("failed") << "FAILED"
                                << "failed";
        QTest::newRow("answered elsewhere") << "ANSWERED"
                                            << "no_answer";
        QTest::newRow("unknown") << "SOMETHING"
                                 << "no_answer";
    }
    void missedCallPictures() {
        QFETCH(QString, disposition);
        QFETCH(QString, picture);
        const MissedCall call = MissedCall::fromJson(Json{{"client", "380671231231"},
                                                          {"dst", "101"},
                                                          {"call_type", "in"},
                                                          {"disposition", disposition.toStdString()},
                                                          {"calldate", "2026-12-16 10:15:00"}});
        const CallsListEntry entry = CallsListEntry::of(call, QDateTime::currentDateTime());
        QCOMPARE(entry.icon, "assets/images/call_statuses_and_types/" + picture + ".svg");
        QCOMPARE(entry.dispositionKey, disposition);
    }

    // What a row's call button asks the engine to dial: a SIP name as it
    // is, a number as its digits, a text without digits nothing.
    void dialledNumber_data() {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("dialled");
        QTest::newRow("formatted number") << "+380 (44) 123-45-67"
                                          << "380441234567";
        QTest::newRow("extension") << "102"
                                   << "102";
        QTest::newRow("SIP name") << "operator"
                                  << "operator";
        QTest::newRow("letters after the digits") << "102 ext"
                                                  << "102";
        QTest::newRow("Cyrillic first") << QString::fromUtf8("тел. 102") << "102";
        QTest::newRow("no digits") << "+ ( ) -"
                                   << "";
        QTest::newRow("empty") << ""
                               << "";
    }
    void dialledNumber() {
        QFETCH(QString, number);
        QFETCH(QString, dialled);
        QCOMPARE(TileCallButton::dialledNumber(number), dialled);
    }

    void rowsTabsAndExpansion() { rowsScenario(); }
    void reloadAfterEachEndedCall() { endedCallScenario(); }
    void errorPageAndReload() { errorScenario(); }

    // With five live calls a row's call button only tells the user so: the
    // engine is asked for nothing, no INVITE leaves and no call screen opens.
    void callButtonAtTheCallLimit() {
        Rig r;
        FarEnd far("102");  // lets every call ring
        QVERIFY(r.e.waitRegistered() && far.waitRegistered());
        for (int i = 0; i < 5; ++i)
            r.e.bloc->add(CallTheNumberVoipEvent{"102", {}, ExtendedCallTypes::outgoing});
        QVERIFY(r.e.waitCalls(5));
        QTRY_COMPARE_WITH_TIMEOUT(far.count(CallStateKind::CallInitiation), 5, 8000);
        QVERIFY(r.service.failNext({{"path", kMyCallsPath.toStdString()}, {"result", myRows()}}));
        test::LogCapture logs;
        r.open();
        QTRY_VERIFY(r.loaded() && r.row(0, 0));

        click(r.row(0, 0)->callButton());
        SnackBarHost* host = SnackBarHost::of(r.page());
        QTRY_VERIFY(host->current());
        QCOMPARE(host->current()->spec().message, QString("You have reached maximum active calls"));
        QCOMPARE(r.navigator->currentRouteName(), QString("/core"));
        // The engine handles its events in order: a dial asked by the
        // button would have been placed before this hang-up.
        r.e.bloc->add(EndCallControlVoIPEvent{r.e.call(0)->id, false});
        QVERIFY(r.e.waitCalls(4));
        QCOMPARE(logs.matching("VoIPBloc:_callTheNumberVoipEvent").size(), qsizetype(0));
        QCOMPARE(far.count(CallStateKind::CallInitiation), 5);
        while (r.e.s().calls->size() > 0) {
            const int live = r.e.s().calls->size();
            r.e.bloc->add(EndCallControlVoIPEvent{r.e.call(0)->id, false});
            QVERIFY(r.e.waitCalls(live - 1));
        }
    }

    void screenshots() {
        if (::test::screenshotsDir().isEmpty()) QSKIP("SOFTDESK_SCREENSHOTS_DIR not set");
        rowsScenario(true);
        errorScenario(true);
    }

private:
    // The NO ANSWER row red in both lines, the answered one black, missed
    // calls never red; the empty missed list's text; one row open at a time.
    void rowsScenario(bool shots = false) {
        Rig r;
        QVERIFY(r.service.failNext({{"path", kMyCallsPath.toStdString()}, {"result", myRows()}}));
        test::LogCapture logs;
        r.open();
        QTRY_VERIFY(r.loaded());
        QCOMPARE(logs.matching(kLoadTag).size(), 1);
        QCOMPARE(r.page()->tabButton(0)->text(), QString("My calls"));
        QCOMPARE(r.page()->tabButton(1)->text(), QString("Missed calls"));

        CallsListRow* unanswered = r.row(0, 0);
        CallsListRow* answered = r.row(0, 1);
        QVERIFY(unanswered && answered);
        QCOMPARE(unanswered->firstLine()->text(), QString("Anna Lee"));
        QCOMPARE(unanswered->secondLine()->text(), QString("102"));
        QCOMPARE(colourOf(unanswered->firstLine()), styles::kRed);
        QCOMPARE(colourOf(unanswered->secondLine()), styles::kRed);
        QCOMPARE(unanswered->icon()->assetPath(),
                 QString("assets/images/call_statuses_and_types/outgoing.svg"));
        QVERIFY(unanswered->icon()->isValidPicture());
        QCOMPARE(unanswered->icon()->toolTip(), QString("NO ANSWER"));
        QCOMPARE(unanswered->rightLine()->text(), QString("00:10"));
        QCOMPARE(unanswered->callButton()->number(), QString("102"));
        // Without a name only the formatted number, black.
        QVERIFY(!answered->secondLine());
        QCOMPARE(colourOf(answered->firstLine()), styles::kText);
        QCOMPARE(answered->icon()->assetPath(),
                 QString("assets/images/call_statuses_and_types/incoming.svg"));
        QCOMPARE(answered->rightLine()->text(), QString("00:05"));
        if (shots) {
            // A new window size builds the page again: the rows are new.
            shoot(r, "call_history_my_calls");
            unanswered = r.row(0, 0);
            answered = r.row(0, 1);
        }

        // One row open at a time; closing the open one leaves none.
        CallsListWidget* list = r.page()->list(0);
        click(unanswered);
        QVERIFY(unanswered->isExpanded() && unanswered->menu()->isVisible());
        QCOMPARE(list->expandedIndex(), std::optional<int>(0));
        // The open row's action tray: the demo's calls are linked to no
        // client, so it offers to create one or add the number to one.
        QVERIFY(unanswered->tray() && unanswered->tray()->isVisible());
        QCOMPARE(unanswered->tray()->variant(), MenuTile::Variant::withoutContactId);
        QVERIFY(!answered->tray()->isVisible());
        if (shots) {
            // The open row stays open through the rebuilds.
            shoot(r, "call_history_expanded_row");
            list = r.page()->list(0);
            QCOMPARE(list->expandedIndex(), std::optional<int>(0));
            unanswered = r.row(0, 0);
            answered = r.row(0, 1);
            QVERIFY(unanswered->isExpanded());
        }
        click(answered);
        QVERIFY(!unanswered->isExpanded() && answered->isExpanded());
        QCOMPARE(list->expandedIndex(), std::optional<int>(1));
        click(answered);
        QVERIFY(!answered->isExpanded());
        QCOMPARE(list->expandedIndex(), std::nullopt);

        // The demo's missed calls: the scheme on the left, never red.
        click(r.page()->tabButton(1));
        QCOMPARE(r.page()->selectedTab(), 1);
        CallsListRow* missed = r.row(1, 0);
        QVERIFY(missed && missed->isVisible());
        QCOMPARE(missed->firstLine()->text(), QString("Sofia Bondar"));
        QCOMPARE(missed->leftLine()->text(), QString("Main line"));
        QCOMPARE(colourOf(missed->firstLine()), styles::kText);
        QCOMPARE(missed->icon()->toolTip(), QString("NO ANSWER"));
        // A missed call never wears the green picture of a taken call.
        QCOMPARE(missed->icon()->assetPath(), QString("assets/images/call_statuses_and_types/no_answer.svg"));
        QVERIFY(missed->icon()->isValidPicture());
        if (shots) shoot(r, "call_history_missed_calls");
        // An empty missed list shows its text; my calls still show rows.
        r.now = r.now.addSecs(6);
        QVERIFY(r.service.failNext({{"method", "getDataForMissedCallsForQVD"}, {"result", Json::array()}}));
        r.view->bloc()->add(CallHistoryLoadEvent{});
        QTRY_VERIFY(r.loaded() && !r.page()->list(1));
        auto* empty = qobject_cast<EmptyPage*>(r.page()->content()->findChild<EmptyPage*>());
        QVERIFY(empty && empty->isVisible());
        QCOMPARE(empty->text()->text(),
                 QString("There is no missed calls that require your attention. You’re working great."));
        QVERIFY(r.page()->list(0));
        if (shots) shoot(r, "call_history_missed_empty");
    }

    // Opening loads once; a call's own states do not reload; each end of a
    // call reloads, and past 5 s that reload fetches my calls again. The
    // call itself starts from a row's call button and reaches the far end.
    void endedCallScenario() {
        Rig r;
        FarEnd far("102");
        QVERIFY(r.e.waitRegistered() && far.waitRegistered());
        QVERIFY(r.service.failNext({{"path", kMyCallsPath.toStdString()}, {"result", myRows()}}));
        test::LogCapture logs;
        r.open();
        QTRY_VERIFY(r.loaded());
        QCOMPARE(r.myFetches(), std::size_t(1));

        click(r.row(0, 0)->callButton());
        QTRY_COMPARE_WITH_TIMEOUT(far.count(CallStateKind::CallInitiation), 1, 8000);
        QCOMPARE(far.listener.lastCall()->remoteIdentity(), QString("101"));
        QVERIFY(r.e.waitCalls(1));
        QCOMPARE(r.e.call(0)->number, QString("102"));
        QCOMPARE(r.navigator->currentRouteName(), QString("CallView"));
        QVERIFY(far.listener.lastCall()->answer(far.ua.callOptions()));
        QTRY_VERIFY(far.listener.lastCall()->isEstablished());
        QCOMPARE(logs.matching(kLoadTag).size(), 1);

        r.now = r.now.addSecs(6);
        far.listener.lastCall()->hangup();
        QVERIFY(r.e.waitCalls(0));
        QTRY_COMPARE(logs.matching(kLoadTag).size(), 2);
        // The cached list came at once; its refresh reached the service.
        QTRY_COMPARE(r.myFetches(), std::size_t(2));
        // The fresh demo list replaces the two rows in place.
        QTRY_COMPARE(std::get<CallHistoryLoadedState>(r.view->bloc()->state()).myCallsList.size(),
                     std::size_t(4));

        // A second call, from the far end: its end reloads once more.
        far.dial("101");
        QVERIFY(r.e.waitCalls(1));
        far.listener.lastCall()->hangup();
        QVERIFY(r.e.waitCalls(0));
        QTRY_COMPARE(logs.matching(kLoadTag).size(), 3);
        // Connectivity confirmed reloads too.
        r.view->bloc()->onInternetOnline();
        QTRY_COMPARE(logs.matching(kLoadTag).size(), 4);
        QCOMPARE(logs.matching("demo-key-1001").size(), 0);
    }

    // A failed first fetch: the error page and an alert with the failure's
    // text; the reload button loads the lists.
    void errorScenario(bool shots = false) {
        Rig r;
        QVERIFY(r.service.failNext({{"path", kMyCallsPath.toStdString()}, {"httpStatus", 500}}));
        r.open();
        QTRY_VERIFY(std::holds_alternative<CallHistoryErrorState>(r.view->bloc()->state()));
        auto* error = r.page()->content() ? qobject_cast<ErrorPage*>(r.page()->content()) : nullptr;
        QVERIFY(error);
        QCOMPARE(error->text()->text(),
                 QString("An error occurred while retrieving data. Please reload your data "
                         "using the button below."));
        SnackBarHost* host = SnackBarHost::of(r.page());
        QTRY_VERIFY(host->current());
        QCOMPARE(host->current()->spec().message, QString("Internal Server Error"));
        // Rebuilt for another window size, the same error shows no second alert.
        SnackBar* alert = host->current();
        if (shots) {
            shoot(r, "call_history_error");
            error = qobject_cast<ErrorPage*>(r.page()->content());
            QVERIFY(error);
            QCOMPARE(host->current(), alert);
        }

        click(error->reloadButton());
        QTRY_VERIFY(r.loaded());
        QVERIFY(r.page()->list(0));
    }

    sip::test::KamailioRig _kamailio;
};

}  // namespace softdesk

SOFTDESK_TEST_MAIN(softdesk::CallHistoryViewTest)
#include "call_history_view_test.moc"
