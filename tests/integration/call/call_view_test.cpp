// The call screen and its sheets driven by real calls: the call engine over
// the real SIP agent through Kamailio on loopback, with a second agent or
// sipp as the far end. Every press is followed to what reaches the far end.
// With SOFTDESK_SCREENSHOTS_DIR set, `screenshots` writes each call state
// and each sheet at 320x568 and 600x800 as PNG files.

#include "support/demo_user.h"
#include "support/local_service_process.h"
#include "support/shell_stores.h"
#include "support/test_main.h"
#include "support/voip_engine_fixture.h"
#include "support/window_screenshots.h"

#include "bloc/call/call_view.h"
#include "bloc/call/create_contact_modal.h"
#include "bloc/call/edit_contact_modal.h"
#include "bloc/call/new_call_modal.h"
#include "bloc/call/transfer_call_modal.h"
#include "bloc/core/view/core_call_bar.h"
#include "bloc/core/view/core_call_bars_view.h"
#include "bloc/core/view/core_calling_call_bar.h"
#include "bloc/core/view/core_page.h"
#include "bloc/dialer/dialer_bloc.h"
#include "bloc/dialer/dialer_view.h"
#include "bloc/scout_info_crm/scout_info_crm_view.h"
#include "bloc/scout_info_qvd/scout_info_qvd_bloc.h"
#include "bloc/scout_info_qvd/scout_info_qvd_view.h"
#include "repositories/scout_info_repository.h"
#include "ui/buttons/phone_buttons.h"
#include "ui/navigation/navigator.h"
#include "ui/notifications/snack_bar.h"
#include "ui/painting/focus_ring.h"
#include "ui/painting/styles.h"
#include "ui/widgets/modal_overlay.h"
#include "ui/widgets/standard_pages.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

namespace softdesk {

using sip::CallStateKind;
using sip::MediaDirection;
using test::EngineFixture;
using test::FarEnd;

namespace {

const QColor kBlue = QColor::fromRgba(0xFF2F80ED);
const QColor kGreen = QColor::fromRgba(0xFF59B75C);

struct Shell {
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    Navigator* navigator = new Navigator(window.get());
    CorePage* page;

    Shell(EngineFixture& e, QSize size)
        : Shell(CorePageContext{.voip = e.bloc.get(), .telephony = &e.telephony}, size) {}
    Shell(const CorePageContext& context, QSize size) : page(new CorePage(context)) {
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(navigator);
        window->resize(size);
        DisplayMetrics::instance().setWindow(window.get());
        navigator->push("/core", page);
        window->show();
        QCoreApplication::processEvents();
    }
    QString top() const { return navigator->currentRouteName(); }
    CallView* callView() const { return qobject_cast<CallView*>(navigator->currentPage()); }
};

void click(QWidget* w) {
    QVERIFY(w && w->isVisible());
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

// A rebuilt action row shows its new buttons from the event loop: wait
// until the button of that label is on screen and no longer pending.
void clickAction(CallView* view, const QString& label) {
    QTRY_VERIFY(view->actionButton(label) && view->actionButton(label)->isVisible() &&
                view->actionButton(label)->isEnabled());
    click(view->actionButton(label));
}

QString iconOf(CallView* view, const QString& label) {
    auto* b = qobject_cast<PhoneButton*>(view->actionButton(label));
    return b ? b->iconName() : QString();
}

using ::test::screenshotsDir;

void shoot(Shell& s, const QString& name) { ::test::shootWindow(s.window.get(), name); }

// The caller-information lookups over the local service, signed in as the
// demo user (no CRM integration: the CRM panel asks the mini CRM).
struct ScoutLookups {
    LocalServiceProcess service;
    ::softdesk::test::ShellStores stores{::softdesk::test::signedInUser()};
    std::unique_ptr<ScoutInfoRepository> scoutInfo;

    ScoutLookups() {
        if (!service.start()) qFatal("%s", qPrintable(service.errorString()));
        const auto clock = [] { return QDateTime::currentDateTime(); };
        scoutInfo = std::make_unique<ScoutInfoRepository>(
            &stores.users, &stores.settingsStore,
            std::make_unique<ScoutInfoAPIDataProvider>(
                std::make_unique<ApiClient>(), service.url("/api/analytics").toString(),
                service.url("/api/platform").toString(), service.url("/api/reports/").toString()),
            std::make_shared<MiniCrmAPIDataProvider>(std::make_unique<ApiClient>(),
                                                     service.url("/minicrm").toString(), clock),
            clock);
    }
    CorePageContext context(EngineFixture& e) const {
        return {.voip = e.bloc.get(),
                .telephony = &e.telephony,
                .settings = stores.settingsRepository.get(),
                .user = stores.userRepository.get(),
                .scoutInfo = scoutInfo.get()};
    }
    std::size_t sessionRequests() const { return service.requests("getQvdScoutData").size(); }
    std::size_t crmLookups() const {
        return service.requests({}, "/minicrm/contacts").size() +
               service.requests("getCallerDataFromCRM").size();
    }
};

// The far end answers every call a moment after it rings.
void answerCallsOf(FarEnd& far) {
    far.listener.onCall = [&far](sip::Call* c, const sip::CallState& st) {
        if (st.state != CallStateKind::CallInitiation) return;
        QPointer<sip::Call> call(c);
        QTimer::singleShot(50, &far.ua, [&far, call] {
            if (call) call->answer(far.ua.callOptions());
        });
    };
}

QStringList tonesOf(EngineFixture& e, const CallPtr& call) {
    sip::Call* agent = e.agentCall(call);
    if (!agent || !agent->mediaSession()) return {};
    return static_cast<sip::test::FakeMediaSession*>(agent->mediaSession())->dtmf;
}

// A key typed where the keyboard is in the window, as a user types it.
void type(Shell& s, Qt::Key key, const QString& text = {}, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* focused = s.window->focusWidget();
    QVERIFY(focused);
    QTest::sendKeyEvent(QTest::KeyAction::Click, focused, key, text, modifiers);
}

QStringList talkingRow(bool muted, bool held) {
    return {"Send SMS", "Transfer call", "Hangup call", muted ? "Unmute" : "Mute", held ? "Play" : "Pause"};
}

// 101 talking to 102 (which answers every call) on the call screen of a
// 320 x 568 shell.
struct TalkingTo102 {
    EngineFixture e{"101"};
    FarEnd far{"102"};
    std::unique_ptr<Shell> shell;
    CallView* view = nullptr;

    void start() {
        answerCallsOf(far);
        QVERIFY(e.waitRegistered() && far.waitRegistered());
        shell = std::make_unique<Shell>(e, QSize(320, 568));
        QVERIFY(CallView::dialAndRoute(shell->page, e.bloc.get(), "102", shell->page));
        view = shell->callView();
        QVERIFY(view);
        QTRY_COMPARE_WITH_TIMEOUT(view->actionTexts(), talkingRow(false, false), 8000);
    }
};

}  // namespace

class CallViewTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QVERIFY2(QFile::exists(sip::test::certDir() + "/ca.crt"), "test certificates missing");
        // The listen-in channel is a SIP user of its own here, so a far end
        // can answer the supervisor's call.
        QVERIFY(_users.isValid());
        QFile users(_users.filePath("listen_in_users.tsv"));
        QVERIFY(users.open(QIODevice::WriteOnly));
        users.write("spychannel\tDemo-spychannel-pass\t127.0.0.1\n");
        users.close();
        QVERIFY2(_kamailio.start(users.fileName()), "Kamailio did not start");
        SnackBarHost::setTimeScale(0.05);
        FocusRing::install();
    }
    void init() {
        if (_kamailio.running()) return;
        _kamailio.stop();
        QVERIFY2(_kamailio.start(), "Kamailio did not start again");
    }

    void incomingCall_data() { sizes(); }
    void incomingCall() {
        QFETCH(QSize, size);
        incomingScenario(size);
    }
    void dialledCall_data() { sizes(); }
    void dialledCall() {
        QFETCH(QSize, size);
        dialledScenario(size);
    }
    void blindTransfer() { transferScenario(); }
    // The call screen has the keyboard: Enter answers the ringing call, and
    // digits, "*" and "#" play into the call only while we talk in it,
    // never into a dial field.
    void keysOnTheCallScreen() {
        EngineFixture e("101");
        FarEnd far("102");
        QVERIFY(e.waitRegistered() && far.waitRegistered());
        Shell s(e, QSize(320, 568));
        far.dial("101");
        QVERIFY(e.waitCalls(1));
        const CallPtr call = e.call(0);
        CallView::route(s.page, QString("102"));
        CallView* view = s.callView();
        QVERIFY(view);
        QTRY_COMPARE(view->actionTexts(), QStringList({"Pick up call", "Hangup call"}));
        QWidget* focused = s.window->focusWidget();
        QVERIFY(focused == view || view->isAncestorOf(focused));

        type(s, Qt::Key_1, "1");  // ringing: nothing to play into
        // Tab reaches the call's controls and shows where it is.
        QApplication::setActiveWindow(s.window.get());
        QAbstractButton* pickUp = view->actionButton("Pick up call");
        for (int i = 0; i < 20 && s.window->focusWidget() != pickUp; ++i)
            type(s, Qt::Key_Tab);
        QCOMPARE(s.window->focusWidget(), pickUp);
        QVERIFY(FocusRing::shows(pickUp));
        shoot(s, "call_view_ringing_focus");
        type(s, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(far.count(CallStateKind::Confirmed), 1, 8000);
        QTRY_COMPARE(view->actionTexts(), talkingRow(false, false));
        // Enter on a talking call answers nothing again.
        type(s, Qt::Key_Enter);
        type(s, Qt::Key_2, "2");
        type(s, Qt::Key_Asterisk, "*", Qt::KeypadModifier);
        type(s, Qt::Key_NumberSign, "#", Qt::ShiftModifier);  // Shift+3
        QTRY_COMPARE(tonesOf(e, call), (QStringList{"2", "*", "#"}));

        clickAction(view, "Pause");
        QTRY_COMPARE(view->statusText(), QString("On hold"));
        type(s, Qt::Key_3, "3");
        clickAction(view, "Play");
        QTRY_COMPARE(view->statusText(), QString("Talking"));
        type(s, Qt::Key_4, "4");
        QTRY_COMPARE(tonesOf(e, call).size(), 4);
        QCOMPARE(tonesOf(e, call).last(), QString("4"));  // nothing of the held "3"
        QCOMPARE(s.page->dialerBloc()->state().number, QString());

        e.bloc->add(EndAllCallsVoIPEvent{});
        QTRY_COMPARE_WITH_TIMEOUT(far.count(CallStateKind::Ended), 1, 8000);
        QVERIFY(e.waitCalls(0));
    }

    // A sheet keeps the keyboard until it closes: Tab goes round its own
    // controls and never reaches (nor Space presses) the call's controls
    // under it; the transfer sheet takes a typed number at once; Esc hands
    // the keyboard back to the control that opened the sheet.
    void sheetsKeepTheKeyboard() {
        TalkingTo102 t;
        t.start();
        if (QTest::currentTestFailed()) return;
        EngineFixture& e = t.e;
        FarEnd& far = t.far;
        Shell& s = *t.shell;
        CallView* view = t.view;
        QApplication::setActiveWindow(s.window.get());
        const QList<QPair<QString, QAbstractButton*>> openers = {
            {"Dialer call", view->dialpadButton()},
            {"Transfer call", view->actionButton("Transfer call")},
            {"New call", view->newCallButton()},
        };
        for (const auto& [name, opener] : openers) {
            QVERIFY2(opener, qPrintable(name));
            for (int i = 0; i < 30 && s.window->focusWidget() != opener; ++i)
                type(s, Qt::Key_Tab);
            QCOMPARE(s.window->focusWidget(), opener);
            type(s, Qt::Key_Space);
            QCOMPARE(ModalOverlay::openOverlays(s.window.get()).size(), 1);
            ModalOverlay* sheet = ModalOverlay::openOverlays(s.window.get()).first();
            if (auto* transfer = sheet->content()->findChild<TransferCallSheet*>()) {
                QCOMPARE(s.window->focusWidget(), transfer->numberField());
                type(s, Qt::Key_1, "1");
                type(s, Qt::Key_0, "0");
                QCOMPARE(transfer->numberField()->text(), QString("10"));
            }
            for (int i = 0; i < 9; ++i) {
                type(s, i % 3 == 2 ? Qt::Key_Backtab : Qt::Key_Tab);
                QVERIFY2(sheet->isAncestorOf(s.window->focusWidget()),
                         qPrintable(QString("%1: Tab %2 left the sheet").arg(name).arg(i + 1)));
            }
            type(s, Qt::Key_Escape);
            QVERIFY2(ModalOverlay::openOverlays(s.window.get()).isEmpty(), qPrintable(name));
            QCOMPARE(s.window->focusWidget(), opener);
        }
        // The call went on untouched.
        QCOMPARE(e.s().calls->size(), 1);
        QCOMPARE(view->actionTexts(), talkingRow(false, false));
        QCOMPARE(far.count(CallStateKind::Ended), 0);
        e.bloc->add(EndAllCallsVoIPEvent{});
        QVERIFY(e.waitCalls(0));
    }

    // A call that fails says why on the call screen, from the SIP status
    // (or the media) behind its end, not only "Ended".
    void failureReasons_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("farEndAnswer");  // 0: the far end lets it ring
        QTest::addColumn<bool>("noMedia");
        QTest::addColumn<QString>("status");
        QTest::newRow("unknown number") << "199" << 0 << false << "Not found";
        QTest::newRow("far end busy") << "102" << 486 << false << "Busy";
        QTest::newRow("far end declines") << "102" << 603 << false << "Declined";
        QTest::newRow("far end unavailable") << "102" << 480 << false << "No answer";
        QTest::newRow("no audio") << "102" << 0 << true << "No media";
    }
    void failureReasons() {
        QFETCH(QString, target);
        QFETCH(int, farEndAnswer);
        QFETCH(bool, noMedia);
        QFETCH(QString, status);
        failureScenario(target, farEndAnswer, noMedia, status);
    }

    // A transfer the far end refuses leaves the call up, and the screen says
    // so with the reason, until the call changes again.
    void refusedTransferSaysWhy() {
        TalkingTo102 t;  // 102's agent refuses every REFER (603)
        t.start();
        if (QTest::currentTestFailed()) return;
        EngineFixture& e = t.e;
        Shell& s = *t.shell;
        CallView* view = t.view;
        clickAction(view, "Transfer call");
        QCOMPARE(ModalOverlay::openOverlays(s.window.get()).size(), 1);
        auto* sheet =
            ModalOverlay::openOverlays(s.window.get()).first()->content()->findChild<TransferCallSheet*>();
        QVERIFY(sheet);
        QTest::keyClicks(sheet->numberField(), "103");
        click(sheet->transferButton());
        QTRY_COMPARE_WITH_TIMEOUT(view->statusText(), QString("Transfer refused: Declined"), 8000);
        QCOMPARE(e.s().calls->size(), 1);
        QCOMPARE(view->actionTexts(), talkingRow(false, false));
        shoot(s, "call_view_transfer_refused");
        clickAction(view, "Pause");
        QTRY_COMPARE_WITH_TIMEOUT(view->statusText(), QString("On hold"), 8000);
        e.bloc->add(EndAllCallsVoIPEvent{});
        QVERIFY(e.waitCalls(0));
    }

    // An attended transfer whose consulted colleague hangs up before the
    // transferee could reach them: the customer's call stays held, and its
    // screen says so and what happened, not the transferee's "Not found".
    void attendedTransferToAColleagueWhoHungUp() {
        VoIPTimings timings = EngineFixture::fastTimings();
        timings.transferOutcomeMs = 10000;  // the transferee's answer decides
        EngineFixture e("101", Settings{}, timings);
        FarEnd colleague("103");
        answerCallsOf(colleague);
        QVERIFY(e.waitRegistered() && colleague.waitRegistered());
        sip::test::Sipp customer;
        customer.startAnswerer("answerer_attended_notify_late.xml", 5080,
                               {"-key", "sipfrag", "404 Not Found"});
        QVERIFY(customer.waitForStarted());
        Shell s(e, QSize(320, 568));
        QVERIFY(CallView::dialAndRoute(s.page, e.bloc.get(), "sipp5080", s.page));
        CallView* view = s.callView();
        QVERIFY(view);
        QTRY_COMPARE_WITH_TIMEOUT(view->actionTexts(), talkingRow(false, false), 8000);
        const CallPtr held = e.call(0);
        e.bloc->add(CallTheNumberVoipEvent{"103", "", ExtendedCallTypes::outgoing});
        QVERIFY(e.waitCalls(2));
        QTRY_COMPARE_WITH_TIMEOUT(e.call(1)->extendedStatus, ExtendedCallStatuses::progress, 8000);
        QTRY_VERIFY_WITH_TIMEOUT(held->isHold() && e.agentCall(held)->isOnLocalHold(), 8000);

        e.bloc->add(AttendedTransferTheNumberVoipEvent{held->id});
        QTRY_VERIFY_WITH_TIMEOUT(customer.messages().contains("REFER sip:"), 8000);
        QVERIFY(colleague.listener.lastCall() && colleague.listener.lastCall()->hangup());
        QVERIFY(e.waitCalls(1));
        QTRY_COMPARE_WITH_TIMEOUT(view->statusText(),
                                  QString("On hold\nTransfer failed: the colleague hung up"), 8000);
        QCOMPARE(view->actionTexts(), talkingRow(false, true));
        QVERIFY(e.agentCall(held) && e.agentCall(held)->isOnLocalHold());
        shoot(s, "call_view_transfer_colleague_hung_up");
        e.bloc->add(EndAllCallsVoIPEvent{});
        QVERIFY(e.waitCalls(0));
        QVERIFY2(customer.finishedOk(), qPrintable(customer.output().right(2000) + customer.errors()));
    }

    // A call answered from the ringing bar is being connected: while the
    // far end is slow to confirm, neither the bar nor the call screen
    // offers to pick it up again.
    void answeredFromTheBar() {
        EngineFixture e("101");
        QVERIFY(e.waitRegistered());
        Shell s(e, QSize(320, 568));
        sip::test::Sipp sipp;
        sipp.startCaller("caller_acks_late.xml", "101", 5090);
        QVERIFY(e.waitCalls(1));
        CoreCallingCallBarView* bar = s.page->findChild<CoreCallingCallBarView*>();
        QVERIFY(bar);
        QTRY_VERIFY(bar->isVisible() && bar->answerButton()->isVisible());
        click(bar->answerButton());
        QCOMPARE(s.top(), QString("CallView"));
        const QPointer<CallView> view = s.callView();
        QVERIFY(view);
        // Our answer is out; the far end has not confirmed it yet.
        QTRY_VERIFY_WITH_TIMEOUT(e.media->last() && e.media->last()->answers.size() == 1, 8000);
        QCOMPARE(e.call(0)->extendedStatus, ExtendedCallStatuses::connecting);
        QTRY_VERIFY(view && view->actionTexts() == QStringList({"Hangup call"}));
        QCOMPARE(view->statusText(), QString("Connecting"));
        QVERIFY(bar->answerButton()->isHidden());
        QTRY_COMPARE_WITH_TIMEOUT(e.call(0)->extendedStatus, ExtendedCallStatuses::progress, 8000);
        QTRY_VERIFY(view && view->actionTexts() == talkingRow(false, false));
        QVERIFY(e.waitCalls(0, 10000));
        QVERIFY2(sipp.finishedOk(), qPrintable(sipp.output().right(2000) + sipp.errors()));
    }

    // Several calls placed one after another from the dial pad or links, then
    // all hung up at once: the call screen closes once no call is left, and
    // no screen stays behind on an ended call.
    void closesAfterSeveralCalls_data() {
        QTest::addColumn<bool>("links");
        QTest::newRow("dial pad") << false;
        QTest::newRow("call links") << true;
    }
    void closesAfterSeveralCalls() {
        QFETCH(bool, links);
        EngineFixture e("101");
        FarEnd far("102");
        QVERIFY(e.waitRegistered() && far.waitRegistered());
        Shell s(e, QSize(320, 568));
        for (int i = 1; i <= 5; ++i) {
            if (links) {
                // A link dials and asks the shell to open the call screen.
                test::await(e.bloc->handleCallLink("102"));
                QTRY_COMPARE(s.top(), QString("CallView"));
            } else {
                QWidget* opener = s.callView() ? static_cast<QWidget*>(s.callView()) : s.page;
                QVERIFY(CallView::dialAndRoute(s.page, e.bloc.get(), "102", opener));
            }
            QVERIFY(e.waitCalls(i));
            QTRY_VERIFY(!e.s().isAutoRouteToCallView);
            QTRY_COMPARE_WITH_TIMEOUT(far.count(CallStateKind::CallInitiation), i, 8000);
        }
        QCOMPARE(s.top(), QString("CallView"));
        QCOMPARE(s.navigator->history().size(), 2);
        e.bloc->add(EndAllCallsVoIPEvent{});
        QVERIFY(e.waitCalls(0));
        QTRY_COMPARE_WITH_TIMEOUT(s.top(), QString("/core"), 5000);
        QCOMPARE(s.navigator->history().size(), 1);
        QTRY_VERIFY(!e.s().isCloseCallView);
    }

    // The call screen's "Dialer call" pad sends tones and nothing else: it
    // has no call or SMS key, and Enter in it neither holds the call nor
    // dials the tones as a new number.
    void tonePadOnlySendsTones() {
        TalkingTo102 t;
        t.start();
        if (QTest::currentTestFailed()) return;
        EngineFixture& e = t.e;
        FarEnd& far = t.far;
        Shell& s = *t.shell;
        CallView* view = t.view;
        const CallPtr call = e.call(0);
        click(view->dialpadButton());
        QTRY_COMPARE(ModalOverlay::openOverlays(s.window.get()).size(), 1);
        auto* pad = ModalOverlay::openOverlays(s.window.get()).first()->content()->findChild<DialerView*>();
        QVERIFY(pad);
        QTRY_VERIFY(pad->field()->hasFocus());
        QVERIFY(pad->pad()->button(DialerKey::call)->isHidden());
        QVERIFY(pad->pad()->button(DialerKey::sms)->isHidden());

        type(s, Qt::Key_1, "1");
        type(s, Qt::Key_2, "2");
        type(s, Qt::Key_Return);
        type(s, Qt::Key_Enter, {}, Qt::KeypadModifier);
        QTest::keyClicks(pad->field(), "a");  // no letters in a tone field either
        type(s, Qt::Key_3, "3");
        QTRY_COMPARE(tonesOf(e, call), (QStringList{"1", "2", "3"}));
        QVERIFY(test::settle(e.bloc.get()));
        QCOMPARE(e.media->configs.size(), 1);  // no second call was placed
        QCOMPARE(e.s().calls->size(), 1);
        QVERIFY(!call->isHold());
        QCOMPARE(pad->field()->text(), QString("123"));
        shoot(s, "call_view_tone_pad");
        QCOMPARE(ModalOverlay::openOverlays(s.window.get()).size(), 1);
        QCOMPARE(s.page->dialerBloc()->state().number, QString());
        e.bloc->add(EndAllCallsVoIPEvent{});
        QVERIFY(e.waitCalls(0));
        QCOMPARE(far.count(CallStateKind::CallInitiation), 1);
    }

    // Every place Tab takes the keyboard to in the tone pad and the transfer
    // sheet shows the focus ring, the text fields too (both draw no focus
    // of their own that a user could tell).
    void sheetsShowWhereTheKeyboardIs() {
        TalkingTo102 t;
        t.start();
        if (QTest::currentTestFailed()) return;
        Shell& s = *t.shell;
        CallView* view = t.view;
        QApplication::setActiveWindow(s.window.get());
        // Each opener is looked up as it is used: a late report of the call
        // (the unmute of its start) rebuilds the row of action buttons.
        const QList<QPair<QString, std::function<QAbstractButton*()>>> openers = {
            {"call_view_tone_pad_focus", [view] { return view->dialpadButton(); }},
            {"call_view_transfer_sheet_focus", [view] { return view->actionButton("Transfer call"); }},
        };
        for (const auto& [shot, openerNow] : openers) {
            QAbstractButton* opener = openerNow();
            QVERIFY(opener);
            for (int i = 0; i < 30 && s.window->focusWidget() != opener; ++i)
                type(s, Qt::Key_Tab);
            QCOMPARE(s.window->focusWidget(), opener);
            type(s, Qt::Key_Space);
            QTRY_COMPARE(ModalOverlay::openOverlays(s.window.get()).size(), 1);
            QStringList unringed;
            for (int i = 0; i < 12; ++i) {
                type(s, Qt::Key_Tab);
                QWidget* at = s.window->focusWidget();
                if (!FocusRing::shows(at)) unringed << (at ? at->objectName() : QString("nothing"));
            }
            QVERIFY2(unringed.isEmpty(), qPrintable(shot + ": " + unringed.join(", ")));
            QTRY_VERIFY(FocusRing::shows(s.window->focusWidget()));
            shoot(s, shot);
            type(s, Qt::Key_Escape);
            QTRY_VERIFY(ModalOverlay::openOverlays(s.window.get()).isEmpty());
        }
        t.e.bloc->add(EndAllCallsVoIPEvent{});
        QVERIFY(t.e.waitCalls(0));
    }

    // The dial pad opened from the new-call sheet places a call: both
    // sheets have done their job and close over the call screen.
    void dialPadSheetClosesAfterTheCall() {
        TalkingTo102 t;
        t.start();
        if (QTest::currentTestFailed()) return;
        EngineFixture& e = t.e;
        Shell& s = *t.shell;
        CallView* view = t.view;
        click(view->newCallButton());
        QTRY_COMPARE(ModalOverlay::openOverlays(s.window.get()).size(), 1);
        auto* dialpad = ModalOverlay::openOverlays(s.window.get())
                            .first()
                            ->content()
                            ->findChild<QWidget*>("callSheetDialpad");
        click(dialpad);
        QTRY_COMPARE(ModalOverlay::openOverlays(s.window.get()).size(), 2);
        auto* dialer = ModalOverlay::openOverlays(s.window.get()).last()->content()->findChild<DialerView*>();
        QVERIFY(dialer);
        QTest::keyClicks(dialer->field(), "102");
        dialer->pressKey(DialerKey::call);
        QVERIFY(e.waitCalls(2));
        QTRY_VERIFY(ModalOverlay::openOverlays(s.window.get()).isEmpty());
        QCOMPARE(s.top(), QString("CallView"));
        QCOMPARE(s.callView(), view);
        e.bloc->add(EndAllCallsVoIPEvent{});
        QVERIFY(e.waitCalls(0));
    }

    // The name line and the caller card of a ringing far end: the line
    // shows the stored name, else the number (never an empty line), at
    // both sizes; the card adds the caller and the called number only when
    // longer than 5 characters, formatted, each once.
    void nameAndNumbers_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("shownName");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QStringList>("numbers");
        const QString ua = "+380 67 123 4567";
        // clang-format off
        QTest::newRow("no name: the number") << "" << "" << "" << "102" << "From" << QStringList();
        QTest::newRow("a name") << "Anna Lee" << "" << "" << "Anna Lee" << "From" << QStringList();
        QTest::newRow("caller of 5 digits not shown") << "102" << "12345" << "" << "102" << "From" << QStringList();
        QTest::newRow("caller of 12 digits formatted") << "102" << "380671234567" << "" << "102" << "From"
                                                       << QStringList{ua};
        // The far end called: "From" it, whatever number it called.
        QTest::newRow("short called number: not shown") << "102" << "" << "101" << "102" << "From" << QStringList();
        QTest::newRow("both numbers") << "102" << "380671234567" << "16502530000" << "102" << "From"
                                      << QStringList{ua, "+1 650-253-0000"};
        // clang-format on
    }
    void nameAndNumbers() {
        QFETCH(QString, name);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, shownName);
        QFETCH(QString, label);
        QFETCH(QStringList, numbers);
        namesScenario(TelephonyData{{}, from, to, name, {}, {}}, shownName, label, numbers);
    }
    void listenIn_data() { sizes(); }
    void listenIn() {
        QFETCH(QSize, size);
        listenInScenario(size);
    }

    // The caller-information block: the CRM panel only for a number of at
    // least 6 digits; the site-sessions panel always, for the call's visitor
    // id, else the stored one, and for nobody behind a shorter number.
    void callerInformation_data() {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("callVisitor");
        QTest::addColumn<QString>("storedVisitor");
        QTest::addColumn<bool>("crmPanel");
        QTest::addColumn<QString>("visitor");
        // clang-format off
        QTest::newRow("5 digits: no CRM, nobody") << "12345" << "visitor-1" << "GA1.2.5501.1" << false << "";
        QTest::newRow("5 digits among signs") << "+1-23-45" << "visitor-1" << "" << false << "";
        QTest::newRow("6 digits: the call's visitor") << "123456" << "visitor-1" << "GA1.2.5501.1" << true
                                                      << "visitor-1";
        QTest::newRow("6 digits: the stored visitor") << "380441234567" << "" << "GA1.2.5501.1" << true
                                                      << "GA1.2.5501.1";
        // clang-format on
    }
    void callerInformation() {
        QFETCH(QString, number);
        QFETCH(QString, callVisitor);
        QFETCH(QString, storedVisitor);
        QFETCH(bool, crmPanel);
        QFETCH(QString, visitor);
        callerInformationScenario(number, callVisitor, storedVisitor, crmPanel, visitor);
    }
    // Without an active call the block still holds the sessions panel, for
    // nobody.
    void callerInformationWithoutCall() {
        EngineFixture e("101");
        ScoutLookups lookups;
        CallView view(lookups.context(e), nullptr, std::nullopt);
        view.resize(320, 568);
        view.show();
        QVERIFY(view.sitePanel());
        QCOMPARE(view.sitePanel()->clientId(), QString());
        QVERIFY(std::holds_alternative<ScoutInfoQVDEmptyState>(view.sitePanel()->bloc()->state()));
        QVERIFY(!view.crmSlot()->isVisible());
        QVERIFY(!view.crmSlot()->findChild<ScoutInfoCRMView*>());
        QCOMPARE(lookups.sessionRequests(), std::size_t(0));
        QCOMPARE(lookups.crmLookups(), std::size_t(0));
    }

    void screenshots() {
        if (screenshotsDir().isEmpty()) QSKIP("SOFTDESK_SCREENSHOTS_DIR not set");
        incomingScenario(QSize(320, 568));
        dialledScenario(QSize(320, 568));
        transferScenario();
        listenInScenario(QSize(320, 568));
        namesScenario(TelephonyData{{}, "380671234567", "16502530000", "102", {}, {}}, "102", "From",
                      {"+380 67 123 4567", "+1 650-253-0000"}, "call_view_caller_numbers");
        callerInformationScenario("380441234567", "", "GA1.2.5501.1", true, "GA1.2.5501.1",
                                  "call_view_caller_information");
        failureScenario("199", 0, false, "Not found", "call_view_not_found");
        refusedTransferSaysWhy();
        tonePadOnlySendsTones();
    }

private:
    // Dials `target`; the far end refuses with `farEndAnswer` (0: lets it
    // ring), or the call has no audio: the screen shows `status`.
    void failureScenario(const QString& target, int farEndAnswer, bool noMedia, const QString& status,
                         const QString& shot = {}) {
        // The screen stays on the ended call long enough to read it.
        VoIPTimings timings = EngineFixture::fastTimings();
        timings.closeCallViewMs = 60000;
        EngineFixture e("101", {}, timings);
        FarEnd far("102");
        far.listener.onCall = [farEndAnswer](sip::Call* c, const sip::CallState& st) {
            if (farEndAnswer == 0 || st.state != CallStateKind::CallInitiation) return;
            QPointer<sip::Call> call(c);
            QTimer::singleShot(50, c, [call, farEndAnswer] {
                if (call) call->terminate(farEndAnswer);
            });
        };
        QVERIFY(e.waitRegistered() && far.waitRegistered());
        e.media->failSessions = noMedia;
        Shell s(e, QSize(320, 568));
        QVERIFY(CallView::dialAndRoute(s.page, e.bloc.get(), target, s.page));
        CallView* view = s.callView();
        QVERIFY(view);
        QTRY_VERIFY_WITH_TIMEOUT(e.s().calls->isEmpty() && e.s().activeCall, 8000);
        QTRY_COMPARE(view->statusText(), status);
        QCOMPARE(view->actionTexts(), QStringList());
        QCOMPARE(s.top(), QString("CallView"));
        if (!shot.isEmpty()) shoot(s, shot);
    }

    void sizes() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("320x568") << QSize(320, 568);
        QTest::newRow("600x800") << QSize(600, 800);
    }

    // A far end calls; the screen answers, mutes, holds, copies the number
    // and hangs up, then closes by itself once the call is gone.
    void incomingScenario(QSize size) {
        EngineFixture e("101");
        FarEnd far("102");
        QVERIFY(e.waitRegistered() && far.waitRegistered());
        Shell s(e, size);
        far.dial("101");
        QVERIFY(e.waitCalls(1));
        const CallPtr call = e.call(0);
        CallView::route(s.page, QString("102"));
        QCOMPARE(s.top(), QString("CallView"));
        CallView* view = s.callView();
        QVERIFY(view);
        QCOMPARE(view->context().voip, e.bloc.get());

        QTRY_COMPARE(view->actionTexts(), QStringList({"Pick up call", "Hangup call"}));
        QCOMPARE(view->screenColor(), kBlue);
        QCOMPARE(view->directionLabel(), QString("From"));
        // The card names the far end; the states are an agent's words.
        QCOMPARE(view->callerLines().first(), QString("From: 102"));
        QCOMPARE(view->statusText(), QString("Incoming call"));
        QVERIFY(!view->timerText().contains("Waiting"));
        QVERIFY(view->callControls()->isVisible());
        QCOMPARE(view->createContactText(), QString("Create \ncontact"));
        QVERIFY(!view->crmSlot()->isVisible());  // "102": fewer than 6 digits
        shoot(s, "call_view_ringing");

        clickAction(view, "Pick up call");
        QTRY_COMPARE_WITH_TIMEOUT(far.count(CallStateKind::Confirmed), 1, 8000);
        QTRY_COMPARE(view->actionTexts(), talkingRow(false, false));
        QCOMPARE(view->screenColor(), kGreen);
        QVERIFY(view->actionRow()->isVisible());
        QTRY_COMPARE(view->statusText(), QString("Talking"));
        sip::test::FakeMediaSession* ours = e.media->last();
        sip::test::FakeMediaSession* theirs = far.media.last();
        QVERIFY(ours && theirs);
        shoot(s, "call_view_talking");

        // Mute stops our audio; no re-INVITE for it. A microphone that is
        // off shows as one, in red.
        const int offersBefore = ours->offers.size();
        QCOMPARE(iconOf(view, "Mute"), QString("mic"));
        clickAction(view, "Mute");
        QTRY_VERIFY(ours->isMuted());
        QTRY_COMPARE(view->actionTexts(), talkingRow(true, false));
        QCOMPARE(qobject_cast<PhoneButton*>(view->actionButton("Unmute"))->iconColor(),
                 QColor::fromRgba(0xFFB3261E));
        QTRY_COMPARE(view->statusText(), QString("Muted"));
        QCOMPARE(iconOf(view, "Unmute"), QString("mic_off"));
        QTRY_VERIFY(!view->isActionPending("Unmute"));
        shoot(s, "call_view_muted");

        // Pause on a muted call: unmuted first, then a re-INVITE sendonly.
        // The press shows at once, pending, until the far end agreed.
        clickAction(view, "Pause");
        QCOMPARE(view->actionTexts(), talkingRow(false, true));
        QVERIFY(view->isActionPending("Play"));
        QVERIFY(!view->actionButton("Play")->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(
            theirs->remoteOffers.size() >= 1 && theirs->remoteOffers.last().contains("a=sendonly"), 8000);
        QCOMPARE(ours->offers.mid(offersBefore).first(), MediaDirection::SendOnly);
        QVERIFY(!ours->isMuted());
        QTRY_VERIFY_WITH_TIMEOUT(!view->isActionPending("Play"), 8000);
        QTRY_COMPARE(view->actionTexts(), talkingRow(false, true));
        QTRY_COMPARE(view->statusText(), QString("On hold"));
        shoot(s, "call_view_held");

        // Mute on a held call changes only the microphone: no re-INVITE,
        // the far end stays on hold.
        const int remoteOffersHeld = theirs->remoteOffers.size();
        clickAction(view, "Mute");
        QTRY_VERIFY(ours->isMuted());
        QTRY_COMPARE(view->actionTexts(), talkingRow(true, true));
        QVERIFY(e.agentCall(call)->isOnLocalHold());
        QVERIFY(call->isHold());
        // Play resumes it: the one offer since the hold is this one.
        clickAction(view, "Play");
        QTRY_VERIFY_WITH_TIMEOUT(theirs->remoteOffers.size() > remoteOffersHeld, 8000);
        QVERIFY(theirs->remoteOffers.last().contains("a=sendrecv"));
        QTRY_COMPARE_WITH_TIMEOUT(view->actionTexts(), talkingRow(true, false), 8000);
        QCOMPARE(theirs->remoteOffers.size(), remoteOffersHeld + 1);
        QVERIFY(ours->isMuted());

        // The number is copied as digits.
        QApplication::clipboard()->clear();
        click(view->copyButton());
        QCOMPARE(QApplication::clipboard()->text(), QString("102"));
        QTRY_VERIFY(SnackBarHost::of(s.window.get())->current());
        QCOMPARE(SnackBarHost::of(s.window.get())->current()->spec().message,
                 QString("Number copied to clipboard"));
        // The message sits above the call's controls, never over them.
        {
            SnackBar* message = SnackBarHost::of(s.window.get())->current();
            const QRect controls(view->actionRow()->mapTo(s.window.get(), QPoint(0, 0)),
                                 view->actionRow()->size());
            QVERIFY(message->isVisible());
            QVERIFY2(!message->geometry().intersects(controls),
                     qPrintable(QString("message %1,%2 %3x%4 over the controls at %5")
                                    .arg(message->x())
                                    .arg(message->y())
                                    .arg(message->width())
                                    .arg(message->height())
                                    .arg(controls.y())));
            shoot(s, "call_view_number_copied");
        }

        // A talking incoming call is declined (the engine sends BYE).
        clickAction(view, "Hangup call");
        QTRY_COMPARE_WITH_TIMEOUT(far.count(CallStateKind::Ended), 1, 8000);
        QVERIFY(e.waitCalls(0));
        // The engine asks for the close after its (shortened) delay; the
        // screen removes its own route.
        QTRY_COMPARE_WITH_TIMEOUT(s.top(), QString("/core"), 5000);
        QCOMPARE(s.navigator->history().size(), 1);
        QTRY_VERIFY(!e.s().isCloseCallView);
    }

    // A dialled call rings at the far end: one hang-up button, blue; the
    // call bars' tap opens the real screen.
    void dialledScenario(QSize size) {
        EngineFixture e("101");
        FarEnd far("102");
        QVERIFY(e.waitRegistered() && far.waitRegistered());
        Shell s(e, size);
        e.bloc->add(CallTheNumberVoipEvent{"102", "", ExtendedCallTypes::outgoing});
        QVERIFY(e.waitCalls(1));
        QTRY_COMPARE_WITH_TIMEOUT(
            far.count(CallStateKind::Progress) + far.count(CallStateKind::CallInitiation) > 0, true, 8000);
        call_bars::pushCallView(s.page);
        CallView* view = s.callView();
        QVERIFY(view);
        QTRY_COMPARE(view->actionTexts(), QStringList({"Hangup call"}));
        QCOMPARE(view->screenColor(), kBlue);
        QCOMPARE(view->callerLines().first(), QString("To: 102"));
        QTRY_COMPARE(view->statusText(), QString("Ringing"));
        shoot(s, "call_view_dialling");
        // Scrolling past 50 px raises the flag; back under 30 px clears it.
        QScrollBar* bar = view->body()->verticalScrollBar();
        if (bar->maximum() > 60) {
            bar->setValue(60);
            QVERIFY(view->showCallBar());
            bar->setValue(40);
            QVERIFY(view->showCallBar());
            bar->setValue(10);
            QVERIFY(!view->showCallBar());
        }
        clickAction(view, "Hangup call");
        QTRY_COMPARE_WITH_TIMEOUT(far.count(CallStateKind::Ended) + far.count(CallStateKind::Failed), 1,
                                  8000);
        QVERIFY(e.waitCalls(0));
        QTRY_COMPARE_WITH_TIMEOUT(s.top(), QString("/core"), 5000);
    }

    // The transfer sheet hands the talking call over by REFER; an empty
    // number sends nothing.
    void transferScenario() {
        EngineFixture e("101");
        QVERIFY(e.waitRegistered());
        sip::test::Sipp sipp;
        sipp.startAnswerer("answerer_refer.xml", 5080);
        QVERIFY(sipp.waitForStarted());
        Shell s(e, QSize(320, 568));
        e.bloc->add(CallTheNumberVoipEvent{"sipp5080", "", ExtendedCallTypes::outgoing});
        QVERIFY(e.waitCalls(1));
        QTRY_COMPARE_WITH_TIMEOUT(e.call(0)->extendedStatus, ExtendedCallStatuses::progress, 8000);
        CallView::route(s.page);
        CallView* view = s.callView();
        QTRY_COMPARE(view->actionTexts(), talkingRow(false, false));

        clickAction(view, "Transfer call");
        QList<ModalOverlay*> open = ModalOverlay::openOverlays(s.window.get());
        QCOMPARE(open.size(), 1);
        auto* sheet = open.first()->content()->findChild<TransferCallSheet*>();
        QVERIFY(sheet);
        QVERIFY(open.first()->content()->findChild<QWidget*>("callSheetDialpad"));
        shoot(s, "call_view_transfer_sheet");
        click(sheet->transferButton());
        QCOMPARE(SnackBarHost::of(s.window.get())->current()->spec().message,
                 QString("Please fill phone number"));
        QCOMPARE(ModalOverlay::openOverlays(s.window.get()).size(), 1);

        QTest::keyClicks(sheet->numberField(), "sipp5180");
        click(sheet->transferButton());
        QTRY_VERIFY(ModalOverlay::openOverlays(s.window.get()).isEmpty());
        QVERIFY2(sipp.finishedOk(), qPrintable(sipp.output().right(2000) + sipp.errors()));
        QVERIFY2(sipp.messages().contains("Refer-To: <sip:sipp5180@"),
                 qPrintable(sipp.messages().right(3000)));
        QVERIFY(e.waitCalls(0));
        QTRY_COMPARE_WITH_TIMEOUT(s.top(), QString("/core"), 5000);

        // The other sheets over a fresh screen without a call.
        QTRY_VERIFY(!e.s().isCloseCallView);
        CallView::route(s.page);
        view = s.callView();
        QVERIFY(view);
        QCOMPARE(view->actionTexts(), QStringList());
        // The engine may keep the ended call as its active one: no action row
        // either way, and the ended colour.
        if (e.s().activeCall)
            QCOMPARE(view->screenColor(), QColor::fromRgba(0xFF4FA352));
        else
            QCOMPARE(view->screenColor(), QColor(Qt::white));
        ModalOverlay* newCall = newCallModal(s.page, view);
        QVERIFY(newCall && newCall->content()->findChild<ComingSoon*>());
        shoot(s, "call_view_new_call_sheet");
        newCall->close();
        TelephonyData record;
        record.clientId = "visitor-1";
        ModalOverlay* create = createContact(s.page, view, false, "12345", 7, record);
        auto* contact = create->content()->findChild<CreateContactSheet*>();
        if (!contact) contact = qobject_cast<CreateContactSheet*>(create->content());
        QVERIFY(contact);
        QCOMPARE(contact->titleText(), QString("Select action"));
        QVERIFY(!contact->backButton()->isVisible());
        QCOMPARE(contact->visitorId(), QString());  // 5 characters: no visitor
        shoot(s, "call_view_select_action");
        click(contact->addButton());
        QCOMPARE(contact->titleText(), QString("Select contact"));
        QVERIFY(contact->backButton()->isVisible() && contact->contactBookSlot()->isVisible());
        shoot(s, "call_view_select_contact");
        click(contact->backButton());
        QCOMPARE(contact->titleText(), QString("Select action"));
        create->close();
        QVERIFY(createContact(s.page, view, false, "123456", 7, record));
        auto* six =
            qobject_cast<CreateContactSheet*>(ModalOverlay::openOverlays(s.window.get()).last()->content());
        QVERIFY(six);
        QCOMPARE(six->visitorId(), QString("visitor-1"));
        ModalOverlay::openOverlays(s.window.get()).last()->close();
        editContact(s.page, 42, nullptr, false, "123456");  // a context that is gone opens nothing
        QCOMPARE(s.top(), QString("CallView"));
        editContact(s.page, 42, s.page, false, "123456");
        QCOMPARE(s.top(), QString("ContactPageClientActionView"));
    }

    // A far end rings with `stored` as what the server's call events put in
    // the telephony data for its number (nothing when the name is empty).
    void namesScenario(const TelephonyData& stored, const QString& shownName, const QString& label,
                       const QStringList& numbers, const QString& shot = {}) {
        EngineFixture e("101");
        FarEnd far("102");
        QVERIFY(e.waitRegistered() && far.waitRegistered());
        Shell s(e, QSize(320, 568));
        far.dial("101");
        QVERIFY(e.waitCalls(1));
        QTRY_COMPARE_WITH_TIMEOUT(e.call(0)->extendedStatus, ExtendedCallStatuses::connecting, 8000);
        if (!stored.name.isEmpty()) e.telephony.setTelephonyData("102", stored);
        CallView::route(s.page, QString("102"));
        CallView* view = s.callView();
        QVERIFY(view);
        for (const QSize size : {QSize(320, 568), QSize(600, 800)}) {
            s.window->resize(size);
            QTRY_COMPARE(view->nameShown(), shownName);
            QCOMPARE(view->nameText(), shownName);
            QCOMPARE(view->directionLabel(), label);
            QCOMPARE(view->callerLines().first(), label + ": 102");
            QCOMPARE(view->callerLines().mid(1), numbers);
        }
        if (!shot.isEmpty()) shoot(s, shot);
        e.bloc->add(EndAllCallsVoIPEvent{});
        QVERIFY(e.waitCalls(0));
    }

    // A supervisor's listen-in call, dialled by the engine from a listen-in
    // link to the listen-in channel: while it is set up only the hang-up
    // button; once answered hang-up and mute, never SMS, transfer or hold,
    // and no call controls.
    void listenInScenario(QSize size) {
        EngineFixture e("101");
        FarEnd channel("spychannel");
        QVERIFY(e.waitRegistered() && channel.waitRegistered());
        Shell s(e, size);
        e.bloc->add(
            SpyCallTheNumberVoipEvent{"79001234567", "spy42", ExtendedCallTypes::deepLinkSpy, "visitor-1"});
        QVERIFY(e.waitCalls(1));
        const CallPtr call = e.call(0);
        QCOMPARE(call->extendedType, ExtendedCallTypes::deepLinkSpy);
        QTRY_COMPARE_WITH_TIMEOUT(channel.count(CallStateKind::CallInitiation), 1, 8000);
        CallView::route(s.page);
        CallView* view = s.callView();
        QVERIFY(view);
        QTRY_COMPARE(view->actionTexts(), QStringList({"Hangup call"}));
        QCOMPARE(view->screenColor(), kBlue);
        QVERIFY(!view->callControls()->isVisible());
        shoot(s, "call_view_listen_in_dialling");

        QVERIFY(channel.listener.lastCall()->answer(channel.ua.callOptions()));
        QTRY_COMPARE_WITH_TIMEOUT(call->extendedStatus, ExtendedCallStatuses::progress, 8000);
        const QStringList talking{"Hangup call", "Mute"};
        QTRY_COMPARE(view->actionTexts(), talking);
        QCOMPARE(view->screenColor(), kGreen);
        QVERIFY(view->actionRow()->isVisible());
        QVERIFY(!view->callControls()->isVisible());
        QCOMPARE(qobject_cast<PhoneButton*>(view->actionButton("Hangup call"))->backgroundColor(),
                 QColor::fromRgba(0xFFB3261E));
        QCOMPARE(qobject_cast<PhoneButton*>(view->actionButton("Mute"))->iconColor(),
                 QColor::fromRgba(0xFF1D221D));
        QTRY_COMPARE(view->nameShown(), QString("+7 900 123-45-67"));
        // Eleven digits: the caller-information panel has its place.
        QVERIFY(view->crmSlot()->isVisible());
        shoot(s, "call_view_listen_in");

        sip::test::FakeMediaSession* ours = e.media->last();
        QVERIFY(ours);
        const int offersBefore = ours->offers.size();
        clickAction(view, "Mute");
        QTRY_VERIFY(ours->isMuted());
        QTRY_COMPARE(view->actionTexts(), QStringList({"Hangup call", "Unmute"}));
        QCOMPARE(qobject_cast<PhoneButton*>(view->actionButton("Unmute"))->iconColor(),
                 QColor::fromRgba(0xFFB3261E));
        shoot(s, "call_view_listen_in_muted");
        clickAction(view, "Unmute");
        QTRY_VERIFY(!ours->isMuted());
        QTRY_COMPARE(view->actionTexts(), talking);
        // Neither muting nor the resume before it put the call on hold.
        QCOMPARE(ours->offers.size(), offersBefore);

        // Hanging up a listen-in call ends it (BYE), it does not decline it.
        clickAction(view, "Hangup call");
        QTRY_COMPARE_WITH_TIMEOUT(channel.count(CallStateKind::Ended), 1, 8000);
        QCOMPARE(channel.listener.last(CallStateKind::Ended)->cause, QString("Bye"));
        QVERIFY(e.waitCalls(0));
        QTRY_COMPARE_WITH_TIMEOUT(s.top(), QString("/core"), 5000);
    }

    // A listen-in call carries the number and visitor id it was started
    // with, whatever channel it rings: the block is checked at both sizes,
    // with what the local service was asked.
    void callerInformationScenario(const QString& number, const QString& callVisitor,
                                   const QString& storedVisitor, bool crmPanel, const QString& visitor,
                                   const QString& shot = {}) {
        EngineFixture e("101");
        FarEnd channel("spychannel");
        QVERIFY(e.waitRegistered() && channel.waitRegistered());
        ScoutLookups lookups;
        Shell s(lookups.context(e), QSize(320, 568));
        e.bloc->add(SpyCallTheNumberVoipEvent{number, "spy42", ExtendedCallTypes::deepLinkSpy, callVisitor});
        QVERIFY(e.waitCalls(1));
        const CallPtr call = e.call(0);
        QCOMPARE(call->clientId.value_or(QString()), callVisitor);
        e.telephony.setTelephonyData(call->number, TelephonyData{storedVisitor, {}, {}, {}, {}, {}});
        CallView::route(s.page);
        CallView* view = s.callView();
        QVERIFY(view);
        ScoutInfoQVDView* sessions = view->sitePanel();
        QVERIFY(sessions);
        QTRY_VERIFY(sessions->isVisible());
        QCOMPARE(sessions->clientId(), visitor);
        QCOMPARE(view->crmSlot()->isVisible(), crmPanel);
        auto* crm = view->crmSlot()->findChild<ScoutInfoCRMView*>();
        QCOMPARE(crm != nullptr, crmPanel);
        if (crmPanel) {
            QTRY_COMPARE(lookups.crmLookups(), std::size_t(1));
            QTRY_COMPARE(lookups.sessionRequests(), std::size_t(1));
            const Json sent = lookups.service.requests("getQvdScoutData");
            const QByteArray body = LocalServiceProcess::bodyOf(sent.at(0));
            QVERIFY2(body.contains(("\"clientId\":\"" + visitor + "\"").toUtf8()), body.constData());
            // The loaded sessions are those of the visitor asked for.
            QTRY_VERIFY(std::holds_alternative<ScoutInfoQVDLoadedState>(sessions->bloc()->state()));
        } else {
            // Nobody to ask for: the panel stays empty and sends nothing.
            QVERIFY(std::holds_alternative<ScoutInfoQVDEmptyState>(sessions->bloc()->state()));
            QCOMPARE(lookups.sessionRequests(), std::size_t(0));
            QCOMPARE(lookups.crmLookups(), std::size_t(0));
        }
        for (const QSize size : {QSize(600, 800), QSize(320, 568)}) {
            s.window->resize(size);
            QCoreApplication::processEvents();
            QCOMPARE(sessions->clientId(), visitor);
            QCOMPARE(view->crmSlot()->isVisible(), crmPanel);
        }
        if (!shot.isEmpty()) {
            // From the block's title on.
            view->body()->verticalScrollBar()->setValue(view->crmSlot()->parentWidget()->y());
            shoot(s, shot);
        }
        // A rebuild asks nobody again.
        QCOMPARE(lookups.sessionRequests(), std::size_t(crmPanel ? 1 : 0));
        e.bloc->add(EndAllCallsVoIPEvent{});
        QVERIFY(e.waitCalls(0));
    }

    QTemporaryDir _users;
    sip::test::KamailioRig _kamailio;
};

}  // namespace softdesk

SOFTDESK_TEST_MAIN(softdesk::CallViewTest)
#include "call_view_test.moc"
