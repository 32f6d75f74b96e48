// The dial pad on the shell page and in its sheet, over the real call
// engine: the SIP agent through Kamailio on loopback, with second agents as
// far ends. Keys, the keyboard and the number cleaner are checked by what
// the field shows, and every call and tone by what reaches the agent and
// the far end.
// With SOFTDESK_SCREENSHOTS_DIR set, `screenshots` writes the pad empty,
// with a number and as a sheet at 320x568 and 600x800.

#include "support/e2e_softphone.h"
#include "support/test_main.h"
#include "support/voip_engine_fixture.h"
#include "support/window_screenshots.h"

#include "bloc/call/dialer_modal.h"
#include "bloc/core/view/core_call_bars_view.h"
#include "bloc/core/view/core_navigation_fragment.h"
#include "bloc/core/view/core_page.h"
#include "bloc/dialer/dialer_bloc.h"
#include "bloc/dialer/dialer_view.h"
#include "media/gst_support.h"
#include "media/webrtc_session.h"
#include "media/webrtc_session_factory.h"
#include "ui/navigation/navigator.h"
#include "ui/notifications/snack_bar.h"
#include "ui/painting/styles.h"
#include "ui/widgets/modal_overlay.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

namespace softdesk {

using sip::CallStateKind;
using test::EngineFixture;
using test::FarEnd;

namespace {

// A window holding a navigator with the shell page pushed, as the root view
// has it after sign-in; the shell opens on the dial tab.
struct Shell {
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    Navigator* navigator = new Navigator(window.get());
    CorePage* page;

    explicit Shell(EngineFixture& e, QSize size = QSize(320, 568))
        : Shell(e.bloc.get(), &e.telephony, size) {}
    Shell(VoIPBloc* voip, TelephonyDataStoreRepository* telephony, QSize size = QSize(320, 568))
        : page(new CorePage(CorePageContext{nullptr, voip, nullptr, telephony})) {
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(navigator);
        window->resize(size);
        DisplayMetrics::instance().setWindow(window.get());
        navigator->push("/core", page);
        window->show();
        window->activateWindow();
        (void)QTest::qWaitForWindowActive(window.get());
        QCoreApplication::processEvents();
    }
    DialerView* dialer() const { return qobject_cast<DialerView*>(page->fragment()->currentPage()); }
    QString top() const { return navigator->currentRouteName(); }
    QVariant topArgument() const { return navigator->history().back().arguments; }
    QString snack() const {
        SnackBar* s = SnackBarHost::of(window.get())->current();
        return s ? s->spec().message : QString();
    }
};

void click(QWidget* w) {
    QVERIFY(w && w->isVisible());
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

void press(DialerView* d, const QList<DialerKey>& keys) {
    for (DialerKey k : keys)
        click(d->pad()->button(k));
}

QStringList tonesOf(EngineFixture& e, const CallPtr& call) {
    sip::Call* agent = e.agentCall(call);
    if (!agent || !agent->mediaSession()) return {};
    return static_cast<sip::test::FakeMediaSession*>(agent->mediaSession())->dtmf;
}

using ::test::screenshotsDir;

void shoot(Shell& s, const QString& name) { ::test::shootWindow(s.window.get(), name); }

// Real media on loopback: a live tone goes out, what comes in is dropped.
media::WebRtcSessionOptions toneMedia(int hz) {
    media::WebRtcSessionOptions o;
    o.makeInput = [hz] {
        GstElement* src = media::makeElement("audiotestsrc");
        g_object_set(src, "is-live", TRUE, "freq", double(hz), "volume", 0.3, "samplesperbuffer", 480,
                     nullptr);
        return src;
    };
    o.makeOutput = [] { return media::makeElement("fakesink"); };
    o.localAddresses = {QStringLiteral("127.0.0.1")};
    return o;
}

Settings ringWhileTalking() {
    Settings s;
    s.voIPSettings.declineInbound = false;
    return s;
}

}  // namespace

class DialerViewTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QVERIFY2(QFile::exists(sip::test::certDir() + "/ca.crt"), "test certificates missing");
        QVERIFY2(_kamailio.start(), "Kamailio did not start");
        SnackBarHost::setTimeScale(0.05);
        NumberButton::setLongPressMs(40);
    }
    void init() {
        if (_kamailio.running()) return;
        qWarning("Kamailio had stopped; its log ends:\n%s", qPrintable(_kamailio.logTail()));
        _kamailio.stop();
        QVERIFY2(_kamailio.start(), "Kamailio did not start again");
    }

    void cleaner_data() {
        QTest::addColumn<QString>("oldText");
        QTest::addColumn<QString>("newText");
        QTest::addColumn<int>("newCursor");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("cursor");
        // clang-format off
        QTest::newRow("international with blanks, brackets, hyphens")
            << "" << "+1 (555) 010-99 88" << 18 << "+15550109988" << 12;
        QTest::newRow("international drops letters and hash") << "+4" << "+4a9#1.2" << 8 << "+4912" << 5;
        QTest::newRow("sip name kept") << "anna_le" << "anna_lee2" << 9 << "anna_lee2" << 9;
        QTest::newRow("sip name drops punctuation") << "" << "anna.lee-2#" << 11 << "annalee2" << 8;
        QTest::newRow("plus not first goes") << "abc" << "abc+1" << 5 << "abc1" << 4;
        QTest::newRow("non-Latin letters go") << "" << "Анна7" << 5 << "7" << 1;
        QTest::newRow("star keeps digits, star and plus") << "" << "*21*5+3#x" << 9 << "*21*5+3" << 7;
        QTest::newRow("star keeps ? and $") << "" << "*1?$-" << 5 << "*1?$" << 4;
        QTest::newRow("cursor keeps its place from the end") << "123" << "1(23" << 2 << "123" << 1;
        QTest::newRow("cursor at start after a dropped char") << "12" << "-12" << 1 << "12" << 0;
        QTest::newRow("empty accepted") << "12" << "" << 0 << "" << 0;
        QTest::newRow("unchanged text untouched") << "a-b" << "a-b" << 1 << "a-b" << 1;
        // clang-format on
    }
    void cleaner() {
        QFETCH(QString, oldText);
        QFETCH(QString, newText);
        QFETCH(int, newCursor);
        QFETCH(QString, text);
        QFETCH(int, cursor);
        const DialerTextValue got =
            NumTextField::clean({oldText, static_cast<int>(oldText.size())}, {newText, newCursor});
        QCOMPARE(got.text, text);
        QCOMPARE(got.cursor, cursor);
    }

    // The keyboard acts like the keys; other typing and pasting go through
    // the cleaner; Enter dials and opens the call screen.
    void keyboard() {
        EngineFixture e("101");
        FarEnd far("102");
        QVERIFY(e.waitRegistered() && far.waitRegistered());
        Shell s(e);
        DialerView* d = s.dialer();
        QVERIFY(d);
        NumTextField* field = d->field();
        QTRY_VERIFY(field->hasFocus());

        // "#" would not pass the cleaner: typed, it is the pad's key.
        QTest::keyClicks(field, "12#*+");
        QCOMPARE(field->text(), QString("12#*+"));
        QTest::keyClick(field, Qt::Key_Backspace);
        QCOMPARE(field->text(), QString("12#*"));
        QTRY_COMPARE(s.page->dialerBloc()->state().number, QString("12#*"));
        field->clear();
        QTest::keyClicks(field, "anna-lee");
        QCOMPARE(field->text(), QString("annalee"));
        field->clear();
        QApplication::clipboard()->setText("+1 (555) 010-99");
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(field->text(), QString("+155501099"));
        // Inside the text Backspace edits at the cursor.
        field->setCursorPosition(1);
        QTest::keyClick(field, Qt::Key_Backspace);
        QCOMPARE(field->text(), QString("155501099"));

        // Out of the field the page still takes the keys.
        field->clear();
        QTest::mouseClick(d, Qt::LeftButton, {}, QPoint(2, d->height() - 2));
        QTRY_VERIFY(!field->hasFocus());
        QTest::keyClicks(d, "10");
        QTest::keyClick(d, Qt::Key_2, Qt::KeypadModifier);
        QCOMPARE(field->text(), QString("102"));

        QTest::keyClick(d, Qt::Key_Enter, Qt::KeypadModifier);
        QTRY_COMPARE_WITH_TIMEOUT(far.count(CallStateKind::CallInitiation), 1, 8000);
        QCOMPARE(far.listener.lastCall()->remoteIdentity(), QString("101"));
        QCOMPARE(s.top(), QString("CallView"));
        QCOMPARE(s.topArgument().toString(), QString("102"));
        QCOMPARE(field->text(), QString());
        QCOMPARE(s.page->dialerBloc()->state().number, QString());
        QVERIFY(e.waitCalls(1));
        QCOMPARE(e.call(0)->number, QString("102"));
        e.bloc->add(EndAllCallsVoIPEvent{});
        QVERIFY(e.waitCalls(0));
    }

    // The call key: a text for an empty number; from five live calls an
    // alert and no INVITE; with four it dials.
    void callKeyTexts() {
        EngineFixture e("101", ringWhileTalking());
        FarEnd caller("102");
        FarEnd target("103");
        QVERIFY(e.waitRegistered() && caller.waitRegistered() && target.waitRegistered());
        Shell s(e);
        DialerView* d = s.dialer();
        QVERIFY(d);

        click(d->pad()->button(DialerKey::call));
        QCOMPARE(s.snack(), QString("Please fill phone number"));
        QCOMPARE(s.top(), QString("/core"));
        QCOMPARE(e.s().calls->size(), 0);

        for (int i = 0; i < 5; ++i)
            caller.dial("101");
        QVERIFY(e.waitCalls(5));
        d->field()->setText("103");
        click(d->pad()->button(DialerKey::call));
        QCOMPARE(s.snack(), QString("You have reached maximum active calls"));
        QCOMPARE(d->field()->text(), QString("103"));  // kept for a later try
        QCOMPARE(s.top(), QString("/core"));
        QCOMPARE(e.s().calls->size(), 5);

        // One call fewer: the same key dials. Had the refused press sent an
        // INVITE, it would have reached the target before this one.
        caller.listener.lastCall()->hangup();
        QVERIFY(e.waitCalls(4));
        click(d->pad()->button(DialerKey::call));
        QTRY_COMPARE_WITH_TIMEOUT(target.count(CallStateKind::CallInitiation), 1, 8000);
        QVERIFY(e.waitCalls(5));
        QCOMPARE(s.top(), QString("CallView"));
        QCOMPARE(target.count(CallStateKind::CallInitiation), 1);
        e.bloc->add(EndAllCallsVoIPEvent{});
        QVERIFY(e.waitCalls(0));
    }

    void smsKey_data() {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("alert");
        QTest::newRow("empty") << ""
                               << "Enter recipient's number";
        QTest::newRow("no plus") << "380501234567"
                                 << "Enter full recipient's number";
        QTest::newRow("plus zero") << "+0501234567"
                                   << "Enter full recipient's number";
        QTest::newRow("full") << "+380501234567"
                              << "";
    }
    void smsKey() {
        QFETCH(QString, number);
        QFETCH(QString, alert);
        EngineFixture e("101");
        Shell s(e);
        DialerView* d = s.dialer();
        d->field()->setText(number);
        click(d->pad()->button(DialerKey::sms));
        QCOMPARE(s.snack(), alert);
        if (alert.isEmpty()) {
            QCOMPARE(s.top(), QString("SMSMessengerDialogChatView"));
            QCOMPARE(s.topArgument().toString(), number);
            // The number went to the chat: the next call is not dialled after it.
            QCOMPARE(d->field()->text(), QString());
            QTRY_COMPARE(s.page->dialerBloc()->state().number, QString());
        } else {
            QCOMPARE(s.top(), QString("/core"));
            QCOMPARE(d->field()->text(), number);  // kept to be mended
        }
    }

    // Long press: "+" on zero without a tone, the key itself on the others,
    // one character off on delete.
    void longPress() {
        EngineFixture e("101");
        Shell s(e);
        DialerView* d = s.dialer();
        const auto hold = [&](DialerKey key, const QString& expected) {
            NumberButton* b = d->pad()->button(key);
            QTest::mousePress(b, Qt::LeftButton, {}, b->rect().center());
            QTRY_COMPARE(d->field()->text(), expected);
            QTest::mouseRelease(b, Qt::LeftButton, {}, b->rect().center());
            QCOMPARE(d->field()->text(), expected);  // the release adds nothing
        };
        hold(DialerKey::zero, "+");
        hold(DialerKey::seven, "+7");
        hold(DialerKey::hash, "+7#");
        hold(DialerKey::delete_, "+7");
        press(d, {DialerKey::zero});
        QCOMPARE(d->field()->text(), QString("+70"));
    }

    // Tones go only from the talking call's own pad: the tab's pad and a
    // pad for dialling send none; the call's pad sends each key to its call
    // while that call talks (not while it rings or is held), and its digits
    // never join the shared number that the next call is dialled from.
    void dtmfOnlyFromTheCallsPad() {
        EngineFixture e("101");
        FarEnd far("102");
        QVERIFY(e.waitRegistered() && far.waitRegistered());
        Shell s(e);
        DialerView* d = s.dialer();
        const auto openSheet = [&](const QString& toneCallId) -> DialerView* {
            dialerModal(s.window.get(), s.page->callBars(), toneCallId);
            const QList<ModalOverlay*> overlays = ModalOverlay::openOverlays(s.window.get());
            if (overlays.size() != 1 || overlays[0]->placement() != ModalOverlay::Placement::sheet)
                return nullptr;
            return overlays[0]->content()->findChild<DialerView*>();
        };
        const auto closeSheet = [&](DialerView* sheetPad) {
            click(sheetPad->closeButton());
            QTRY_VERIFY(ModalOverlay::openOverlays(s.window.get()).isEmpty());
        };

        far.dial("101");
        QVERIFY(e.waitCalls(1));
        const CallPtr call = e.call(0);
        DialerView* tonePad = openSheet(call->id);
        QVERIFY(tonePad && tonePad->isModal() && tonePad != d);
        QCOMPARE(tonePad->toneCallId(), call->id);
        press(tonePad, {DialerKey::one});  // ringing: nothing to play into
        e.bloc->add(AcceptCallControlVoIPEvent{call->id, true});
        QTRY_COMPARE_WITH_TIMEOUT(far.count(CallStateKind::Confirmed), 1, 8000);
        QTRY_COMPARE(call->extendedStatus, ExtendedCallStatuses::progress);

        press(d, {DialerKey::five});  // the tab dials; it sends no tone
        press(tonePad, {DialerKey::two, DialerKey::asterisk});
        NumberButton* zero = tonePad->pad()->button(DialerKey::zero);
        QTest::mousePress(zero, Qt::LeftButton, {}, zero->rect().center());
        QTRY_COMPARE(tonePad->field()->text(), QString("12*+"));
        QTest::mouseRelease(zero, Qt::LeftButton, {}, zero->rect().center());
        QTest::keyClick(tonePad->field(), Qt::Key_NumberSign);
        QTRY_COMPARE(tonesOf(e, call), (QStringList{"2", "*", "#"}));  // no "1", "5", "+" nor "0"
        QCOMPARE(tonePad->field()->text(), QString("12*+#"));
        // The whole pad fits in the sheet.
        NumberButton* lastKey = tonePad->pad()->button(DialerKey::delete_);
        QTRY_VERIFY(lastKey->isVisible());
        QVERIFY(
            s.window->rect().contains(QRect(lastKey->mapTo(s.window.get(), QPoint(0, 0)), lastKey->size())));
        const int before = s.navigator->history().size();
        closeSheet(tonePad);
        QCOMPARE(s.navigator->history().size(), before);
        QTRY_COMPARE(s.page->dialerBloc()->state().number, QString("5"));
        QCOMPARE(d->field()->text(), QString("5"));

        // Held, the call hears nothing of its pad; a pad for dialling
        // starts from the shared number and sends nothing either.
        e.bloc->add(HoldCallControlVoipEvent{call->id});
        QTRY_VERIFY_WITH_TIMEOUT(call->isHold(), 8000);
        tonePad = openSheet(call->id);
        QVERIFY(tonePad);
        QCOMPARE(tonePad->field()->text(), QString());
        press(tonePad, {DialerKey::nine});
        closeSheet(tonePad);
        DialerView* dialPad = openSheet({});
        QVERIFY(dialPad && dialPad->toneCallId().isEmpty());
        QCOMPARE(dialPad->field()->text(), QString("5"));
        press(dialPad, {DialerKey::three});
        QTRY_COMPARE(s.page->dialerBloc()->state().number, QString("53"));
        closeSheet(dialPad);
        e.bloc->add(UnholdCallControlVoipEvent{call->id});
        QTRY_COMPARE_WITH_TIMEOUT(call->callState, CallSessionStates::unhold, 8000);
        tonePad = openSheet(call->id);
        QVERIFY(tonePad);
        press(tonePad, {DialerKey::eight});
        QTRY_COMPARE(tonesOf(e, call), (QStringList{"2", "*", "#", "8"}));  // no "9", no "3"
        closeSheet(tonePad);

        e.bloc->add(EndAllCallsVoIPEvent{});
        QTRY_COMPARE_WITH_TIMEOUT(far.count(CallStateKind::Ended), 1, 8000);
        QVERIFY(e.waitCalls(0));
    }

    // Over real media the far end hears the tone of each key of the call's
    // pad pressed while talking, in order, and nothing of a key pressed while the call rang
    // nor of the "+" of a long-pressed zero.
    void dtmfHeardAtFarEnd() {
        media::ensureGstInitialized();
        media::WebRtcSessionFactory::warmUp();
        test::Softphone engine(std::make_unique<media::WebRtcSessionFactory>(toneMedia(440)));
        engine.users.setUser(test::demoUser("101"));
        engine.settings.setSettings(Settings{});
        engine.start();
        media::WebRtcSessionFactory farMedia(toneMedia(880));
        sip::test::RecordingListener farListener;
        sip::UserAgent far(farMedia);
        sip::UaSettings account = test::demoAccount("102", "dialer far end");
        account.registerContactParams = {};
        far.setListener(&farListener);
        QVERIFY(far.start(account));
        QVERIFY(engine.waitRegistered());
        QTRY_VERIFY_WITH_TIMEOUT(far.isRegistered(), 8000);
        Shell s(engine.bloc.get(), &engine.telephony);

        sip::Call* farCall = far.call("101", far.callOptions());
        QVERIFY(farCall);
        QVERIFY(engine.waitCalls(1));
        const CallPtr call = engine.call(0);
        dialerModal(s.window.get(), s.page->callBars(), call->id);
        DialerView* d =
            ModalOverlay::openOverlays(s.window.get()).value(0)->content()->findChild<DialerView*>();
        QVERIFY(d);
        QTRY_COMPARE_WITH_TIMEOUT(call->extendedStatus, ExtendedCallStatuses::connecting, 8000);
        QTRY_VERIFY(farCall->mediaSession());
        auto* farSession = qobject_cast<media::WebRtcSession*>(farCall->mediaSession());
        QVERIFY(farSession);
        QSignalSpy heard(farSession, &media::WebRtcSession::dtmfReceived);
        QSignalSpy audio(farSession, &media::WebRtcSession::firstAudioDecoded);
        press(d, {DialerKey::one});  // ringing: nothing to play into

        engine.bloc->add(AcceptCallControlVoIPEvent{call->id, true});
        QTRY_COMPARE_WITH_TIMEOUT(farListener.count(CallStateKind::Confirmed), 1, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(call->extendedStatus, ExtendedCallStatuses::progress, 8000);
        auto* ours = qobject_cast<media::WebRtcSession*>(engine.agentCall(call)->mediaSession());
        QVERIFY(ours);
        QTRY_VERIFY_WITH_TIMEOUT(ours->isConnected() && farSession->isConnected(), 10000);
        QVERIFY(ours->isDtmfNegotiated());
        // Our audio plays at the far end: its receiving side is up.
        QTRY_VERIFY_WITH_TIMEOUT(audio.count() > 0, 10000);

        press(d, {DialerKey::two, DialerKey::asterisk});
        NumberButton* zero = d->pad()->button(DialerKey::zero);
        QTest::mousePress(zero, Qt::LeftButton, {}, zero->rect().center());
        QTRY_COMPARE(d->field()->text(), QString("12*+"));
        QTest::mouseRelease(zero, Qt::LeftButton, {}, zero->rect().center());
        QTest::keyClick(d->field(), Qt::Key_NumberSign);
        press(d, {DialerKey::nine});
        QCOMPARE(d->field()->text(), QString("12*+#9"));
        // The tones go out one after the other; the last one closes the list.
        QTRY_COMPARE_WITH_TIMEOUT(heard.count(), 4, 10000);
        QStringList tones;
        for (const QList<QVariant>& args : heard)
            tones << args.at(0).toChar();
        QCOMPARE(tones, (QStringList{"2", "*", "#", "9"}));

        engine.bloc->add(EndAllCallsVoIPEvent{});
        QTRY_COMPARE_WITH_TIMEOUT(farListener.count(CallStateKind::Ended), 1, 8000);
        QVERIFY(engine.waitCalls(0));
        far.stop();
    }

    // A call from the sheet dials a new call and pushes no call screen; the
    // number typed there is the tab's when the tab comes back.
    void sheetCall() {
        EngineFixture e("101");
        FarEnd far("102");
        QVERIFY(e.waitRegistered() && far.waitRegistered());
        Shell s(e);
        dialerModal(s.window.get(), s.page->callBars());
        const QPointer<DialerView> sheetPad =
            ModalOverlay::openOverlays(s.window.get()).value(0)->content()->findChild<DialerView*>();
        QVERIFY(sheetPad);
        press(sheetPad, {DialerKey::one, DialerKey::zero});
        QTRY_COMPARE(s.page->dialerBloc()->state().number, QString("10"));
        QTRY_COMPARE(s.dialer()->field()->text(), QString("10"));
        // A pad made anew (the tab shown again) starts from the kept number.
        DialerView again(s.page->callBars(), false);
        QCOMPARE(again.field()->text(), QString("10"));

        // The window grows: the keys grow and the sheet takes their height.
        NumberButton* callKey = sheetPad->pad()->button(DialerKey::call);
        const int small = callKey->width();
        s.window->resize(600, 800);
        QTRY_VERIFY(callKey->width() > small);
        QTRY_VERIFY(
            s.window->rect().contains(QRect(callKey->mapTo(s.window.get(), QPoint(0, 0)), callKey->size())));
        press(sheetPad, {DialerKey::two, DialerKey::call});
        QTRY_COMPARE_WITH_TIMEOUT(far.count(CallStateKind::CallInitiation), 1, 8000);
        QCOMPARE(s.top(), QString("/core"));
        // The sheet did its job: it closes, its number cleared.
        QTRY_VERIFY(ModalOverlay::openOverlays(s.window.get()).isEmpty());
        QTRY_VERIFY(!sheetPad);
        QCOMPARE(s.page->dialerBloc()->state().number, QString());
        e.bloc->add(EndAllCallsVoIPEvent{});
        QVERIFY(e.waitCalls(0));
    }

    void screenshots() {
        if (screenshotsDir().isEmpty()) QSKIP("SOFTDESK_SCREENSHOTS_DIR not set");
        EngineFixture e("101");
        Shell s(e);
        DialerView* d = s.dialer();
        shoot(s, "dialer_empty");
        d->field()->setText("+380501234567");
        shoot(s, "dialer_number");
        dialerModal(s.window.get(), s.page->callBars());
        shoot(s, "dialer_sheet");
    }

private:
    sip::test::KamailioRig _kamailio;
};

}  // namespace softdesk

SOFTDESK_TEST_MAIN(softdesk::DialerViewTest)
#include "dialer_view_test.moc"
