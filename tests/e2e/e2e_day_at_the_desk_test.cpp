// A working day at the desk, end to end: the shipped window over the
// application's own registry and store, driven by clicks and keys where a
// user would click, against the local service, the project's Kamailio, two
// softphone engines and, for a transfer, two answering peers. The namespace
// has a second interface (a link with an address), as a user's machine
// does, so the window's agent runs with the shipped media settings. Faults come along the way:
// refused socket handshakes, a 500 on a send, a request that never gets its
// answer, Kamailio and the local service restarted, the link gone for a
// while, the process killed while it writes its settings. The steps run in
// order and share one session; each says what a user relies on.
//
// Run as `e2e_day_at_the_desk --resize-the-desk STORE`, the executable is
// the desk the day kills while it writes its settings (see the bottom).

#include "app/internet/app_internet_connection_checker.h"
#include "app/translations/app_translations.h"
#include "app/window/app_window_manager.h"
#include "base/app_config.h"
#include "base/app_debug.h"
#include "base/app_lifecycle.h"
#include "base/app_logs.h"
#include "base/app_version.h"
#include "bloc/authentication/authentication_bloc.h"
#include "bloc/authentication/authentication_event.h"
#include "bloc/call/call_view.h"
#include "bloc/call/transfer_call_modal.h"
#include "bloc/core/core_bloc.h"
#include "bloc/core/view/core_calling_call_bar.h"
#include "bloc/core/view/core_page.h"
#include "bloc/dialer/dialer_view.h"
#include "bloc/login/sip_account_card.h"
#include "bloc/messenger/chat_view.h"
#include "bloc/sms_messenger_dialog_chat/sms_messenger_dialog_chat_bloc.h"
#include "bloc/sms_messenger_dialog_chat/sms_messenger_dialog_chat_view.h"
#include "bloc/voip/voip_bloc.h"
#include "data_providers/api_data_providers/client_ip_data_provider.h"
#include "media/gst_support.h"
#include "media/webrtc_session.h"
#include "media/webrtc_session_factory.h"
#include "repositories/contact_book_repository.h"
#include "repositories/messenger_api_repository.h"
#include "repositories/settings_repository.h"
#include "repositories/sipua_repository.h"
#include "root/core_scope.h"
#include "root/qvd_app.h"
#include "root/repository_providers.h"
#include "root/widget_app_window.h"
#include "services/storage/preferences_local_storage.h"
#include "support/await.h"
#include "support/demo_accounts.h"
#include "support/e2e_softphone.h"
#include "support/kamailio_rig.h"
#include "support/local_service_process.h"
#include "support/log_capture.h"
#include "support/process_status.h"
#include "support/pulse_fixture.h"
#include "support/sanitized_run.h"
#include "support/window_driving.h"
#include "ui/buttons/custom_button.h"
#include "ui/widgets/modal_overlay.h"
#include "ui/widgets/standard_pages.h"

#include "answering_peer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <malloc.h>

#include <csignal>
#include <cstdio>
#include <set>

namespace softdesk {

namespace {

using Json = nlohmann::ordered_json;

// What "back" means for the sockets and the registration after a fault.
constexpr int kBackWithinMs = 5000;
// Generous waits for what a loaded machine (or a sanitizer build) may take.
const int kWait = sanitizedWait(15000);
// The link stays down as long as a user's short outage.
constexpr int kLinkDownMs = 10000;
// The window height the killed desk resizes to, to tell its writes.
constexpr int kDeskHeight = 711;
// How far the process may stay above its size before the calls.
// GStreamer's first use (its plugins and their tables) is about 10 MB of
// it; a sanitizer's shadow memory and quarantine grow with every call.
const qint64 kMemorySlackKb = (sanitizedRun().isEmpty() ? 24 : 64) * 1024;

using test::click;
using test::received;
using test::visible;

QStringList talkingRow(bool muted, bool held) {
    return {"Send SMS", "Transfer call", "Hangup call", muted ? "Unmute" : "Mute", held ? "Play" : "Pause"};
}

// The resident size of this process in kB, after giving freed memory back.
qint64 residentKb() {
    malloc_trim(0);
    return test::statusKiB("VmRSS");
}

bool run(const QString& program, const QStringList& arguments) {
    QProcess p;
    p.start(program, arguments);
    return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

bool inPrivateNamespace() { return qEnvironmentVariable("SOFTDESK_IN_NETNS") == QLatin1String("1"); }

// A header that carries one user's key and belongs to some services only:
// the paths (by prefix) of the providers that send it.
struct KeyedHeader {
    QByteArray name;
    QStringList paths;
};
const QList<KeyedHeader>& keyedHeaders() {
    static const QList<KeyedHeader> headers{
        // A provider's client keeps its headers for all its calls: the
        // history's calls list goes with its missed calls' key, the CRM
        // lookup with the site data's.
        {"apikey", {"/api/reports", "/api/analytics", "/api/platform", "/api/calls/calls/list"}},
        {"auth-key", {"/api/v3", "/api/calls/calls/list", "/api/power-dialer"}},
        {"authorization", {"/minicrm"}},
        {"x-project-id", {"/minicrm", "/api/power-dialer"}},
    };
    return headers;
}

QString textOf(const Json& j, const char* key) { return QString::fromStdString(j.value(key, std::string())); }

// The non-empty values of keyed headers on one recorded request.
QList<QPair<QByteArray, QString>> keyedValues(const Json& request) {
    QList<QPair<QByteArray, QString>> out;
    for (const Json& pair : request.value("headers", Json::array())) {
        const QByteArray name = QByteArray::fromStdString(pair.at(0).get<std::string>()).toLower();
        const QString value = QString::fromStdString(pair.at(1).get<std::string>());
        if (value.isEmpty()) continue;
        for (const KeyedHeader& h : keyedHeaders()) {
            if (h.name == name) out.append({name, value});
        }
    }
    return out;
}

// A far end's media on one address: a tone as its microphone, nothing as
// its speaker, and the sessions it made, to read the tones they receive.
class FarMedia : public media::WebRtcSessionFactory {
public:
    explicit FarMedia(const QString& address) : WebRtcSessionFactory(options(address)) {}
    std::unique_ptr<sip::MediaSession> createSession(const sip::MediaSessionConfig& config) override {
        auto session = WebRtcSessionFactory::createSession(config);
        sessions << QPointer<media::WebRtcSession>(static_cast<media::WebRtcSession*>(session.get()));
        return session;
    }
    QList<QPointer<media::WebRtcSession>> sessions;

private:
    static media::WebRtcSessionOptions options(const QString& address) {
        media::WebRtcSessionOptions o;
        o.makeInput = [] { return gst_element_factory_make("audiotestsrc", nullptr); };
        o.makeOutput = [] { return gst_element_factory_make("fakesink", nullptr); };
        o.localAddresses = {address};
        return o;
    }
};

}  // namespace

class E2eDayAtTheDeskTest : public QObject {
    Q_OBJECT
    media::test::PulseFixture _pulse;
    LocalServiceProcess _service;
    sip::test::KamailioRig _kamailio;
    std::unique_ptr<test::LogCapture> _logs;
    // The far ends: 104 (the test user's account) and 103 (the demo user's
    // second project).
    std::unique_ptr<test::Softphone> _b;
    std::unique_ptr<test::Softphone> _c;
    // The application's store folder, kept across its restarts.
    QTemporaryDir _home;
    std::unique_ptr<PreferencesLocalStorage> _storage;
    std::unique_ptr<RepositoryProviders> _registry;
    std::unique_ptr<QvdApp> _app;
    // The event sockets the signed-in session holds.
    std::size_t _sockets = 0;
    qint64 _memoryBefore = 0;
    // The service's recorded requests already read (it forgets them when
    // restarted), the first user's keys seen, and the faults found.
    long long _readSeq = -1;
    QSet<QString> _firstUserKeys;
    QStringList _wrongHeaders;
    Settings _changed;

    QString top() const { return _app ? _app->navigator()->currentRouteName() : QString(); }
    CallView* callView() const { return qobject_cast<CallView*>(_app->navigator()->currentPage()); }
    VoIPBloc* voip() const { return _app && _app->coreScope() ? _app->coreScope()->voipBloc() : nullptr; }
    bool registered() const {
        return voip() && voip()->state().kamailioRegistrationStatus == KamailioRegistrationStatus::registered;
    }
    DialerView* dialPad() const {
        return visible<DialerView>(_app.get(), [](DialerView* d) { return !d->isModal(); });
    }
    QString storeFile() const { return _home.filePath("preferences.json"); }

    // The application as start-up builds it over the store folder.
    void launch() {
        _storage = std::make_unique<PreferencesLocalStorage>(storeFile());
        test::await(_storage->init());
        _registry = getRepositoryProviders(_storage.get());
        _app = std::make_unique<QvdApp>(_registry.get());
        appWindowManager().attachWindow(new WidgetAppWindow(_app.get()));
        _app->resize(600, 800);
        QVERIFY(QTest::qWaitForWindowExposed(_app.get()));
    }
    // The end of the process as the application makes it: the session's
    // calls end, the account leaves, the store is flushed.
    void quit() {
        if (_app && _app->coreScope()) _app->coreScope()->shutdown(3000);
        appWindowManager().attachWindow(nullptr);
        _app.reset();
        _registry.reset();
        if (_storage) _storage->flush();
        _storage.reset();
    }

    void signIn(const QString& login, const QString& password, const QString& sip) {
        QTRY_COMPARE_WITH_TIMEOUT(top(), QString("/login"), kWait);
        QWidget* page = _app->navigator()->currentPage();
        for (auto [name, text] : {std::pair{"LoginField", login}, std::pair{"PasswordField", password}}) {
            QWidget* field = page->findChild<QWidget*>(name);
            QVERIFY(field);
            auto* edit = field->findChild<QLineEdit*>("OutlinedFieldText");
            QVERIFY(edit);
            click(edit);
            edit->clear();
            QTest::keyClicks(edit, text);
        }
        click(page->findChild<QWidget*>("LoginButton"));
        // A login with several SIP accounts asks which one.
        QTRY_VERIFY_WITH_TIMEOUT(
            top() == "/core" ||
                visible<SipAccountCard>(page, [&](SipAccountCard* c) { return c->sipName() == sip; }),
            kWait);
        if (top() != "/core")
            click(visible<SipAccountCard>(page, [&](SipAccountCard* c) { return c->sipName() == sip; }));
        QTRY_COMPARE_WITH_TIMEOUT(top(), QString("/core"), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(registered(), kWait);
        QTRY_VERIFY(dialPad());
    }

    // The far end's newest call has its media up (ICE and DTLS through).
    static bool mediaUp(const test::Softphone& far) {
        const auto& sessions = static_cast<FarMedia*>(far.made)->sessions;
        return QTest::qWaitFor(
            [&] { return !sessions.isEmpty() && sessions.last() && sessions.last()->isConnected(); }, kWait);
    }

    void clickAction(const QString& label) {
        CallView* view = callView();
        QVERIFY(view);
        // A toggle whose change is under way is shown but inert.
        QTRY_VERIFY_WITH_TIMEOUT(view->actionButton(label) && view->actionButton(label)->isVisible() &&
                                     view->actionButton(label)->isEnabled(),
                                 kWait);
        click(view->actionButton(label));
    }

    // No call of ours on screen or in the engine, and the far ends hold none.
    void nothingLeft() {
        QTRY_VERIFY_WITH_TIMEOUT(voip()->state().calls->isEmpty(), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(!visible<CoreCallingCallBarView>(_app.get()), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(top(), QString("/core"), kWait);
        QVERIFY(_b->waitCalls(0) && _c->waitCalls(0));
    }

    // The sockets and the registration are back within the rule's time of
    // the moment the fault ended.
    void backWithin(const char* after) {
        QElapsedTimer since;
        since.start();
        const bool sockets = _service.waitForSockets(_sockets, kBackWithinMs + 500);
        QVERIFY2(sockets, qPrintable(QString("%1: %2 event sockets of %3 after %4 ms")
                                         .arg(after)
                                         .arg(_service.sockets().size())
                                         .arg(_sockets)
                                         .arg(since.elapsed())));
        QVERIFY2(QTest::qWaitFor([&] { return registered(); }, int(kBackWithinMs - since.elapsed() + 500)),
                 qPrintable(QString("%1: not registered after %2 ms").arg(after).arg(since.elapsed())));
        QVERIFY2(since.elapsed() <= kBackWithinMs + 500, qPrintable(QString::number(since.elapsed())));
        for (test::Softphone* far : {_b.get(), _c.get()})
            QVERIFY(far->bloc->isClosed() || far->waitRegistered());
    }

    // Reads the requests since the last read: every keyed header only on
    // its own services; the first user's keys remembered, or, once the
    // second user is signed in, reported.
    void readRequests(bool secondUser) {
        for (const Json& r : _service.requests()) {
            const long long seq = r.value("seq", -1LL);
            if (seq <= _readSeq) continue;
            _readSeq = seq;
            const QString path = textOf(r, "path");
            const QString where = path + " " + textOf(r, "rpcMethod");
            for (const auto& [name, value] : keyedValues(r)) {
                const QString key = QString::fromLatin1(name) + ": " + value;
                if (!secondUser)
                    _firstUserKeys.insert(key);
                else if (_firstUserKeys.contains(key))
                    _wrongHeaders << where + " carries the first user's " + key;
                const QStringList& allowed =
                    std::find_if(keyedHeaders().begin(), keyedHeaders().end(), [&](const KeyedHeader& h) {
                        return h.name == name;
                    })->paths;
                if (std::none_of(allowed.begin(), allowed.end(),
                                 [&](const QString& p) { return path.startsWith(p); }))
                    _wrongHeaders << where + " carries " + QString::fromLatin1(name);
            }
        }
        _wrongHeaders.removeDuplicates();
    }

    // The store file holds the other user's changed settings.
    std::optional<Settings> storedSettings() const {
        PreferencesLocalStorage storage(storeFile());
        test::await(storage.init());
        return SettingsDataProvider(&storage).getSettings();
    }
    bool storedChange() const {
        const std::optional<Settings> stored = storedSettings();
        return stored && stored->voIPSettings.declineInbound == _changed.voIPSettings.declineInbound &&
               stored->powerDialerSettings.timeoutBetweenCalls ==
                   _changed.powerDialerSettings.timeoutBetweenCalls;
    }

    void startService() {
        // The demo ports of the env file; this test has its own namespace.
        // (Generous: a sanitizer build starts slowly.)
        QVERIFY2(_service.start({18080, 18081, 18053}, {"--quiet"}, 4 * kWait),
                 qPrintable(_service.errorString()));
    }

private slots:
    void initTestCase() {
        if (!inPrivateNamespace()) QSKIP("needs its own network namespace (root)");
        // The second interface of a user's machine; inside the namespace only.
        // (A veth pair with both ends here: not every kernel has dummy links.)
        QVERIFY(run("ip", {"link", "add", "d0", "type", "veth", "peer", "name", "d1"}));
        QVERIFY(run("ip", {"addr", "add", "10.99.0.1/24", "dev", "d0"}));
        QVERIFY(run("ip", {"link", "set", "d1", "up"}));
        QVERIFY(run("ip", {"link", "set", "d0", "up"}));
        qputenv("HOME", _home.path().toUtf8());
        qputenv("XDG_DATA_HOME", _home.filePath("data").toUtf8());
        qputenv("XDG_CONFIG_HOME", _home.filePath("config").toUtf8());

        test::await(appVersion().ensureInitialized());
        test::await(appTranslations().ensureInitialized());
        appTranslations().setLanguage("en");
        QVERIFY2(QFile::exists(sip::test::certDir() + "/ca.crt"), "test certificates missing");
        QVERIFY(_pulse.start());
        startService();
        if (QTest::currentTestFailed()) return;
        QVERIFY2(_kamailio.start(), "Kamailio did not start");
        media::ensureGstInitialized();
        media::WebRtcSessionFactory::warmUp();
        appDebug().apply({{"SIP_LOGS", "true"}});
        AppLogs::instance().initializeWriter(false, {});
        _logs = std::make_unique<test::LogCapture>();

        // One far end on the other interface's address (a peer on the
        // LAN), one on loopback (as the demo's answering peer).
        _b = std::make_unique<test::Softphone>(std::make_unique<FarMedia>("10.99.0.1"));
        _b->signIn("testuser", "Softdesk-test-1", 1003, "104");
        _b->start();
        _c = std::make_unique<test::Softphone>(std::make_unique<FarMedia>("127.0.0.1"));
        _c->signIn("demouser", "Softdesk-demo-1", 1002, "103");
        _c->start();
        QVERIFY(_b->waitRegistered() && _c->waitRegistered());

        test::await(appLifecycle().ensureInitialized());
        appInternetChecker().setClientIpLookup(
            [provider = std::make_shared<ClientIpDataProvider>()] { return provider->getClientIp(); });
        test::await(appInternetChecker().ensureInitialized());
        test::await(appWindowManager().ensureInitialized());
        launch();
    }
    void cleanup() {
        // A step that failed with calls up leaves the next one none.
        if (QTest::currentTestFailed()) {
            for (VoIPBloc* bloc : {voip(), _b ? _b->bloc.get() : nullptr, _c ? _c->bloc.get() : nullptr}) {
                if (bloc && !bloc->isClosed() && !bloc->state().calls->isEmpty()) {
                    bloc->add(EndAllCallsVoIPEvent{});
                    (void)QTest::qWaitFor([&] { return bloc->state().calls->isEmpty(); }, kWait);
                }
            }
        }
        // A step that failed on a page leaves the rest of the day the shell.
        while (_app && _app->navigator()->currentRouteName() != "/core" &&
               _app->navigator()->currentRouteName() != "/login" && _app->navigator()->currentPage())
            _app->navigator()->pop();
        if (QTest::currentTestFailed() && _logs) {
            const QStringList all = _logs->messages();
            for (const QString& line : all.mid(std::max<qsizetype>(0, all.size() - 60)))
                qInfo("%s", qPrintable(line.left(400)));
        }
    }
    void cleanupTestCase() {
        quit();
        _b.reset();
        _c.reset();
        _logs.reset();
        // Handlers of the ended controllers may still wait on their timers
        // (the shell's device check waits two seconds): let them run out, so
        // the leak check at exit reports only memory that is lost.
        if (sanitizedRun() == "leaks") QTest::qWait(int(CoreTimings{}.audioChangeDelay.count()) * 2);
    }

    // Morning: the first sign-in; the service then refuses the event
    // sockets' handshakes for a while, and they come back.
    void signInAndRefusedHandshakes() {
        signIn("demouser", "Softdesk-demo-1", "101");
        QTRY_VERIFY_WITH_TIMEOUT(!_service.sockets().empty(), kWait);
        // Both channels of the session: notifications and messenger.
        QTRY_COMPARE_WITH_TIMEOUT(_service.sockets().size(), std::size_t(2), kWait);
        _sockets = _service.sockets().size();
        const int refuseMs = 2000;
        QCOMPARE(_service.dropSockets(refuseMs), int(_sockets));
        QTRY_VERIFY(_service.sockets().size() < _sockets);
        QTest::qWait(refuseMs);  // the refusal itself: nothing to wait on
        backWithin("refused handshakes");
        _memoryBefore = residentKb();
    }

    // Calls out: hold, mute and tones on the first, a blind transfer the
    // far end refuses, a second call, an attended transfer that ends both.
    void callsOut() {
        DialerView* pad = dialPad();
        QVERIFY(pad);
        click(pad->field());
        QTest::keyClicks(pad->field(), "104");
        click(pad->pad()->button(DialerKey::call));
        QTRY_COMPARE_WITH_TIMEOUT(top(), QString("CallView"), kWait);
        CallView* view = callView();
        QVERIFY(_b->waitCalls(1));
        const CallPtr ba = _b->call(0);
        QTRY_COMPARE_WITH_TIMEOUT(ba->extendedStatus, ExtendedCallStatuses::connecting, kWait);
        _b->bloc->add(AcceptCallControlVoIPEvent{ba->id, true});
        QTRY_COMPARE_WITH_TIMEOUT(view->actionTexts(), talkingRow(false, false), kWait);
        QVERIFY2(mediaUp(*_b), "no media with the far end on the other interface");

        const QString toB = "INVITE sip:104@";
        const qsizetype invites = received(*_logs, toB).size();
        clickAction("Pause");
        QTRY_COMPARE_WITH_TIMEOUT(received(*_logs, toB).size(), invites + 1, kWait);
        QVERIFY(received(*_logs, toB).last().contains("a=sendonly"));
        QTRY_COMPARE_WITH_TIMEOUT(view->actionTexts(), talkingRow(false, true), kWait);
        clickAction("Play");
        QTRY_COMPARE_WITH_TIMEOUT(received(*_logs, toB).size(), invites + 2, kWait);
        QTRY_COMPARE_WITH_TIMEOUT(view->actionTexts(), talkingRow(false, false), kWait);
        clickAction("Mute");
        QTRY_COMPARE(view->actionTexts(), talkingRow(true, false));
        clickAction("Unmute");
        QTRY_COMPARE(view->actionTexts(), talkingRow(false, false));

        // Tones typed while the call waits for its far end are not sent: the
        // unhold is through once "Pause" is live again (not just shown).
        QTRY_VERIFY_WITH_TIMEOUT(view->actionButton("Pause") && view->actionButton("Pause")->isEnabled(),
                                 kWait);
        // Tones from the sheet's pad reach the far end's media, in order.
        auto& farSessions = static_cast<FarMedia*>(_b->made)->sessions;
        QVERIFY(!farSessions.isEmpty() && farSessions.last());
        QSignalSpy tones(farSessions.last().data(), &media::WebRtcSession::dtmfReceived);
        click(view->dialpadButton());
        DialerView* sheetPad = nullptr;
        QTRY_VERIFY((sheetPad = visible<DialerView>(_app.get(), [](DialerView* d) { return d->isModal(); })));
        click(sheetPad->pad()->button(DialerKey::one));
        click(sheetPad->pad()->button(DialerKey::hash));
        QTRY_COMPARE_WITH_TIMEOUT(tones.count(), 2, kWait);
        QCOMPARE(tones.at(0).at(0).value<QChar>(), QChar('1'));
        QCOMPARE(tones.at(1).at(0).value<QChar>(), QChar('#'));
        click(sheetPad->closeButton());
        QTRY_VERIFY(ModalOverlay::openOverlays(_app.get()).isEmpty());

        // Blind transfer: the far agent refuses (603); the call goes on.
        clickAction("Transfer call");
        TransferCallSheet* transfer = nullptr;
        QTRY_VERIFY((transfer = visible<TransferCallSheet>(_app.get())));
        click(transfer->numberField());
        QTest::keyClicks(transfer->numberField(), "103");
        click(transfer->transferButton());
        QTRY_VERIFY(ModalOverlay::openOverlays(_app.get()).isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(received(*_logs, "REFER sip:104@").size(), 1, kWait);
        QTRY_COMPARE_WITH_TIMEOUT(received(*_logs, "SIP/2.0 603").size(), 1, kWait);
        QCOMPARE(_b->s().calls->size(), 1);

        // A second call, to 103: the first goes on hold.
        voip()->add(CallTheNumberVoipEvent{"103", "", ExtendedCallTypes::outgoing});
        QVERIFY(_c->waitCalls(1));
        const CallPtr ca = _c->call(0);
        QTRY_COMPARE_WITH_TIMEOUT(ca->extendedStatus, ExtendedCallStatuses::connecting, kWait);
        _c->bloc->add(AcceptCallControlVoIPEvent{ca->id, true});
        QTRY_VERIFY_WITH_TIMEOUT(ba->isHold(), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(voip()->state().calls->size(), 2, kWait);
        QTRY_COMPARE_WITH_TIMEOUT(ca->extendedStatus, ExtendedCallStatuses::progress, kWait);
        QVERIFY2(mediaUp(*_c), "no media with the far end on loopback");

        // Attended transfer of the held call to the consulted one: REFER
        // with Replaces on the held leg. This far agent takes no transfers
        // (603): both calls stay as they were until the desk ends them.
        const QStringList held = voip()->state().getWaitingCallsWithoutActive().keys();
        QCOMPARE(held.size(), 1);
        voip()->add(AttendedTransferTheNumberVoipEvent{held.first()});
        QTRY_COMPARE_WITH_TIMEOUT(received(*_logs, "REFER sip:104@").size(), 2, kWait);
        QVERIFY2(received(*_logs, "REFER sip:104@").last().contains("?Replaces="),
                 qPrintable(received(*_logs, "REFER sip:104@").last()));
        QTRY_COMPARE_WITH_TIMEOUT(received(*_logs, "SIP/2.0 603").size(), 2, kWait);
        QCOMPARE(voip()->state().calls->size(), 2);
        QCOMPARE(_b->s().calls->size(), 1);
        QCOMPARE(_c->s().calls->size(), 1);
        voip()->add(EndAllCallsVoIPEvent{});
        nothingLeft();
    }

    // An attended transfer that the far ends complete: two answering peers
    // stand in for 102 (takes transfers) and 103 (takes the Replaces); the
    // desk's two calls end once the held peer has called the consulted one.
    void attendedTransferCompletes() {
        _c->bloc->shutdown(3000);
        QStringList heldSays;
        QStringList consultedSays;
        const auto peer = [](const QString& login, bool transfers, QStringList& says) {
            tools::AnsweringPeerOptions o;
            o.account = test::demoAccount(login, "transfer peer " + login);
            o.account.registerContactParams = {};
            o.ringMs = 100;
            o.takeTransfers = transfers;
            o.takeReplaces = !transfers;
            return std::make_unique<tools::AnsweringPeer>(o, [&says](const QString& line) { says << line; });
        };
        auto held = peer("102", true, heldSays);
        auto consulted = peer("103", false, consultedSays);
        QString error;
        QVERIFY2(held->start(&error) && consulted->start(&error), qPrintable(error));
        QTRY_VERIFY_WITH_TIMEOUT(
            heldSays.contains("registered login=102") && consultedSays.contains("registered login=103"),
            kWait);
        DialerView* pad = dialPad();
        QVERIFY(pad);
        click(pad->field());
        QTest::keyClicks(pad->field(), "102");
        click(pad->pad()->button(DialerKey::call));
        QTRY_COMPARE_WITH_TIMEOUT(voip()->state().calls->size(), 1, kWait);
        const CallPtr first = voip()->state().calls->entries().at(0).second;
        // Answered, not only reported: a new record says progress until its
        // first handler runs. Answered after the consulted call, it would be
        // the active one.
        const SIPUARepository& sipua = _registry->get<SIPUARepository>();
        QTRY_VERIFY_WITH_TIMEOUT(
            first->extendedStatus == ExtendedCallStatuses::progress && sipua.isEstablished(first->id), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(voip()->state().activeCall == first, kWait);
        voip()->add(CallTheNumberVoipEvent{"103", "", ExtendedCallTypes::outgoing});
        QTRY_COMPARE_WITH_TIMEOUT(voip()->state().calls->size(), 2, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(first->isHold(), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(voip()->state().activeCall && voip()->state().activeCall->extendedStatus ==
                                                                   ExtendedCallStatuses::progress,
                                 kWait);
        voip()->add(AttendedTransferTheNumberVoipEvent{first->id});
        QTRY_VERIFY_WITH_TIMEOUT(heldSays.contains("transferred to=103"), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(voip()->state().calls->isEmpty(), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(consultedSays.contains("replacing from=102 replaced=101"), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(top(), QString("/core"), kWait);
        held->stop();
        consulted->stop();
        // 103's softphone again, for the rest of the day.
        _c = std::make_unique<test::Softphone>(std::make_unique<FarMedia>("127.0.0.1"));
        _c->signIn("demouser", "Softdesk-demo-1", 1002, "103");
        _c->start();
        QVERIFY(_c->waitRegistered());
    }

    // Calls in: the far end calls and, once answered, hangs up itself; a
    // second one rings and gives up before anyone answers.
    void callsIn() {
        _b->bloc->add(CallTheNumberVoipEvent{"101", "", ExtendedCallTypes::outgoing});
        QVERIFY(_b->waitCalls(1));
        CoreCallingCallBarView* bar = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((bar = visible<CoreCallingCallBarView>(_app.get())), kWait);
        QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(8, bar->height() / 2));
        QTRY_COMPARE_WITH_TIMEOUT(top(), QString("CallView"), kWait);
        clickAction("Pick up call");
        QTRY_COMPARE_WITH_TIMEOUT(_b->call(0)->extendedStatus, ExtendedCallStatuses::progress, kWait);
        QTRY_COMPARE_WITH_TIMEOUT(callView()->actionTexts(), talkingRow(false, false), kWait);
        _b->bloc->add(EndCallControlVoIPEvent{_b->call(0)->id});
        nothingLeft();

        _c->bloc->add(CallTheNumberVoipEvent{"101", "", ExtendedCallTypes::outgoing});
        QVERIFY(_c->waitCalls(1));
        QTRY_VERIFY_WITH_TIMEOUT(visible<CoreCallingCallBarView>(_app.get()), kWait);
        _c->bloc->add(EndCallControlVoIPEvent{_c->call(0)->id});
        nothingLeft();
        QCOMPARE(_logs->linesMatching("media failed").size(), qsizetype(0));
    }

    // After the calls the process is back near its size before them.
    void memoryAfterCalls() {
        // The leak check keeps a full stack trace of every allocation.
        if (sanitizedRun() == "leaks") QSKIP("the leak check's stack traces grow the process");
        QVERIFY(_memoryBefore > 0);
        qint64 now = 0;
        // Pipelines are torn down on the event loop after the calls end.
        const bool back =
            QTest::qWaitFor([&] { return (now = residentKb()) <= _memoryBefore + kMemorySlackKb; }, kWait);
        const QString figures = QString("%1 kB before the calls, %2 kB after").arg(_memoryBefore).arg(now);
        qInfo("%s", qPrintable(figures));
        QVERIFY2(back, qPrintable(figures));
    }

    // The history the engine reads after each call; one read never gets
    // its answer, and the day goes on around it.
    void historyThroughATimeOut() {
        const Json lists = _service.requests({}, "/api/calls/calls/list");
        QVERIFY2(!lists.empty(), "no calls list was read after the calls");
        QVERIFY(_service.failNext({{"path", "/api/calls/calls/list"}, {"timeout", true}}));
        // A call while the list's read hangs: the engine is not held up.
        voip()->add(CallTheNumberVoipEvent{"103", "", ExtendedCallTypes::outgoing});
        QVERIFY(_c->waitCalls(1));
        _c->bloc->add(AcceptCallControlVoIPEvent{_c->call(0)->id, true});
        QTRY_COMPARE_WITH_TIMEOUT(_c->call(0)->extendedStatus, ExtendedCallStatuses::progress, kWait);
        voip()->add(EndAllCallsVoIPEvent{});
        nothingLeft();
    }

    // A client created, edited and found in the mini CRM.
    void clients() {
        auto& crm = _registry->get<ContactBookRepository>();
        TextFieldData phone;
        phone.type = ClientContactType::phone;
        phone.name = "work";
        phone.isNew = true;
        phone.controller->text = "380671234500";
        const Client made = test::await(crm.saveClient({phone}, std::nullopt, "Day Client", {}));
        QVERIFY(made.id);
        QCOMPARE(made.fullName, QString("Day Client"));
        const Client edited = test::await(crm.saveClient({}, made.id, "Day Client Edited", {}));
        QCOMPARE(edited.fullName, QString("Day Client Edited"));
        const ClientsData found = test::await(crm.getClientsList("Day Client Edited"));
        QCOMPARE(found.clients.size(), std::size_t(1));
        QCOMPARE(found.clients.front().id, made.id);
    }

    // A chat message and an SMS; the SMS's first send gets a 500 and the
    // typed text stays for the second.
    void chatAndSms() {
        auto& messenger = _registry->get<MessengerAPIRepository>();
        QVERIFY(test::await(messenger.sendMessage("d-501", "Good morning, Olena")));
        QTRY_VERIFY(_service.requests("sendMessage").size() == 1);

        const QString text = "Your order is ready";
        QPointer<SMSMessengerDialogChatView> page =
            SMSMessengerDialogChatView::route(dialPad(), {QStringLiteral("+380501234567"), QString()});
        QTRY_VERIFY2_WITH_TIMEOUT(
            page && page->chatView() && page->chatView()->isVisible(),
            qPrintable(page && page->currentBody() ? page->currentBody()->objectName() : QString("no page")),
            kWait);
        QVERIFY(_service.failNext({{"method", "sendMessage"}, {"httpStatus", 500}}));
        QPlainTextEdit* input = page->chatView()->input();
        click(input);
        QTest::keyClicks(input, text);
        page->chatView()->send();
        QTRY_COMPARE_WITH_TIMEOUT(_service.requests("sendMessage").size(), std::size_t(2), kWait);
        // The failure shows the error page; its reload brings the chat back
        // with the text the user typed still there to send again.
        QTRY_VERIFY_WITH_TIMEOUT(page && page->errorPage() && page->errorPage()->isVisible(), kWait);
        click(page->errorPage()->reloadButton());
        QTRY_VERIFY_WITH_TIMEOUT(page && page->chatView() && page->chatView()->isVisible(), kWait);
        QVERIFY2(page->chatView()->input()->toPlainText() == text,
                 qPrintable("the input holds \"" + page->chatView()->input()->toPlainText() + "\""));
        page->chatView()->send();
        QTRY_COMPARE_WITH_TIMEOUT(_service.requests("sendMessage").size(), std::size_t(3), kWait);
        const Json last = _service.requests("sendMessage").back();
        QVERIFY2(LocalServiceProcess::bodyOf(last).contains(text.toUtf8()),
                 LocalServiceProcess::bodyOf(last));
        _app->navigator()->pop();
        QTRY_COMPARE_WITH_TIMEOUT(top(), QString("/core"), kWait);
    }

    // Kamailio restarted: the agent notices and registers again.
    void kamailioRestarted() {
        _kamailio.stop();
        QTRY_VERIFY_WITH_TIMEOUT(!registered(), kWait);
        QVERIFY2(_kamailio.start(), "Kamailio did not start again");
        backWithin("Kamailio restarted");
    }

    // The link down and up again: the sockets and the account are back.
    void linkDown() {
        QVERIFY(run("ip", {"link", "set", "lo", "down"}));
        QVERIFY(run("ip", {"link", "set", "d0", "down"}));
        QTest::qWait(kLinkDownMs);  // the outage itself
        QVERIFY(run("ip", {"link", "set", "lo", "up"}));
        QVERIFY(run("ip", {"link", "set", "d0", "up"}));
        backWithin("link up again");
    }

    // The local service restarted: the sockets come back.
    void serviceRestarted() {
        readRequests(false);
        QVERIFY(_service.stop());
        _readSeq = -1;
        QTRY_VERIFY_WITH_TIMEOUT(!sip::test::portAnswers(18080), kWait);
        startService();
        if (QTest::currentTestFailed()) return;
        backWithin("service restarted");
        // The day goes on: a call after all of it.
        voip()->add(CallTheNumberVoipEvent{"104", "", ExtendedCallTypes::outgoing});
        QVERIFY(_b->waitCalls(1));
        _b->bloc->add(EndCallControlVoIPEvent{_b->call(0)->id});
        nothingLeft();
    }

    // Sign out, then the other user signs in on the same desk. No request
    // carries the first user's keys, nor one service's key to another.
    void anotherUser() {
        readRequests(false);
        QVERIFY(!_firstUserKeys.isEmpty());
        _app->authenticationBloc()->add(AuthenticationLogoutRequested{});
        QTRY_COMPARE_WITH_TIMEOUT(top(), QString("/login"), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(_service.sockets().empty(), kWait);
        // 104 is the other user's own account: its far phone leaves.
        _b->bloc->shutdown(3000);
        signIn("testuser", "Softdesk-test-1", "104");
        QTRY_COMPARE_WITH_TIMEOUT(_service.sockets().size(), _sockets, kWait);
        voip()->add(CallTheNumberVoipEvent{"103", "", ExtendedCallTypes::outgoing});
        QVERIFY(_c->waitCalls(1));
        QCOMPARE(_c->call(0)->number, QString("104"));
        _c->bloc->add(EndCallControlVoIPEvent{_c->call(0)->id});
        QTRY_VERIFY_WITH_TIMEOUT(voip()->state().calls->isEmpty(), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(top(), QString("/core"), kWait);

        readRequests(true);
        QVERIFY2(_wrongHeaders.isEmpty(), qPrintable(_wrongHeaders.join('\n')));
    }

    // The other user changes settings: stored at once, kept through the
    // kill and the restart that follow.
    void settingsChanged() {
        auto& settings = _registry->get<SettingsRepository>();
        _changed = settings.getSettings();
        _changed.voIPSettings.declineInbound = !_changed.voIPSettings.declineInbound;
        _changed.powerDialerSettings.timeoutBetweenCalls = "45";
        test::await(settings.setSettings(_changed));
        QCOMPARE(settings.getSettings(), _changed);
        // Leaving a settings page uploads the record, as its return does;
        // the first upload fails (503) and the next one goes through.
        const std::size_t uploads = _service.requests("saveSettings").size();
        QVERIFY(_service.failNext({{"method", "saveSettings"}, {"httpStatus", 503}}));
        _app->coreScope()->coreBloc()->add(CoreSaveSettingsToCloudEvent{true});
        QTRY_COMPARE_WITH_TIMEOUT(_service.requests("saveSettings").size(), uploads + 1, kWait);
        _app->coreScope()->coreBloc()->add(CoreSaveSettingsToCloudEvent{true});
        QTRY_COMPARE_WITH_TIMEOUT(_service.requests("saveSettings").size(), uploads + 2, kWait);
    }

    // The process killed while it writes its settings, then the desk
    // starts again: the other user's session and the changed settings are
    // there, and the account registers.
    void killedWhileWritingThenRestart() {
        quit();
        QVERIFY2(storedChange(), "the changed settings are not in the store after quitting");
        QProcess writer;
        writer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        writer.start(QCoreApplication::applicationFilePath(), {"--resize-the-desk", storeFile()});
        QVERIFY(writer.waitForStarted(kWait));
        // Killed in the middle of its writes, after some went through.
        QByteArray written;
        QVERIFY(QTest::qWaitFor(
            [&] {
                written += writer.readAllStandardOutput();
                return written.count('\n') >= 20 || writer.state() != QProcess::Running;
            },
            2 * kWait));
        QCOMPARE(writer.state(), QProcess::Running);
        ::kill(pid_t(writer.processId()), SIGKILL);
        QVERIFY(writer.waitForFinished(kWait));

        {
            QFile f(storeFile());
            QVERIFY(f.open(QIODevice::ReadOnly));
            const Json store = Json::parse(f.readAll().toStdString(), nullptr, false);
            QVERIFY2(!store.is_discarded(), "the store is not readable after the kill");
        }
        {
            // The desk was killed among its own writes.
            const std::optional<Settings> written = storedSettings();
            QVERIFY(written);
            QCOMPARE(written->applicationSettings.appHeight, double(kDeskHeight));
        }
        const qsizetype mark = _logs->messages().size();
        launch();
        // The session is restored: the sockets and the account are back
        // as after any other return.
        QTRY_COMPARE_WITH_TIMEOUT(top(), QString("/core"), kWait);
        backWithin("restart");
        // Start-up refreshes the session in the background; what it writes
        // into the settings comes last.
        (void)QTest::qWaitFor(
            [&] {
                return !_logs->messages()
                            .mid(mark)
                            .filter("AuthenticationRepository:_setAccountsInSettings")
                            .isEmpty();
            },
            kWait);
        Settings now = _registry->get<SettingsRepository>().getSettings();
        QCOMPARE(now.voIPSettings.declineInbound, _changed.voIPSettings.declineInbound);
        QCOMPARE(now.powerDialerSettings.timeoutBetweenCalls,
                 _changed.powerDialerSettings.timeoutBetweenCalls);
    }
};

// The desk as a child process over the store given: the application comes
// up on the stored session, then its window is resized again and again,
// each size written into the settings by the application itself, one line
// printed a size, until the process is killed.
int resizeTheDeskUntilKilled(const QString& file) {
    test::await(appVersion().ensureInitialized());
    test::await(appLifecycle().ensureInitialized());
    test::await(appWindowManager().ensureInitialized());
    PreferencesLocalStorage storage(file);
    test::await(storage.init());
    std::unique_ptr<RepositoryProviders> registry = getRepositoryProviders(&storage);
    QvdApp app(registry.get());
    appWindowManager().attachWindow(new WidgetAppWindow(&app));
    app.resize(600, 800);
    if (!QTest::qWaitForWindowExposed(&app) ||
        !QTest::qWaitFor([&] { return app.navigator()->currentRouteName() == "/core"; }, kWait))
        return 3;
    for (int i = 0;; ++i) {
        app.resize(400 + i % 200, kDeskHeight);
        QTest::qWait(2);
        std::printf("%d\n", i);
        std::fflush(stdout);
    }
}

}  // namespace softdesk

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName("vexmoor-softdesk-test");
    QCoreApplication::setApplicationVersion("1.0.0");
    softdesk::appConfig().ensureInitialized(std::make_unique<softdesk::ProdStage>());
    if (argc == 3 && QByteArray(argv[1]) == "--resize-the-desk")
        return softdesk::resizeTheDeskUntilKilled(QString::fromLocal8Bit(argv[2]));
    softdesk::E2eDayAtTheDeskTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "e2e_day_at_the_desk_test.moc"
