// The shipped window end to end: the root view over the application's own
// registry, driven only by clicks and keys on its widgets, signs in at the
// local service with the first demo account and talks through the project's
// Kamailio to a second softphone engine signed in with the second demo
// account. Real media both ways: a private PulseAudio daemon gives the
// window a tone as its microphone, and its speaker is listened to; the far
// end plays its own tone and has a probe as its speaker. Every press on the
// call screen is followed to what the far end receives. The one departure
// from the shipped registry: the namespace has only loopback, so the SIP
// agent's media engine is told to use 127.0.0.1 and no STUN servers.

#include "app/internet/app_internet_connection_checker.h"
#include "app/translations/app_translations.h"
#include "app/window/app_window_manager.h"
#include "base/app_debug.h"
#include "base/app_lifecycle.h"
#include "base/app_logs.h"
#include "base/app_version.h"
#include "bloc/call/call_view.h"
#include "bloc/call/transfer_call_modal.h"
#include "bloc/core/view/core_calling_call_bar.h"
#include "bloc/core/view/core_page.h"
#include "bloc/core/view/core_ringing_over_pages_bar.h"
#include "bloc/dialer/dialer_view.h"
#include "bloc/login/sip_account_card.h"
#include "bloc/settings/view/settings_view.h"
#include "bloc/voip/voip_bloc.h"
#include "data_providers/api_data_providers/client_ip_data_provider.h"
#include "media/gst_support.h"
#include "media/webrtc_session.h"
#include "media/webrtc_session_factory.h"
#include "root/core_scope.h"
#include "root/qvd_app.h"
#include "root/repository_providers.h"
#include "root/widget_app_window.h"
#include "services/storage/preferences_local_storage.h"
#include "support/audio_probe.h"
#include "support/await.h"
#include "support/e2e_softphone.h"
#include "support/kamailio_rig.h"
#include "support/local_service_process.h"
#include "support/log_capture.h"
#include "support/pulse_fixture.h"
#include "support/test_main.h"
#include "support/window_driving.h"
#include "ui/buttons/phone_buttons.h"
#include "ui/painting/styles.h"
#include "ui/widgets/modal_overlay.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace softdesk {

namespace {

constexpr int kOurTone = 440;  // the window's microphone
constexpr int kFarTone = 880;  // the far end's

bool near(int heard, int frequency) { return std::abs(heard - frequency) <= 20; }

// The far end's media engine: its tone as the microphone, one probe as the
// speaker of every call, and the sessions it made, to read their DTMF.
class FarMedia : public media::WebRtcSessionFactory {
public:
    explicit FarMedia(media::test::AudioProbe& heard) : WebRtcSessionFactory(options(heard)) {}
    std::unique_ptr<sip::MediaSession> createSession(const sip::MediaSessionConfig& config) override {
        auto session = WebRtcSessionFactory::createSession(config);
        sessions << QPointer<media::WebRtcSession>(static_cast<media::WebRtcSession*>(session.get()));
        return session;
    }
    QList<QPointer<media::WebRtcSession>> sessions;

private:
    static media::WebRtcSessionOptions options(media::test::AudioProbe& heard) {
        media::WebRtcSessionOptions o;
        o.makeInput = [] { return media::test::makeTone(kFarTone); };
        o.makeOutput = [&heard] { return heard.makeSink(); };
        o.localAddresses = {QStringLiteral("127.0.0.1")};
        return o;
    }
};

struct FarPhone : test::Softphone {
    FarPhone() : Softphone(std::make_unique<FarMedia>(heard)) {}
    FarMedia& media() const { return *static_cast<FarMedia*>(made); }
    // Declared before the engine's calls build their speakers on it.
    media::test::AudioProbe heard;
};

// A pipeline of the test's own on the private daemon.
class Pipeline {
public:
    Pipeline() = default;
    Pipeline(const Pipeline&) = delete;
    Pipeline& operator=(const Pipeline&) = delete;
    ~Pipeline() {
        if (!_pipeline) return;
        gst_element_set_state(_pipeline, GST_STATE_NULL);
        gst_object_unref(_pipeline);
    }
    // Links the elements in order and plays them.
    bool play(std::initializer_list<GstElement*> chain) {
        _pipeline = gst_pipeline_new(nullptr);
        GstElement* previous = nullptr;
        for (GstElement* e : chain) {
            if (!e) return false;
            gst_bin_add(GST_BIN(_pipeline), e);
            if (previous && !gst_element_link(previous, e)) return false;
            previous = e;
        }
        return gst_element_set_state(_pipeline, GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE;
    }

private:
    GstElement* _pipeline = nullptr;
};

GstElement* pulse(const char* factory, const char* device) {
    GstElement* e = gst_element_factory_make(factory, nullptr);
    if (e) g_object_set(e, "device", device, nullptr);
    return e;
}

GstElement* element(const char* factory) { return gst_element_factory_make(factory, nullptr); }

// Waits until the probe's strongest tone is `frequency` (0: silence).
bool hears(const media::test::AudioProbe& probe, int frequency, int ms = 10000) {
    return QTest::qWaitFor(
        [&] {
            const int heard = probe.dominant().first;
            return frequency == 0 ? heard == 0 : near(heard, frequency);
        },
        ms);
}

using test::click;
using test::received;
using test::visible;

// The SIP messages our agents sent, by the start of their first line.
QStringList sent(const test::LogCapture& logs, const QString& start) {
    QStringList out;
    const QString head = QStringLiteral("SIPUA: UserAgent: send\n") + start;
    for (const QString& m : logs.messages()) {
        if (m.startsWith(head)) out << m;
    }
    return out;
}

QStringList talkingRow(bool muted, bool held) {
    return {"Send SMS", "Transfer call", "Hangup call", muted ? "Unmute" : "Mute", held ? "Play" : "Pause"};
}

}  // namespace

class E2eWindowCallTest : public QObject {
    Q_OBJECT
    media::test::PulseFixture _pulse;
    LocalServiceProcess _service;
    sip::test::KamailioRig _kamailio;
    // Our tone plays into a sink whose monitor is the default source: the
    // window's microphone. The window plays into the daemon's speaker,
    // whose monitor the speaker probe listens to.
    media::test::AudioProbe _speaker;
    Pipeline _microphone;
    Pipeline _speakerTap;
    std::unique_ptr<FarPhone> _far;
    // The application as start-up builds it: one store, the registry over
    // it, the root view as the main window (see above for the agent).
    QTemporaryDir _dir;
    std::unique_ptr<PreferencesLocalStorage> _storage;
    std::unique_ptr<UserDataProvider> _users;
    std::unique_ptr<SettingsDataProvider> _settings;
    std::unique_ptr<RepositoryProviders> _registry;
    std::unique_ptr<QvdApp> _app;
    std::unique_ptr<test::LogCapture> _logs;

    QString top() const { return _app->navigator()->currentRouteName(); }
    CallView* callView() const { return qobject_cast<CallView*>(_app->navigator()->currentPage()); }
    VoIPBloc* voip() const { return _app->coreScope() ? _app->coreScope()->voipBloc() : nullptr; }

    // Types the first demo login on the login page and picks its account
    // 101; the shell opens on the dial pad and the account registers. Once:
    // later calls find the session open.
    void signIn() {
        if (voip()) return;
        QTRY_COMPARE_WITH_TIMEOUT(top(), QString("/login"), 10000);
        QWidget* login = _app->navigator()->currentPage();
        QCOMPARE(login->objectName(), QString("LoginView"));
        QWidget* username = login->findChild<QWidget*>("LoginField");
        QWidget* password = login->findChild<QWidget*>("PasswordField");
        QVERIFY(username && password);
        for (auto [field, text] :
             {std::pair{username, QString("demouser")}, std::pair{password, QString("Softdesk-demo-1")}}) {
            auto* edit = field->findChild<QLineEdit*>("OutlinedFieldText");
            QVERIFY(edit);
            click(edit);
            QTest::keyClicks(edit, text);
        }
        click(login->findChild<QWidget*>("LoginButton"));
        // Three SIP accounts: the choice is asked.
        SipAccountCard* card = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            (card = visible<SipAccountCard>(login, [](SipAccountCard* c) { return c->sipName() == "101"; })),
            10000);
        click(card);
        QTRY_COMPARE_WITH_TIMEOUT(top(), QString("/core"), 10000);
        QVERIFY(qobject_cast<CorePage*>(_app->navigator()->currentPage()));
        QTRY_VERIFY(dialPad());
        QTRY_COMPARE_WITH_TIMEOUT(voip()->state().kamailioRegistrationStatus,
                                  KamailioRegistrationStatus::registered, 15000);
    }
    DialerView* dialPad() const {
        return visible<DialerView>(_app.get(), [](DialerView* d) { return !d->isModal(); });
    }

    // Clicks an action of the call screen once its rebuilt row shows it
    // and it is no longer pending.
    void clickAction(const QString& label) {
        CallView* view = callView();
        QVERIFY(view);
        QTRY_VERIFY_WITH_TIMEOUT(view->actionButton(label) && view->actionButton(label)->isVisible() &&
                                     view->actionButton(label)->isEnabled(),
                                 8000);
        click(view->actionButton(label));
    }

    // The far end's one call (null when it has none).
    CallPtr farCall() const { return _far->s().calls->isEmpty() ? nullptr : _far->call(0); }

private slots:
    void initTestCase() {
        test::await(appVersion().ensureInitialized());
        test::await(appTranslations().ensureInitialized());
        appTranslations().setLanguage("en");
        QVERIFY2(QFile::exists(sip::test::certDir() + "/ca.crt"), "test certificates missing");
        QVERIFY(_pulse.start());
        _pulse.pactl({"load-module", "module-null-sink", "sink_name=softdesk_feed"});
        _pulse.pactl({"set-default-source", "softdesk_feed.monitor"});
        _pulse.pactl({"set-default-sink", "softdesk_speaker"});
        QVERIFY(_pulse.pactl({"get-default-source"}).contains("softdesk_feed.monitor"));
        // The demo ports of the env file; this test has its own network namespace.
        QVERIFY2(_service.start({18080, 18081, 18053}), qPrintable(_service.errorString()));
        QVERIFY2(_kamailio.start(), "Kamailio did not start");
        media::ensureGstInitialized();
        media::WebRtcSessionFactory::warmUp();
        // The agents log every message they send and receive: the wire
        // checks read them.
        appDebug().apply({{"SIP_LOGS", "true"}});
        AppLogs::instance().initializeWriter(false, {});
        _logs = std::make_unique<test::LogCapture>();
        QVERIFY(_microphone.play({media::test::makeTone(kOurTone), pulse("pulsesink", "softdesk_feed")}));
        QVERIFY(_speakerTap.play({pulse("pulsesrc", "softdesk_speaker.monitor"), element("audioconvert"),
                                  element("audioresample"), _speaker.makeSink()}));

        _far = std::make_unique<FarPhone>();
        _far->signIn("testuser", "Softdesk-test-1", 1003, "104");
        _far->start();
        QVERIFY(_far->waitRegistered());

        // Start-up's steps before the root view, as the process makes them.
        test::await(appLifecycle().ensureInitialized());
        appInternetChecker().setClientIpLookup(
            [provider = std::make_shared<ClientIpDataProvider>()] { return provider->getClientIp(); });
        test::await(appInternetChecker().ensureInitialized());
        test::await(appWindowManager().ensureInitialized());
        _storage = std::make_unique<PreferencesLocalStorage>(_dir.filePath("preferences.json"));
        test::await(_storage->init());
        _registry = getRepositoryProviders(_storage.get());
        // The namespace has only loopback, which ICE leaves out unless it is
        // named, and none of the build's STUN servers: the same agent and
        // media engine, kept to 127.0.0.1 without STUN.
        _users = std::make_unique<UserDataProvider>(_storage.get());
        _settings = std::make_unique<SettingsDataProvider>(_storage.get());
        _registry->add<SIPUARepository>("SIPUARepository", [this] {
            media::WebRtcSessionOptions options;
            options.localAddresses = {QStringLiteral("127.0.0.1")};
            return std::make_unique<SIPUARepository>(_settings.get(), _users.get(),
                                                     std::make_unique<media::WebRtcSessionFactory>(options),
                                                     [](sip::UaSettings& s) { s.iceServers = {}; });
        });
        _app = std::make_unique<QvdApp>(_registry.get());
        DisplayMetrics::instance().setWindow(_app.get());
        appWindowManager().attachWindow(new WidgetAppWindow(_app.get()));
        _app->resize(600, 800);
        QVERIFY(QTest::qWaitForWindowExposed(_app.get()));
        // Nothing stands over the login page (the connection is known good).
        QTRY_COMPARE_WITH_TIMEOUT(top(), QString("/login"), 10000);
        QVERIFY(ModalOverlay::openOverlays(_app.get()).isEmpty());
    }
    void cleanup() {
        if (QTest::currentTestFailed()) {
            const QStringList all = _logs->messages();
            for (const QString& line : all.mid(std::max<qsizetype>(0, all.size() - 80)))
                qInfo("%s", qPrintable(line.left(600)));
        }
    }
    void cleanupTestCase() {
        appWindowManager().attachWindow(nullptr);
        _app.reset();
        _registry.reset();
        _settings.reset();
        _users.reset();
        _storage.reset();
        _far.reset();
        _logs.reset();
    }

    // Dial the far end from the pad, talk, hold and resume, mute, send
    // tones, hand the call over blindly, hang up.
    void outgoingCall() {
        signIn();
        if (QTest::currentTestFailed()) return;
        DialerView* pad = dialPad();
        QVERIFY(pad);
        // Typed on the keyboard, then one key clicked.
        click(pad->field());
        QTest::keyClicks(pad->field(), "10");
        click(pad->pad()->button(DialerKey::four));
        QCOMPARE(pad->field()->text(), QString("104"));
        click(pad->pad()->button(DialerKey::call));

        // The call screen shows the call being set up, with only the hang-up.
        QTRY_COMPARE_WITH_TIMEOUT(top(), QString("CallView"), 5000);
        CallView* view = callView();
        QVERIFY(view);
        QTRY_COMPARE(view->actionTexts(), QStringList{"Hangup call"});
        QCOMPARE(view->nameText(), QString("104"));
        QVERIFY(_far->waitCalls(1));
        const CallPtr in = farCall();
        QCOMPARE(in->number, QString("101"));
        QTRY_COMPARE_WITH_TIMEOUT(in->extendedStatus, ExtendedCallStatuses::connecting, 8000);
        QTRY_COMPARE(view->statusText(), QString("Ringing"));
        QCOMPARE(view->actionTexts(), QStringList{"Hangup call"});

        // The far end answers: talking, audio both ways.
        _far->bloc->add(AcceptCallControlVoIPEvent{in->id, true});
        QTRY_COMPARE_WITH_TIMEOUT(view->actionTexts(), talkingRow(false, false), 10000);
        QCOMPARE(view->statusText(), QString("Talking"));
        QVERIFY2(hears(_far->heard, kOurTone), "the far end does not hear the window");
        QVERIFY2(hears(_speaker, kFarTone), "the window does not play the far end");

        // Pause: a re-INVITE that only sends; nothing comes from the far end.
        const QString toFar = "INVITE sip:104@";
        const qsizetype invites = received(*_logs, toFar).size();
        clickAction("Pause");
        QTRY_VERIFY_WITH_TIMEOUT(received(*_logs, toFar).size() == invites + 1, 8000);
        QVERIFY(received(*_logs, toFar).last().contains("a=sendonly"));
        QTRY_COMPARE_WITH_TIMEOUT(view->actionTexts(), talkingRow(false, true), 8000);
        QVERIFY2(hears(_speaker, 0), "held, the window still plays the far end");
        // Play: sendrecv again, audio back both ways.
        clickAction("Play");
        QTRY_VERIFY_WITH_TIMEOUT(received(*_logs, toFar).size() == invites + 2, 8000);
        QVERIFY(received(*_logs, toFar).last().contains("a=sendrecv"));
        QTRY_COMPARE_WITH_TIMEOUT(view->actionTexts(), talkingRow(false, false), 8000);
        QVERIFY(hears(_far->heard, kOurTone));
        QVERIFY(hears(_speaker, kFarTone));

        // Mute: the far end stops hearing us, without a re-INVITE; we
        // still hear it. Unmute brings our tone back.
        clickAction("Mute");
        QTRY_COMPARE(view->actionTexts(), talkingRow(true, false));
        QVERIFY2(hears(_far->heard, 0), "muted, the far end still hears the window");
        QVERIFY(hears(_speaker, kFarTone));
        clickAction("Unmute");
        QTRY_COMPARE(view->actionTexts(), talkingRow(false, false));
        QVERIFY(hears(_far->heard, kOurTone));
        QCOMPARE(received(*_logs, toFar).size(), invites + 2);

        // "1#" from the dial pad sheet reaches the far end's media.
        QCOMPARE(_far->media().sessions.size(), 1);
        QPointer<media::WebRtcSession> farSession = _far->media().sessions.first();
        QVERIFY(farSession);
        QSignalSpy tones(farSession.data(), &media::WebRtcSession::dtmfReceived);
        QCOMPARE(ModalOverlay::openOverlays(_app.get()).size(), 0);
        click(view->dialpadButton());
        DialerView* sheetPad = nullptr;
        QTRY_VERIFY((sheetPad = visible<DialerView>(_app.get(), [](DialerView* d) { return d->isModal(); })));
        click(sheetPad->pad()->button(DialerKey::one));
        click(sheetPad->pad()->button(DialerKey::hash));
        QTRY_COMPARE_WITH_TIMEOUT(tones.count(), 2, 8000);
        QCOMPARE(tones.at(0).at(0).value<QChar>(), QChar('1'));
        QCOMPARE(tones.at(1).at(0).value<QChar>(), QChar('#'));
        QCOMPARE(ModalOverlay::openOverlays(_app.get()).size(), 1);
        click(sheetPad->closeButton());
        QTRY_VERIFY(ModalOverlay::openOverlays(_app.get()).isEmpty());

        // Blind transfer from the sheet: the far end gets REFER to 103.
        // Its agent takes no transfers from peers, so the call goes on.
        clickAction("Transfer call");
        TransferCallSheet* transfer = nullptr;
        QTRY_VERIFY((transfer = visible<TransferCallSheet>(_app.get())));
        click(transfer->numberField());
        QTest::keyClicks(transfer->numberField(), "103");
        click(transfer->transferButton());
        QTRY_VERIFY(ModalOverlay::openOverlays(_app.get()).isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(received(*_logs, "REFER sip:104@").size(), 1, 8000);
        QVERIFY2(received(*_logs, "REFER sip:104@").first().contains("Refer-To: <sip:103@127.0.0.1:5071>"),
                 qPrintable(received(*_logs, "REFER sip:104@").first()));
        QTRY_COMPARE_WITH_TIMEOUT(received(*_logs, "SIP/2.0 603").size(), 1, 8000);
        QCOMPARE(_far->s().calls->size(), 1);
        QVERIFY(hears(_speaker, kFarTone));

        // Hang up: the far end's call ends; the screen stays until the
        // engine's delay after the last call has passed.
        QElapsedTimer sinceHangUp;
        sinceHangUp.start();
        clickAction("Hangup call");
        QVERIFY(_far->waitCalls(0));
        QCOMPARE(in->extendedStatus, ExtendedCallStatuses::ended);
        QTRY_VERIFY(voip()->state().calls->isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(top(), QString("/core"), 10000);
        // A coarse timer may fire up to 5 % early.
        QVERIFY2(sinceHangUp.elapsed() >= 2850, qPrintable(QString::number(sinceHangUp.elapsed())));
        QVERIFY(dialPad());
    }

    // The far end calls: the ringing bar shows it, its tap opens the call
    // screen, "Pick up call" answers, "Hangup call" ends it. After the
    // outgoing call this is the session's second call screen: it closes by
    // itself as the first did.
    void incomingCall() {
        signIn();
        if (QTest::currentTestFailed()) return;
        QTRY_VERIFY(!voip()->state().isCloseCallView);
        _far->bloc->add(CallTheNumberVoipEvent{"101", "", ExtendedCallTypes::outgoing});
        QVERIFY(_far->waitCalls(1));
        const CallPtr out = farCall();
        CoreCallingCallBarView* bar = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((bar = visible<CoreCallingCallBarView>(_app.get())), 10000);
        QTRY_COMPARE(bar->nameText(), QString("104"));
        QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(8, bar->height() / 2));
        QTRY_COMPARE_WITH_TIMEOUT(top(), QString("CallView"), 5000);
        CallView* view = callView();
        QTRY_COMPARE(view->actionTexts(), QStringList({"Pick up call", "Hangup call"}));
        QCOMPARE(view->nameText(), QString("104"));

        clickAction("Pick up call");
        QTRY_COMPARE_WITH_TIMEOUT(out->extendedStatus, ExtendedCallStatuses::progress, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(view->actionTexts(), talkingRow(false, false), 10000);
        QVERIFY(!visible<CoreCallingCallBarView>(_app.get()));
        QVERIFY2(hears(_far->heard, kOurTone), "the far end does not hear the window");
        QVERIFY2(hears(_speaker, kFarTone), "the window does not play the far end");

        clickAction("Hangup call");
        QVERIFY(_far->waitCalls(0));
        QTRY_COMPARE_WITH_TIMEOUT(top(), QString("/core"), 10000);
        QVERIFY(dialPad());
    }

    // A call that rings while the settings menu is on top: its bar shows
    // over the page, Shift+Tab reaches its answer button, and Enter answers
    // and opens the call screen over the page.
    void incomingCallOverAPage() {
        signIn();
        if (QTest::currentTestFailed()) return;
        QTRY_VERIFY(!voip()->state().isCloseCallView);
        auto* shell = qobject_cast<CorePage*>(_app->navigator()->history().front().page.data());
        QVERIFY(shell);
        SettingsView::route(dialPad(), shell->context());
        QTRY_COMPARE(top(), QString(SettingsView::kRouteName));
        _far->bloc->add(CallTheNumberVoipEvent{"101", "", ExtendedCallTypes::outgoing});
        QVERIFY(_far->waitCalls(1));
        CoreCallingCallBarView* bar = shell->ringingOverPages()->callingBar();
        QTRY_VERIFY_WITH_TIMEOUT(bar->isVisible() && bar->answerButton()->isVisible(), 10000);
        QCOMPARE(bar->nameText(), QString("104"));
        QApplication::setActiveWindow(_app->window());
        QWidget* answer = bar->answerButton();
        for (int i = 0; i < 60 && _app->window()->focusWidget() != answer; ++i) {
            QWidget* focused = _app->window()->focusWidget();
            QTest::keyClick(focused ? focused : _app->window(), Qt::Key_Backtab, Qt::ShiftModifier);
        }
        QCOMPARE(_app->window()->focusWidget(), answer);
        QTest::keyClick(answer, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(top(), QString("CallView"), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(farCall()->extendedStatus, ExtendedCallStatuses::progress, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(callView()->actionTexts(), talkingRow(false, false), 10000);
        QVERIFY(!shell->ringingOverPages()->isVisible());
        clickAction("Hangup call");
        QVERIFY(_far->waitCalls(0));
        // The call screen closes back to the page it was answered on.
        QTRY_COMPARE_WITH_TIMEOUT(top(), QString(SettingsView::kRouteName), 10000);
        _app->navigator()->pop();
        QCOMPARE(top(), QString("/core"));
    }

    // Tones typed in the call's "Dialer call" pad, then the call held and a
    // second call typed in the dial pad of "New call": the INVITE names only
    // the number typed for it, and the held call hears none of its digits.
    void secondCallFromCallScreen() {
        signIn();
        if (QTest::currentTestFailed()) return;
        QTRY_VERIFY(!voip()->state().isCloseCallView);
        DialerView* pad = dialPad();
        QVERIFY(pad);
        click(pad->field());
        QTest::keyClicks(pad->field(), "104");
        QTest::keyClick(pad->field(), Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(top(), QString("CallView"), 5000);
        CallView* view = callView();
        QVERIFY(_far->waitCalls(1));
        const CallPtr in = farCall();
        QTRY_COMPARE_WITH_TIMEOUT(in->extendedStatus, ExtendedCallStatuses::connecting, 8000);
        _far->bloc->add(AcceptCallControlVoIPEvent{in->id, true});
        QTRY_COMPARE_WITH_TIMEOUT(view->actionTexts(), talkingRow(false, false), 10000);
        QPointer<media::WebRtcSession> farSession = _far->media().sessions.last();
        QVERIFY(farSession);
        QSignalSpy tones(farSession.data(), &media::WebRtcSession::dtmfReceived);

        click(view->dialpadButton());
        DialerView* tonePad = nullptr;
        QTRY_VERIFY((tonePad = visible<DialerView>(_app.get(), [](DialerView* d) { return d->isModal(); })));
        QTest::keyClicks(tonePad->field(), "12345");
        QTRY_COMPARE_WITH_TIMEOUT(tones.count(), 5, 10000);
        click(tonePad->closeButton());
        QTRY_VERIFY(ModalOverlay::openOverlays(_app.get()).isEmpty());

        clickAction("Pause");
        QTRY_COMPARE_WITH_TIMEOUT(view->actionTexts(), talkingRow(false, true), 8000);
        QTRY_VERIFY_WITH_TIMEOUT(!view->isActionPending("Play"), 8000);
        click(view->newCallButton());
        QWidget* sheet = nullptr;
        QTRY_VERIFY((sheet = visible<QWidget>(_app.get(),
                                              [](QWidget* w) { return w->objectName() == "newCallSheet"; })));
        click(sheet->findChild<QWidget*>("callSheetDialpad"));
        DialerView* newPad = nullptr;
        QTRY_VERIFY((newPad = visible<DialerView>(_app.get(), [](DialerView* d) {
                         return d->isModal() && d->toneCallId().isEmpty();
                     })));
        QCOMPARE(newPad->field()->text(), QString());
        QTest::keyClicks(newPad->field(), "102");
        const qsizetype invites = sent(*_logs, "INVITE ").size();
        QTest::keyClick(newPad->field(), Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(sent(*_logs, "INVITE ").size() > invites, 8000);
        const QString invite = sent(*_logs, "INVITE ").at(invites);
        QVERIFY2(invite.startsWith("SIPUA: UserAgent: send\nINVITE sip:102@"), qPrintable(invite.left(200)));
        QCOMPARE(tones.count(), 5);

        for (ModalOverlay* overlay : ModalOverlay::openOverlays(_app.get()))
            overlay->close();
        voip()->add(EndAllCallsVoIPEvent{});
        QVERIFY(_far->waitCalls(0));
        QTRY_VERIFY_WITH_TIMEOUT(voip()->state().calls->isEmpty(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(top(), QString("/core"), 10000);
    }
};

}  // namespace softdesk

SOFTDESK_TEST_MAIN(softdesk::E2eWindowCallTest)
#include "e2e_window_call_test.moc"
