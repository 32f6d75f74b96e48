// A day of calls through the shipped window, for its memory (not a test):
//
//   window_soak_benchmark [calls=500] [every=50]
//
// The root view over the application's own registry and store signs in at
// the local service with the first demo account (SIP 101), registers to the
// project's Kamailio and then works through blocks of ten calls, driven by
// clicks and keys on its widgets as a user would: five placed from the dial
// pad to the answering peer (tools/answering_peer, 102, its own process),
// every fifth of them with tones from the call's dial pad and a hold and
// resume, and five received from sipp (each from a number of its own) and
// answered from the ringing bar. Each call is hung up from the call screen,
// whose back arrow then returns to the shell. Before the first call and
// every `every` calls it prints the process's resident and anonymous
// memory, glibc's heap in use and free, threads, file handles, widgets and
// the MiB the toolkit's pixmap cache holds (rounded up).
//
// SOAK_EXIT_AFTER_RUN=1 ends the process right after the last figures,
// before any teardown frees what the day left, for a heap profiler.
//
// Re-runs itself in a private network namespace (testing/netns-run), where
// it starts Kamailio on its fixed ports and the local service on the demo
// ports, and adds a second interface as a user's machine has, so the
// window's agent runs with the shipped media settings.

// The pixmap cache's fill, which Qt exports for its own tests.
#define Q_TEST_QPIXMAPCACHE

#include "app/internet/app_internet_connection_checker.h"
#include "app/translations/app_translations.h"
#include "app/window/app_window_manager.h"
#include "base/app_config.h"
#include "base/app_lifecycle.h"
#include "base/app_logs.h"
#include "base/app_version.h"
#include "bench_namespace.h"
#include "bloc/call/call_view.h"
#include "bloc/core/view/core_calling_call_bar.h"
#include "bloc/dialer/dialer_view.h"
#include "bloc/login/sip_account_card.h"
#include "bloc/voip/voip_bloc.h"
#include "data_providers/api_data_providers/client_ip_data_provider.h"
#include "data_providers/store_data_providers/settings_data_provider.h"
#include "data_providers/store_data_providers/user_data_provider.h"
#include "media/gst_support.h"
#include "media/webrtc_session_factory.h"
#include "repositories/sipua_repository.h"
#include "root/core_scope.h"
#include "root/qvd_app.h"
#include "root/repository_providers.h"
#include "root/widget_app_window.h"
#include "services/storage/preferences_local_storage.h"
#include "support/await.h"
#include "support/kamailio_rig.h"
#include "support/local_service_process.h"
#include "support/process_status.h"
#include "support/pulse_fixture.h"
#include "ui/painting/styles.h"
#include "ui/widgets/modal_overlay.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPixmapCache>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>

namespace softdesk {
namespace {

constexpr int kWaitMs = 15000;
// sipp's own SIP port, and the first caller number it calls from.
constexpr int kSippPort = 5090;
constexpr long long kFirstCaller = 380441230000;

bool run(const QString& program, const QStringList& arguments) {
    QProcess p;
    p.start(program, arguments);
    return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

QStringList talkingRow(bool held) {
    return {"Send SMS", "Transfer call", "Hangup call", "Mute", held ? "Play" : "Pause"};
}

template <typename W>
W* visible(QWidget* root, const std::function<bool(W*)>& test = {}) {
    for (W* w : root->findChildren<W*>()) {
        if (w->isVisible() && (!test || test(w))) return w;
    }
    return nullptr;
}

// The figures of one reading.
struct Reading {
    long rss = 0, anon = 0, threads = 0, fds = 0, widgets = 0, pixmaps = 0;
    size_t heapInUse = 0, heapFree = 0;
};

long countFds() {
    return long(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size());
}

Reading read() {
    // SOAK_CLEAR_PIXMAPS=1: the toolkit's pixmap cache emptied first, to
    // tell its share of the growth from the rest.
    if (qEnvironmentVariableIsSet("SOAK_CLEAR_PIXMAPS")) QPixmapCache::clear();
    Reading r;
    r.rss = test::statusKiB("VmRSS");
    r.anon = test::statusKiB("RssAnon");
    r.threads = test::statusKiB("Threads");
    r.fds = countFds();
    r.widgets = long(QApplication::allWidgets().size());
    r.pixmaps = QPixmapCache::totalUsed();
    const struct mallinfo2 heap = mallinfo2();
    r.heapInUse = heap.uordblks + heap.hblkhd;
    r.heapFree = heap.fordblks;
    return r;
}

double mib(double kib) { return kib / 1024.0; }

// The answering peer as its own process: its memory is not ours. Counts
// the tones it reports and keeps no lines.
class Peer {
public:
    bool start() {
        const QString binary = qEnvironmentVariable("SOFTDESK_BINARY_DIR");
        const QString source = qEnvironmentVariable("SOFTDESK_SOURCE_DIR");
        QObject::connect(&_process, &QProcess::readyReadStandardOutput, [this] {
            while (_process.canReadLine()) {
                const QByteArray line = _process.readLine().trimmed();
                if (line.startsWith("dtmf ")) ++tones;
                if (line.startsWith("registered")) registered = true;
            }
        });
        _process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        _process.start(binary + QStringLiteral("/tools/answering_peer/softdesk_answering_peer"),
                       {QStringLiteral("--accounts"), source + QStringLiteral("/testing/demo_sip_users.tsv"),
                        QStringLiteral("--login"), QStringLiteral("102"), QStringLiteral("--ca"),
                        sip::test::certDir() + QStringLiteral("/ca.crt"), QStringLiteral("--ring-ms"),
                        QStringLiteral("100")});
        return _process.waitForStarted(5000) && QTest::qWaitFor([this] { return registered; }, kWaitMs);
    }
    ~Peer() { stop(); }
    void stop() {
        if (_process.state() == QProcess::NotRunning) return;
        _process.terminate();
        if (!_process.waitForFinished(5000)) _process.kill();
        _process.waitForFinished(2000);
    }
    int tones = 0;
    bool registered = false;

private:
    QProcess _process;
};

class Soak {
public:
    bool setUp() {
        // The second interface of a user's machine; inside the namespace only.
        if (!run("ip", {"link", "add", "d0", "type", "veth", "peer", "name", "d1"}) ||
            !run("ip", {"addr", "add", "10.99.0.1/24", "dev", "d0"}) ||
            !run("ip", {"link", "set", "d1", "up"}) || !run("ip", {"link", "set", "d0", "up"}))
            return fail("could not add the second interface");
        qputenv("HOME", _home.path().toUtf8());
        qputenv("XDG_DATA_HOME", _home.filePath("data").toUtf8());
        qputenv("XDG_CONFIG_HOME", _home.filePath("config").toUtf8());
        test::await(appVersion().ensureInitialized());
        test::await(appTranslations().ensureInitialized());
        appTranslations().setLanguage("en");
        const QString certs = sip::test::certDir();
        if (!QFile::exists(certs + "/ca.crt") &&
            QProcess::execute(qEnvironmentVariable("SOFTDESK_SOURCE_DIR") + "/testing/make-test-certs.sh",
                              {certs}) != 0)
            return fail("could not make the test certificates");
        if (!_pulse.start()) return fail("PulseAudio did not start");
        if (!_service.start({18080, 18081, 18053}, {"--quiet"}, kWaitMs))
            return fail("the local service did not start: " + _service.errorString());
        if (!_kamailio.start()) return fail("Kamailio did not start");
        if (!_peer.start()) return fail("the answering peer did not register");
        media::ensureGstInitialized();
        media::WebRtcSessionFactory::warmUp();
        // The shipped log: nothing written without the debug flag.
        AppLogs::instance().initializeWriter(false, {});
        test::await(appLifecycle().ensureInitialized());
        appInternetChecker().setClientIpLookup(
            [provider = std::make_shared<ClientIpDataProvider>()] { return provider->getClientIp(); });
        test::await(appInternetChecker().ensureInitialized());
        test::await(appWindowManager().ensureInitialized());
        _storage = std::make_unique<PreferencesLocalStorage>(_home.filePath("preferences.json"));
        test::await(_storage->init());
        _registry = getRepositoryProviders(_storage.get());
        // The one departure from the shipped registry: the calls go without
        // the build's STUN servers (the README's figures were measured so;
        // the rig's Kamailio answers them now). The same agent and media
        // engine otherwise.
        _users = std::make_unique<UserDataProvider>(_storage.get());
        _settings = std::make_unique<SettingsDataProvider>(_storage.get());
        _registry->add<SIPUARepository>("SIPUARepository", [this] {
            return std::make_unique<SIPUARepository>(_settings.get(), _users.get(),
                                                     SIPUARepository::makeMediaFactory(),
                                                     [](sip::UaSettings& s) { s.iceServers = {}; });
        });
        _app = std::make_unique<QvdApp>(_registry.get());
        DisplayMetrics::instance().setWindow(_app.get());
        appWindowManager().attachWindow(new WidgetAppWindow(_app.get()));
        _app->resize(600, 800);
        if (!QTest::qWaitForWindowExposed(_app.get())) return fail("the window did not show");
        return signIn();
    }

    void tearDown() {
        if (_app && _app->coreScope()) _app->coreScope()->shutdown(3000);
        appWindowManager().attachWindow(nullptr);
        _app.reset();
        _registry.reset();
        _settings.reset();
        _users.reset();
        _storage.reset();
    }

    // Placed from the dial pad to the answering peer; `extras`: tones from
    // the call's dial pad, then a hold and resume.
    bool outgoingCall(bool extras) {
        DialerView* pad = dialPad();
        if (!pad) return fail("no dial pad");
        click(pad->field());
        QTest::keyClicks(pad->field(), "102");
        click(pad->pad()->button(DialerKey::call));
        if (!waitFor([&] { return top() == "CallView"; })) return fail("no call screen for the placed call");
        CallView* view = callView();
        if (!waitFor([&] { return view->actionTexts() == talkingRow(false); }))
            return fail("the placed call did not reach talking");
        if (extras) {
            const int tones = _peer.tones;
            click(view->dialpadButton());
            DialerView* tonePad = nullptr;
            if (!waitFor([&] {
                    return (tonePad =
                                visible<DialerView>(_app.get(), [](DialerView* d) { return d->isModal(); }));
                }))
                return fail("no dial pad sheet");
            click(tonePad->pad()->button(DialerKey::one));
            click(tonePad->pad()->button(DialerKey::hash));
            if (!waitFor([&] { return _peer.tones == tones + 2; })) return fail("the peer heard no tones");
            click(tonePad->closeButton());
            if (!waitFor([&] { return ModalOverlay::openOverlays(_app.get()).isEmpty(); }))
                return fail("the dial pad sheet stayed");
            if (!clickAction(view, "Pause") ||
                !waitFor([&] { return view->actionTexts() == talkingRow(true); }))
                return fail("the call was not held");
            if (!clickAction(view, "Play") ||
                !waitFor([&] { return view->actionTexts() == talkingRow(false); }))
                return fail("the call was not resumed");
        }
        return hangUp(view);
    }

    // sipp calls from a number of its own; answered from the ringing bar.
    bool incomingCall() {
        sip::test::Sipp sipp;
        sipp.startCaller("caller_webrtc_is_hung_up.xml", "101", kSippPort,
                         {"-key", "caller", QString::number(kFirstCaller + _callers++)});
        CoreCallingCallBarView* bar = nullptr;
        if (!waitFor([&] {
                return (bar = visible<CoreCallingCallBarView>(_app.get())) &&
                       bar->answerButton()->isVisible();
            }))
            return fail("no ringing bar: " + sipp.output().right(1500) + sipp.errors());
        click(bar->answerButton());
        if (!waitFor([&] { return top() == "CallView"; }))
            return fail("no call screen for the answered call");
        CallView* view = callView();
        if (!waitFor([&] { return view->actionTexts() == talkingRow(false); }))
            return fail("the answered call did not reach talking");
        if (!hangUp(view)) return false;
        if (!sipp.finishedOk(kWaitMs)) return fail("sipp: " + sipp.output().right(1500) + sipp.errors());
        return true;
    }

    Reading reading() const { return read(); }

    // The far ends and servers stop; the window keeps all it holds.
    void stopHelpers() {
        _peer.stop();
        _kamailio.stop();
        _service.stop();
        _pulse.stop();
    }

private:
    QString top() const { return _app->navigator()->currentRouteName(); }
    CallView* callView() const { return qobject_cast<CallView*>(_app->navigator()->currentPage()); }
    VoIPBloc* voip() const { return _app->coreScope() ? _app->coreScope()->voipBloc() : nullptr; }
    DialerView* dialPad() const {
        return visible<DialerView>(_app.get(), [](DialerView* d) { return !d->isModal(); });
    }
    static bool waitFor(const std::function<bool()>& done) { return QTest::qWaitFor(done, kWaitMs); }
    static void click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }
    static bool fail(const QString& what) {
        std::fprintf(stderr, "window_soak_benchmark: %s\n", qPrintable(what));
        return false;
    }

    bool clickAction(CallView* view, const QString& label) {
        if (!waitFor([&] {
                QAbstractButton* b = view->actionButton(label);
                return b && b->isVisible() && b->isEnabled() && !view->isActionPending(label);
            }))
            return false;
        click(view->actionButton(label));
        return true;
    }

    // "Hangup call", then the back arrow once the engine has let the call go.
    bool hangUp(CallView* view) {
        if (!clickAction(view, "Hangup call")) return fail("no hang-up button");
        if (!waitFor([&] { return voip()->state().calls->isEmpty(); })) return fail("the call did not end");
        if (top() == "CallView") click(callView()->backButton());
        if (!waitFor([&] { return top() == "/core" && dialPad(); }))
            return fail("the shell did not come back");
        return true;
    }

    bool signIn() {
        if (!waitFor([&] { return top() == "/login"; })) return fail("no login page");
        QWidget* page = _app->navigator()->currentPage();
        for (auto [name, text] : {std::pair{"LoginField", QString("demouser")},
                                  std::pair{"PasswordField", QString("Softdesk-demo-1")}}) {
            QWidget* field = page->findChild<QWidget*>(name);
            auto* edit = field ? field->findChild<QLineEdit*>("OutlinedFieldText") : nullptr;
            if (!edit) return fail("no login field");
            click(edit);
            QTest::keyClicks(edit, text);
        }
        click(page->findChild<QWidget*>("LoginButton"));
        SipAccountCard* card = nullptr;
        if (!waitFor([&] {
                return (card = visible<SipAccountCard>(
                            page, [](SipAccountCard* c) { return c->sipName() == "101"; }));
            }))
            return fail("no SIP account to choose");
        click(card);
        if (!waitFor([&] { return top() == "/core" && dialPad(); })) return fail("the shell did not open");
        if (!waitFor([&] {
                return voip() &&
                       voip()->state().kamailioRegistrationStatus == KamailioRegistrationStatus::registered;
            }))
            return fail("the account did not register");
        return true;
    }

    QTemporaryDir _home;
    media::test::PulseFixture _pulse;
    LocalServiceProcess _service;
    sip::test::KamailioRig _kamailio;
    Peer _peer;
    std::unique_ptr<PreferencesLocalStorage> _storage;
    std::unique_ptr<UserDataProvider> _users;
    std::unique_ptr<SettingsDataProvider> _settings;
    std::unique_ptr<RepositoryProviders> _registry;
    std::unique_ptr<QvdApp> _app;
    long long _callers = 0;
};

void printHeader() {
    std::printf("%6s %9s %9s %9s %9s %7s %4s %7s %7s %7s\n", "calls", "RSS MiB", "anon MiB", "heap MiB",
                "free MiB", "threads", "fds", "widgets", "pix MiB", "s/call");
}

void printReading(int calls, const Reading& r, double secondsPerCall) {
    std::printf("%6d %9.1f %9.1f %9.1f %9.1f %7ld %4ld %7ld %7ld %7.2f\n", calls, mib(r.rss), mib(r.anon),
                mib(double(r.heapInUse) / 1024.0), mib(double(r.heapFree) / 1024.0), r.threads, r.fds,
                r.widgets, r.pixmaps, secondsPerCall);
    std::fflush(stdout);
}

}  // namespace
}  // namespace softdesk

int main(int argc, char** argv) {
    using namespace softdesk;
    // Kamailio binds fixed ports: run in a private network namespace.
    if (!bench::inPrivateNamespace()) {
        if (getuid() != 0) {
            std::fprintf(stderr, "window_soak_benchmark: needs root for its own network namespace\n");
            return 1;
        }
        return bench::runInPrivateNamespace(argc, argv);
    }
    bench::useTheBuildsFolders();
    // The media engine's debug lines would be most of the output.
    if (qEnvironmentVariableIsEmpty("QT_LOGGING_RULES")) qputenv("QT_LOGGING_RULES", "*.debug=false");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName("vexmoor-softdesk");
    appConfig().ensureInitialized(std::make_unique<ProdStage>());
    const int calls = argc > 1 ? std::max(10, atoi(argv[1])) : 500;
    const int every = argc > 2 ? std::max(10, atoi(argv[2])) : 50;

    Soak soak;
    if (!soak.setUp()) return 1;
    printHeader();
    printReading(0, soak.reading(), 0);
    QElapsedTimer clock;
    clock.start();
    qint64 lastMark = 0;
    int outgoing = 0;
    for (int call = 1; call <= calls; ++call) {
        // Blocks of ten: five placed, then five received.
        const bool placed = (call - 1) % 10 < 5;
        const bool ok = placed ? soak.outgoingCall(++outgoing % 5 == 0) : soak.incomingCall();
        if (!ok) {
            std::fprintf(stderr, "window_soak_benchmark: call %d failed\n", call);
            soak.tearDown();
            return 1;
        }
        if (call % every == 0 || call == calls) {
            const qint64 now = clock.elapsed();
            const int since = call % every == 0 ? every : call % every;
            printReading(call, soak.reading(), double(now - lastMark) / 1000.0 / since);
            lastMark = now;
        }
    }
    std::printf("%d calls in %.0f s\n", calls, double(clock.elapsed()) / 1000.0);
    std::fflush(stdout);
    if (qEnvironmentVariableIsSet("SOAK_EXIT_AFTER_RUN")) {
        soak.stopHelpers();
        _exit(0);
    }
    soak.tearDown();
    return 0;
}
