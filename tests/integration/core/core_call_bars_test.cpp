// The shell's strip of call bars driven by real calls: the call engine over
// the real SIP agent through Kamailio on loopback, with a second agent or
// sipp as the far end. What the window shows is checked after each step,
// and every button press is followed to what reaches the far end.
// With SOFTDESK_SCREENSHOTS_DIR set, `screenshots` runs the same scenarios
// and writes each state at 320x568 and 600x800 as PNG files.

#include "support/await.h"
#include "support/test_main.h"
#include "support/voip_engine_fixture.h"
#include "support/window_screenshots.h"

#include "app/translations/app_translations.h"
#include "bloc/call/call_view.h"
#include "bloc/contact_page/contact_page_view.h"
#include "bloc/core/view/core_call_bar.h"
#include "bloc/core/view/core_call_bars_view.h"
#include "bloc/core/view/core_calling_call_bar.h"
#include "bloc/core/view/core_calls_list_sheet.h"
#include "bloc/core/view/core_page.h"
#include "bloc/core/view/core_ringing_over_pages_bar.h"
#include "bloc/settings/view/settings_view.h"
#include "bloc/sms_messenger_dialog_chat/sms_messenger_dialog_chat_view.h"
#include "ui/buttons/phone_buttons.h"
#include "ui/navigation/navigator.h"
#include "ui/notifications/snack_bar.h"
#include "ui/painting/styles.h"
#include "ui/widgets/modal_overlay.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace softdesk {

using sip::CallStateKind;
using test::EngineFixture;
using test::FarEnd;

namespace {

// A window holding a navigator with the shell page pushed, as the root view
// has it after sign-in.
struct Shell {
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    Navigator* navigator = new Navigator(window.get());
    CorePage* page;
    CoreWaitingCallListCallBarView* strip;

    Shell(EngineFixture& e, QSize size = QSize(320, 568))
        : page(new CorePage(CorePageContext{nullptr, e.bloc.get(), nullptr, &e.telephony})),
          strip(page->callBars()) {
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
    QVariant topArgument() const { return navigator->history().back().arguments; }
    // Back to the shell page from a call screen.
    void back() {
        QCOMPARE(top(), QString("CallView"));
        navigator->pop();
        QCOMPARE(top(), QString("/core"));
    }
};

void click(QWidget* w) {
    QVERIFY(w && w->isVisible());
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

bool shown(QWidget* w) { return w && w->isVisible(); }

using ::test::screenshotsDir;

void shoot(Shell& s, const QString& name) { ::test::shootWindow(s.window.get(), name); }

Settings ringWhileTalking() {
    Settings s;
    s.voIPSettings.declineInbound = false;
    return s;
}

// What of a call row does not fit it: a control outside the row, a text
// cut without an ellipsis, a button smaller than its label and icon.
QStringList cutParts(QWidget* row) {
    QStringList out;
    for (QWidget* part : row->findChildren<QWidget*>()) {
        if (!part->isVisible()) continue;
        const QRect inRow(part->mapTo(row, QPoint(0, 0)), part->size());
        if (!row->rect().contains(inRow)) out << part->objectName() + " outside the row";
        if (auto* label = qobject_cast<QLabel*>(part);
            label && label->fontMetrics().horizontalAdvance(label->text()) > label->contentsRect().width())
            out << part->objectName() + " \"" + label->text() + "\" cut";
        if (auto* button = qobject_cast<QToolButton*>(part);
            button &&
            (button->width() < button->sizeHint().width() || button->height() < button->sizeHint().height()))
            out << part->objectName() + " \"" + button->text() + "\" cut";
    }
    return out;
}

}  // namespace

class CoreCallBarsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QVERIFY2(QFile::exists(sip::test::certDir() + "/ca.crt"), "test certificates missing");
        QVERIFY2(_kamailio.start(), "Kamailio did not start");
        SnackBarHost::setTimeScale(0.05);
    }
    void init() {
        if (_kamailio.running()) return;
        qWarning("Kamailio had stopped; its log ends:\n%s", qPrintable(_kamailio.logTail()));
        _kamailio.stop();
        QVERIFY2(_kamailio.start(), "Kamailio did not start again");
    }

    void ringingCall() { ringingScenario(); }
    void talkingAndHeldCall() { heldScenario(); }
    void threeLiveCalls() { threeCallsScenario(); }
    void heldRowFitsInEveryLanguage();

    // A call that rings while a page is pushed over the shell shows its bar
    // above that page, reached with Tab (backwards) from where the
    // keyboard is; Enter or Space presses the button there, a click too.
    // Answered, the call screen opens over the page; declined, the page
    // stays. Neither the shell page nor the call screen gets this bar.
    void ringingOverPages_data() {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("press");  // "Enter", "Space" or "click"
        QTest::addColumn<bool>("answer");
        QTest::newRow("sms chat, Enter answers") << "SMSMessengerDialogChatView"
                                                 << "Enter" << true;
        QTest::newRow("settings, Space declines") << "SettingsView"
                                                  << "Space" << false;
        QTest::newRow("contact info, Enter declines") << "ContactPageView"
                                                      << "Enter" << false;
        QTest::newRow("contact info, click answers") << "ContactPageView"
                                                     << "click" << true;
    }
    void ringingOverPages() {
        QFETCH(QString, page);
        QFETCH(QString, press);
        QFETCH(bool, answer);
        ringingOverPagesScenario(page, press, answer);
    }

    // On the shell page, Enter on the ringing bar's focused button presses it.
    void enterOnTheShellsRingingBar() {
        EngineFixture e("101");
        FarEnd far("102");
        QVERIFY(e.waitRegistered() && far.waitRegistered());
        Shell s(e);
        far.dial("101");
        QVERIFY(e.waitCalls(1));
        CoreCallingCallBarView* ringing = s.strip->callingBar();
        QTRY_VERIFY(shown(ringing) && shown(ringing->answerButton()));
        QApplication::setActiveWindow(s.window.get());
        ringing->answerButton()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(ringing->answerButton(), Qt::Key_Enter, Qt::KeypadModifier);
        QTRY_COMPARE_WITH_TIMEOUT(far.count(CallStateKind::Confirmed), 1, 8000);
        QCOMPARE(s.top(), QString("CallView"));
        e.bloc->add(EndAllCallsVoIPEvent{});
        QVERIFY(e.waitCalls(0));
    }

    void screenshots() {
        if (screenshotsDir().isEmpty()) QSKIP("SOFTDESK_SCREENSHOTS_DIR not set");
        ringingOverPagesScenario("SMSMessengerDialogChatView", "click", false);
        ringingOverPagesScenario("SettingsView", "click", false);
        ringingScenario();
        heldScenario();
        threeCallsScenario();
    }

private:
    void ringingOverPagesScenario(const QString& page, const QString& press, bool answer) {
        EngineFixture e("101");
        FarEnd far("102");
        QVERIFY(e.waitRegistered() && far.waitRegistered());
        Shell s(e);
        CoreRingingOverPagesBar* over = s.page->ringingOverPages();
        QVERIFY(over);
        if (page == "SMSMessengerDialogChatView")
            SMSMessengerDialogChatView::route(s.page, {"+380501234567", ""});
        else if (page == "SettingsView")
            SettingsView::route(s.page, s.page->context());
        else
            ContactPageView::route(s.page, ContactPageArgs{});
        QTRY_COMPARE(s.top(), page);
        QWidget* top = s.navigator->currentPage();
        QVERIFY(!shown(over));

        far.dial("101");
        QVERIFY(e.waitCalls(1));
        CoreCallingCallBarView* bar = over->callingBar();
        QTRY_VERIFY(shown(over) && shown(bar->answerButton()) && shown(bar->rejectButton()));
        QCOMPARE(bar->callId(), e.call(0)->id);
        // Above the page, not over its controls.
        QCOMPARE(over->mapTo(s.window.get(), QPoint(0, 0)), QPoint(0, 0));
        QCOMPARE(over->width(), s.window->width());
        QTRY_VERIFY(top->mapTo(s.window.get(), QPoint(0, 0)).y() >= over->height());
        QVERIFY(!shown(s.strip->callingBar()));
        // Its buttons are laid out for its width from the first frame.
        for (QWidget* button :
             {static_cast<QWidget*>(bar->answerButton()), static_cast<QWidget*>(bar->rejectButton())})
            QVERIFY(over->rect().contains(QRect(button->mapTo(over, QPoint(0, 0)), button->size())));
        shoot(s, "call_bars_ringing_over_" + page);

        QAbstractButton* target = answer ? static_cast<QAbstractButton*>(bar->answerButton())
                                         : static_cast<QAbstractButton*>(bar->rejectButton());
        if (press == "click") {
            click(target);
        } else {
            QApplication::setActiveWindow(s.window.get());
            if (!s.window->focusWidget()) top->setFocus();
            for (int i = 0; i < 60 && s.window->focusWidget() != target; ++i)
                QTest::keyClick(s.window->focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
            QCOMPARE(s.window->focusWidget(), target);
            QTest::keyClick(target, press == "Enter" ? Qt::Key_Return : Qt::Key_Space);
        }
        if (answer) {
            QTRY_COMPARE_WITH_TIMEOUT(far.count(CallStateKind::Confirmed), 1, 8000);
            QCOMPARE(s.top(), QString("CallView"));
            QCOMPARE(s.navigator->history().size(), 3);  // over the page it was answered on
            QTRY_COMPARE(e.call(0)->extendedStatus, ExtendedCallStatuses::progress);
            auto* view = qobject_cast<CallView*>(s.navigator->currentPage());
            QVERIFY(view);
            QTRY_COMPARE(view->actionTexts(),
                         QStringList({"Send SMS", "Transfer call", "Hangup call", "Mute", "Pause"}));
            QVERIFY(!shown(over));
            e.bloc->add(EndAllCallsVoIPEvent{});
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(far.count(CallStateKind::Failed), 1, 8000);
            QCOMPARE(far.listener.last(CallStateKind::Failed)->causeCode, 486);
            QCOMPARE(s.top(), page);
        }
        QVERIFY(e.waitCalls(0));
        QTRY_VERIFY(!shown(over));
        QTRY_COMPARE(top->mapTo(s.window.get(), QPoint(0, 0)).y(), 0);
    }

    // One incoming call: rejected from the blue ringing bar, then a second
    // one answered from it and hung up from the active-call bar.
    void ringingScenario() {
        EngineFixture e("101");
        FarEnd far("102");
        QVERIFY(e.waitRegistered() && far.waitRegistered());
        Shell s(e);
        CoreWaitingCallListCallBarView* strip = s.strip;
        QCOMPARE(strip->height(), 0);

        far.dial("101");
        QVERIFY(e.waitCalls(1));
        // The engine resets the caller data of a new call: the store's name
        // shows once known.
        e.telephony.getTelephonyData("102").name = "Anna Lee";
        CoreCallingCallBarView* ringing = strip->callingBar();
        QTRY_VERIFY(shown(ringing));
        QTRY_COMPARE(ringing->nameText(), QString("Anna Lee"));
        QCOMPARE(ringing->backgroundColor(), QColor::fromRgba(0xFF2F80ED));
        // Cut to the status length of a 320 px window (9), then the ring time.
        QVERIFY2(ringing->statusText().startsWith("Incoming ... "), qPrintable(ringing->statusText()));
        QVERIFY(shown(ringing->answerButton()) && shown(ringing->rejectButton()));
        QCOMPARE(ringing->answerButton()->width(), qRound(styles::getSizeCallingBtn()));
        QCOMPARE(ringing->rejectButton()->height(), qRound(styles::getSizeCallingBtn()));
        QVERIFY(!shown(strip->callBar()) && !shown(strip->waitingBar()) && !shown(strip->heldRow()));
        QCOMPARE(strip->height(), 60);
        // The call screen's strip (not scrolled) gives the same 60 for an
        // incoming active call.
        CoreWaitingCallListCallBarView onCallScreen(CorePageContext{});
        onCallScreen.setShowCallBar(false);
        QCOMPARE(onCallScreen.getCallWaitingCallListCallBarViewHeight(e.s()), 60.0);
        shoot(s, "call_bars_ringing");

        click(ringing->rejectButton());
        QTRY_COMPARE_WITH_TIMEOUT(far.count(CallStateKind::Failed), 1, 8000);
        QCOMPARE(far.listener.last(CallStateKind::Failed)->causeCode, 486);
        QVERIFY(e.waitCalls(0));
        QTRY_COMPARE(strip->height(), 0);
        QCOMPARE(s.top(), QString("/core"));

        far.dial("101");
        QVERIFY(e.waitCalls(1));
        const CallPtr call = e.call(0);
        QTRY_VERIFY(shown(ringing) && ringing->callId() == call->id);
        click(ringing->answerButton());
        QTRY_COMPARE_WITH_TIMEOUT(far.count(CallStateKind::Confirmed), 1, 8000);  // our 200 OK
        QCOMPARE(s.top(), QString("CallView"));
        QCOMPARE(s.topArgument().toString(), QString("102"));
        // The far end may hear our 200 OK before the engine takes its ACK.
        QTRY_COMPARE(call->extendedStatus, ExtendedCallStatuses::progress);
        s.back();

        CoreCallBarView* active = strip->callBar();
        QTRY_VERIFY(shown(active));
        QVERIFY(!shown(ringing));
        QCOMPARE(active->backgroundColor(), QColor::fromRgba(0xFF59B75C));
        QCOMPARE(active->nameText(), QString("Anna Lee"));  // the store keeps a known name
        QVERIFY2(active->statusText().startsWith("00 min"),
                 qPrintable(active->statusText()));  // the talk time
        QVERIFY(!active->showsSpyCall());
        QCOMPARE(strip->height(), 60);
        // Muted or on hold, the bar says so beside the talk time.
        e.bloc->add(MuteCallControlVoipEvent{call->id, false});
        QTRY_VERIFY2(active->statusText().endsWith(" · Muted"), qPrintable(active->statusText()));
        e.bloc->add(UnmuteCallControlVoipEvent{call->id, false});
        e.bloc->add(HoldCallControlVoipEvent{call->id});
        QTRY_VERIFY2_WITH_TIMEOUT(active->statusText().endsWith(" · On hold"),
                                  qPrintable(active->statusText()), 8000);
        e.bloc->add(UnholdCallControlVoipEvent{call->id});
        QTRY_VERIFY2_WITH_TIMEOUT(!active->statusText().contains(" · "), qPrintable(active->statusText()),
                                  8000);
        // A tap opens the call screen without a number, only from the top page.
        click(active);
        QCOMPARE(s.top(), QString("CallView"));
        QVERIFY(!s.topArgument().isValid());
        QTest::mouseClick(active, Qt::LeftButton, {}, active->rect().center());
        QCOMPARE(s.navigator->history().size(), 2);
        s.back();

        click(active->hangUpButton());
        QTRY_COMPARE_WITH_TIMEOUT(far.count(CallStateKind::Ended), 1, 8000);  // the BYE
        QVERIFY(e.waitCalls(0));
        QTRY_COMPARE(strip->height(), 0);
    }

    // Two dialled calls, the first put on hold by the second: the active
    // bar and the held row, whose Transfer joins them at the far end.
    void heldScenario() {
        EngineFixture e("101");
        QVERIFY(e.waitRegistered());
        sip::test::Sipp held;
        // The held far end completes the transfer (NOTIFY 200).
        held.startAnswerer("answerer_attended_notify.xml", 5080, {"-key", "sipfrag", "200 OK"});
        sip::test::Sipp talking;
        talking.startAnswerer("answerer_held.xml", 5180);
        QVERIFY(held.waitForStarted() && talking.waitForStarted());
        Shell s(e);
        CoreWaitingCallListCallBarView* strip = s.strip;

        e.bloc->add(CallTheNumberVoipEvent{"sipp5080", "", ExtendedCallTypes::outgoing});
        QVERIFY(e.waitCalls(1));
        const CallPtr first = e.call(0);
        QTRY_COMPARE_WITH_TIMEOUT(first->extendedStatus, ExtendedCallStatuses::progress, 8000);
        e.bloc->add(CallTheNumberVoipEvent{"sipp5180", "", ExtendedCallTypes::outgoing});
        QVERIFY(e.waitCalls(2));
        const CallPtr second = e.call(1);
        QTRY_COMPARE_WITH_TIMEOUT(second->extendedStatus, ExtendedCallStatuses::progress, 8000);
        QTRY_VERIFY_WITH_TIMEOUT(first->isHold(), 8000);

        CoreCallListTile* row = strip->heldRow();
        QTRY_VERIFY(shown(row) && shown(strip->callBar()));
        QCOMPARE(strip->callBar()->nameText(), QString("sipp5180"));
        QCOMPARE(strip->callBar()->backgroundColor(), QColor::fromRgba(0xFF59B75C));
        QCOMPARE(row->call(), first);
        QCOMPARE(row->nameText(), QString("sipp5080"));
        QCOMPARE(row->backgroundColor(), QColor::fromRgba(0xFFF7DC88));
        QCOMPARE(row->statusText(), QString("On hold"));
        QVERIFY(row->showsDuration());
        QVERIFY(shown(row->transferButton()) && row->transferButton()->isEnabled());
        QCOMPARE(row->transferButton()->text(), QString("Transfer"));
        QCOMPARE(row->transferColor(), QColor::fromRgba(0xFF1D221D));
        QVERIFY(!shown(row->answerButton()) && shown(row->hangUpButton()));
        QVERIFY(!shown(strip->callingBar()) && !shown(strip->waitingBar()));
        QCOMPARE(strip->height(), 120);
        QCOMPARE(strip->getCallWaitingCallListCallBarViewHeight(e.s()), 120.0);
        QVERIFY(strip->isActiveBarShown() && strip->isOneWaiting() && !strip->isSeveralWaiting());
        CoreWaitingCallListCallBarView onCallScreen(CorePageContext{});
        onCallScreen.setShowCallBar(false);
        QCOMPARE(onCallScreen.getCallWaitingCallListCallBarViewHeight(e.s()), 60.0);
        shoot(s, "call_bars_held");

        click(row->transferButton());
        SnackBar* snack = SnackBarHost::of(s.window.get())->current();
        QVERIFY(snack);
        QCOMPARE(snack->spec().message, QString("Transfer to sipp5180"));
        // The REFER goes on the held call and replaces the talking one;
        // both end once the far end tells the transfer took place.
        QVERIFY(e.waitCalls(0));
        QVERIFY2(held.finishedOk(), qPrintable(held.output().right(2000) + held.errors()));
        QVERIFY2(talking.finishedOk(), qPrintable(talking.output().right(2000) + talking.errors()));
        QVERIFY2(held.messages().contains("Refer-To: <sip:sipp5180@127.0.0.1:5071?Replaces="),
                 qPrintable(held.messages().right(3000)));
        QTRY_COMPARE(strip->height(), 0);
    }

    // One call talks while two more ring: the waiting bar and the sheet of
    // all calls, answered and hung up from its rows.
    void threeCallsScenario() {
        EngineFixture e("101", ringWhileTalking());
        FarEnd far("102");
        QVERIFY(e.waitRegistered() && far.waitRegistered());
        Shell s(e);
        CoreWaitingCallListCallBarView* strip = s.strip;

        far.dial("101");
        QVERIFY(e.waitCalls(1));
        const CallPtr first = e.call(0);
        e.bloc->add(AcceptCallControlVoIPEvent{first->id, true});
        QTRY_COMPARE_WITH_TIMEOUT(first->extendedStatus, ExtendedCallStatuses::progress, 8000);
        far.dial("101");
        far.dial("101");
        QVERIFY(e.waitCalls(3));
        QTRY_COMPARE(e.s().callingCalls->size(), 2);

        QTRY_VERIFY(shown(strip->waitingBar()));
        QCOMPARE(strip->waitingBar()->text(), QString("2 calls waiting"));
        QVERIFY(shown(strip->callBar()));
        QVERIFY(!shown(strip->heldRow()) && !shown(strip->callingBar()));
        QCOMPARE(strip->height(), 120);
        QCOMPARE(strip->getCallWaitingCallListCallBarViewHeight(e.s()), 60.0);
        QVERIFY(strip->isSeveralWaiting() && !strip->isActiveBarShown());
        shoot(s, "call_bars_three");

        click(strip->waitingBar());
        QVERIFY(strip->isSheetOpen());
        QPointer<QTimer> timer = strip->sheetTimer();
        QVERIFY(timer && timer->isActive());
        QCOMPARE(timer->interval(), 1000);
        QCOMPARE(strip->sheetOverlay()->placement(), ModalOverlay::Placement::sheet);
        CoreCallsListSheet* sheet = strip->sheet();
        QCOMPARE(sheet->rows().size(), 3);
        QCOMPARE(sheet->rows()[0]->call(), first);
        // Blue: the talking call came in.
        QCOMPARE(sheet->rows()[0]->backgroundColor(), QColor::fromRgba(0xFF2F80ED));
        QCOMPARE(sheet->rows()[0]->statusText(), QString());
        for (CoreCallListTile* r : sheet->rows())
            QCOMPARE(r->shownName(), QString("102"));  // drawn whole, not squeezed out by the status
        for (int i : {1, 2}) {
            CoreCallListTile* r = sheet->rows()[i];
            QCOMPARE(r->backgroundColor(), QColor::fromRgba(0xFF2F80ED));
            QCOMPARE(r->statusText(), QString("Incoming ..."));
            QVERIFY(shown(r->answerButton()) && !shown(r->transferButton()));
        }
        shoot(s, "call_bars_sheet");
        // The sheet redraws on its own timer (shortened here).
        strip->setSheetRefreshMs(50);
        const int refreshes = sheet->refreshCount();
        QTRY_VERIFY(sheet->refreshCount() > refreshes + 1);

        // Answering from the sheet closes it and opens the call screen.
        const CallPtr second = sheet->rows()[1]->call();
        click(sheet->rows()[1]->answerButton());
        QTRY_COMPARE_WITH_TIMEOUT(far.count(CallStateKind::Confirmed), 2, 8000);
        QVERIFY(!strip->isSheetOpen());
        QTRY_VERIFY(!timer);
        QCOMPARE(s.top(), QString("CallView"));
        QCOMPARE(s.topArgument().toString(), QString("102"));
        QTRY_VERIFY_WITH_TIMEOUT(first->isHold(), 8000);
        QTRY_COMPARE(e.s().activeCall, second);
        s.back();

        // Still three live calls: two waiting (the held one and the ringing
        // one); the held row's Transfer is grey while a call rings.
        QTRY_COMPARE(strip->waitingBar()->text(), QString("2 calls waiting"));
        QVERIFY(!shown(strip->heldRow()));
        click(strip->waitingBar());
        sheet = strip->sheet();
        QVERIFY(sheet);
        QCOMPARE(sheet->rows().size(), 3);
        CoreCallListTile* heldRow = sheet->rows()[0];
        QCOMPARE(heldRow->backgroundColor(), QColor::fromRgba(0xFFF7DC88));
        QCOMPARE(heldRow->statusText(), QString("On hold"));
        QVERIFY(shown(heldRow->transferButton()) && !heldRow->transferButton()->isEnabled());
        QCOMPARE(heldRow->transferColor(), QColor::fromRgba(0xFF979797));
        shoot(s, "call_bars_sheet_held");

        // Hanging up the ringing call from its row rejects it at the far end.
        click(sheet->rows()[2]->hangUpButton());
        QTRY_COMPARE_WITH_TIMEOUT(far.count(CallStateKind::Failed), 1, 8000);
        QVERIFY(e.waitCalls(2));
        QVERIFY(strip->isSheetOpen());

        // With no call left the strip closes the sheet and its timer.
        timer = strip->sheetTimer();
        QVERIFY(timer);
        e.bloc->add(EndAllCallsVoIPEvent{});
        QTRY_COMPARE_WITH_TIMEOUT(far.count(CallStateKind::Ended), 2, 8000);
        QVERIFY(e.waitCalls(0));
        QTRY_VERIFY(!strip->isSheetOpen());
        QTRY_VERIFY(!timer);
        QVERIFY(ModalOverlay::openOverlays(s.window.get()).isEmpty());
        QTRY_COMPARE(strip->height(), 0);
    }

    sip::test::KamailioRig _kamailio;
};

// The held call's row at the narrowest and the widest window, in each
// language, also after the window narrows from the widest (larger fonts):
// name, talk time, "On hold", the transfer button with its label and the
// hang-up button all show inside the row, and the window keeps its width.
void CoreCallBarsTest::heldRowFitsInEveryLanguage() {
    test::await(appTranslations().ensureInitialized());
    const auto english = qScopeGuard([] { appTranslations().setLanguage("en"); });
    EngineFixture e("101");
    QVERIFY(e.waitRegistered());
    sip::test::Sipp held;
    held.startAnswerer("answerer_attended_notify.xml", 5080, {"-key", "sipfrag", "200 OK"});
    sip::test::Sipp talking;
    talking.startAnswerer("answerer_held.xml", 5180);
    QVERIFY(held.waitForStarted() && talking.waitForStarted());
    Shell s(e);
    e.bloc->add(CallTheNumberVoipEvent{"sipp5080", "", ExtendedCallTypes::outgoing});
    QVERIFY(e.waitCalls(1));
    QTRY_COMPARE_WITH_TIMEOUT(e.call(0)->extendedStatus, ExtendedCallStatuses::progress, 8000);
    e.bloc->add(CallTheNumberVoipEvent{"sipp5180", "", ExtendedCallTypes::outgoing});
    QVERIFY(e.waitCalls(2));
    QTRY_COMPARE_WITH_TIMEOUT(e.call(1)->extendedStatus, ExtendedCallStatuses::progress, 8000);
    QTRY_VERIFY_WITH_TIMEOUT(e.call(0)->isHold(), 8000);
    CoreCallListTile* row = s.strip->heldRow();
    QTRY_VERIFY(shown(row));
    for (const QString lang : {"en", "ru", "uk", "bg", "pl"}) {
        appTranslations().setLanguage(lang);
        // The row takes the language at the engine's next tick.
        QTRY_COMPARE(row->statusText(), trKey("On hold"));
        for (const QSize size : {QSize(320, 568), QSize(600, 800)}) {
            s.window->resize(size);
            QCoreApplication::processEvents();
            s.page->layout()->activate();
            QVERIFY2(s.window->size() == size, qPrintable(QString("%1: the window stays %2 px wide, not %3")
                                                              .arg(lang)
                                                              .arg(size.width())
                                                              .arg(s.window->width())));
            const QStringList cut = cutParts(row);
            QVERIFY2(cut.isEmpty(), qPrintable(lang + ": " + cut.join(", ")));
        }
        if (lang == "pl") shoot(s, "call_bars_held_pl");
    }
    e.bloc->add(EndAllCallsVoIPEvent{});
    QVERIFY(e.waitCalls(0));
}

}  // namespace softdesk

SOFTDESK_TEST_MAIN(softdesk::CoreCallBarsTest)
#include "core_call_bars_test.moc"
