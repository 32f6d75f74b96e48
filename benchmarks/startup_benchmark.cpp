// Start-up of the real application with a stored user (not a test; run by
// hand, as root, so that it runs in a private network namespace):
//   testing/netns-run build/benchmarks/startup_benchmark [runs=5] [binary...]
// Writes the demo user (SIP account 101) into a temporary store, starts the
// local service, Kamailio and Xvfb, then launches the application `runs`
// times (each binary in turn when several are given) and prints exec ->
// first window shown, exec -> the first REGISTER at Kamailio and exec -> the
// REGISTER whose credentials Kamailio accepted (min / median / max).
// STARTUP_BENCHMARK_COLD=1 removes GStreamer's plugin registry and the font
// cache before every run (a first start after an install);
// STARTUP_BENCHMARK_LOG=PREFIX keeps each run's output in PREFIX<run>.log;
// STARTUP_BENCHMARK_SIP=1 prints Kamailio's lines with their times.

#include "base/json_helpers.h"
#include "data_providers/store_data_providers/user_data_provider.h"
#include "models/user/user.h"
#include "services/storage/encrypted_local_storage.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace softdesk;

namespace {

const QString kSource = QStringLiteral(SOFTDESK_BENCH_SOURCE_DIR);
const QString kBuild = QStringLiteral(SOFTDESK_BENCH_BINARY_DIR);
// The stored user's SIP login, whose authenticated REGISTER ends a run.
const QByteArray kStoredSip = QByteArrayLiteral("101");

void await(QCoro::Task<> task) {
    QEventLoop loop;
    bool done = false;
    auto wrapper = [&]() -> QCoro::Task<> {
        co_await std::move(task);
        done = true;
        loop.quit();
    };
    auto running = wrapper();
    if (!done) loop.exec();
}

bool portAnswers(quint16 port) {
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    return socket.waitForConnected(200);
}

bool waitForPorts(std::initializer_list<quint16> ports, int timeoutMs) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < timeoutMs) {
        if (std::all_of(ports.begin(), ports.end(), portAnswers)) return true;
        QThread::msleep(50);
    }
    return false;
}

// The demo user as a sign-in through the application stores it: the typed
// password, which the application's background sign-in at start sends to the
// local service again (a wrong one signs the user out before any REGISTER).
User storedUser() {
    Json record{{"id", 1001},
                {"kongAuthKey", "demo-key-1001"},
                {"qvdProductEnabled", true},
                {"employeeFio", "Demo Manager"},
                {"extensionNumber", "101"},
                {"staffId", 3101},
                {"userId", 7001},
                {"server", "softdesk.local"},
                {"registrationServer", "127.0.0.1"},
                {"host", "sales.softdesk.local"},
                {"departments",
                 Json::array({Json{{"id", 11}, {"name", "Sales"}}, Json{{"id", 12}, {"name", "Support"}}})},
                {"sipForQvd", Json::array({"101", "102"})},
                {"apiToken", "demo-crm-token-1001"},
                {"username", "demouser"},
                {"password", "Softdesk-demo-1"},
                {"qvdPassword", "Demo-101-pass"},
                {"qvdSip", kStoredSip.constData()},
                {"loginType", "credentials"}};
    return User::fromJson(record);
}

struct Figures {
    std::vector<double> window, registered, authenticated;
};

void print(const char* what, std::vector<double> ms) {
    if (ms.empty()) {
        std::printf("%-34s no sample\n", what);
        return;
    }
    std::sort(ms.begin(), ms.end());
    std::printf("%-34s min %6.0f  median %6.0f  max %6.0f ms  (%zu runs)\n", what, ms.front(),
                ms[ms.size() / 2], ms.back(), ms.size());
}

// Polls the display for a visible window of `pid`.
bool windowShown(qint64 pid) {
    QProcess search;
    search.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                             QStringLiteral("--pid"), QString::number(pid)});
    search.waitForFinished(2000);
    return !search.readAllStandardOutput().trimmed().isEmpty();
}

}  // namespace

int main(int argc, char** argv) {
    QTemporaryDir home;
    if (!home.isValid()) return 2;
    // The application and this program find the same store in the temp home.
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        qputenv(name, home.path().toUtf8());
    QDir(home.path()).mkpath(QStringLiteral("run"));
    QFile::setPermissions(home.filePath(QStringLiteral("run")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", home.filePath(QStringLiteral("run")).toUtf8());
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");  // the store's key in a file, not the user's keyring
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vexmoor-softdesk"));
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    // Several builds are compared in alternating runs, `runs` of each.
    QStringList binaries;
    for (int i = 2; i < argc; ++i)
        binaries << QString::fromLocal8Bit(argv[i]);
    if (binaries.isEmpty()) binaries << kBuild + "/src/root/vexmoor-softdesk";
    std::vector<Figures> figures(binaries.size());

    {
        EncryptedLocalStorage storage;
        await(storage.init());
        UserDataProvider(&storage).setUser(storedUser());
        storage.flush();
    }

    // The default build trusts this test CA for the SIP server.
    const QString certs = kBuild + "/testing/certs";
    if (QProcess::execute(kSource + "/testing/make-test-certs.sh", {certs}) != 0) return 2;
    QProcess service, kamailio, xvfb;
    service.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    service.setStandardOutputFile(QProcess::nullDevice());
    service.start(kBuild + "/tools/local_service/softdesk_local_service", {QStringLiteral("--quiet")});
    kamailio.setProcessChannelMode(QProcess::MergedChannels);
    kamailio.start(kSource + "/testing/kamailio/run-kamailio.sh",
                   {home.filePath(QStringLiteral("kamailio")), certs});
    // A free display of the server's own choosing, named once it takes
    // clients: the first run must not start before it.
    xvfb.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"),
                                        QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    QByteArray display;
    while (!display.endsWith('\n') && xvfb.waitForReadyRead(30000))
        display += xvfb.readAllStandardOutput();
    if (display.trimmed().isEmpty()) {
        std::fprintf(stderr, "startup_benchmark: Xvfb did not start\n");
        return 2;
    }
    qputenv("DISPLAY", ":" + display.trimmed());
    if (!waitForPorts({18080, 5071}, 30000)) {
        std::fprintf(stderr, "startup_benchmark: the local service or Kamailio did not start\n");
        return 2;
    }
    kamailio.readAll();

    for (int run = 0; run < runs * binaries.size(); ++run) {
        // Lines of the previous run (its unregistration) are read before the
        // clock starts, so they are never taken for this run's requests.
        while (kamailio.waitForReadyRead(300))
            kamailio.readAll();
        // STARTUP_BENCHMARK_COLD=1: every run is a first start after an
        // install, without GStreamer's plugin registry and the font cache.
        if (qEnvironmentVariableIntValue("STARTUP_BENCHMARK_COLD") == 1) {
            for (const char* cache : {"gstreamer-1.0", "fontconfig"})
                QDir(home.filePath(QString::fromLatin1(cache))).removeRecursively();
        }
        QProcess softphone;
        // STARTUP_BENCHMARK_LOG=PREFIX keeps each run's output in PREFIX<run>.log.
        const QString logPrefix = qEnvironmentVariable("STARTUP_BENCHMARK_LOG");
        softphone.setProcessChannelMode(QProcess::MergedChannels);
        softphone.setStandardOutputFile(logPrefix.isEmpty() ? QProcess::nullDevice()
                                                            : logPrefix + QString::number(run + 1) + ".log");
        const QString program = binaries[run % binaries.size()];
        softphone.setProgram(program);
        QElapsedTimer clock;
        double window = -1, registered = -1, authenticated = -1;
        if (!logPrefix.isEmpty())
            std::fprintf(stderr, "run %d: exec at %s\n", run + 1,
                         qPrintable(QDateTime::currentDateTime().toString(Qt::ISODateWithMs)));
        clock.start();
        softphone.start();
        const qint64 pid = softphone.processId();
        QByteArray pending;
        while (clock.elapsed() < 20000 && (window < 0 || authenticated < 0)) {
            kamailio.waitForReadyRead(5);
            pending += kamailio.readAll();
            int eol;
            while ((eol = pending.indexOf('\n')) >= 0) {
                const QByteArray line = pending.left(eol);
                pending.remove(0, eol + 1);
                if (qEnvironmentVariableIsSet("STARTUP_BENCHMARK_SIP"))
                    std::fprintf(stderr, "%lld ms: %s\n", clock.elapsed(), line.constData());
                const double now = clock.nsecsElapsed() / 1e6;
                // The first REGISTER of the run (the server answers it with a
                // challenge), then the one whose credentials the server took.
                if (registered < 0 && line.contains("request REGISTER")) registered = now;
                if (authenticated < 0 && line.contains("authenticated REGISTER of " + kStoredSip + " "))
                    authenticated = now;
            }
            if (window < 0 && windowShown(pid)) window = clock.nsecsElapsed() / 1e6;
        }
        std::printf("run %d (%s): window %.0f ms, first REGISTER %.0f ms, authenticated REGISTER %.0f ms\n",
                    run + 1, qPrintable(QFileInfo(program).fileName()), window, registered, authenticated);
        if (softphone.state() == QProcess::NotRunning)
            std::printf("run %d: the application ended early (%s, exit code %d)\n", run + 1,
                        softphone.exitStatus() == QProcess::CrashExit ? "crashed" : "exited",
                        softphone.exitCode());
        std::fflush(stdout);
        Figures& f = figures[run % binaries.size()];
        if (window >= 0) f.window.push_back(window);
        if (registered >= 0) f.registered.push_back(registered);
        if (authenticated >= 0) f.authenticated.push_back(authenticated);
        // SIGTERM: the application unregisters and quits; a build that does
        // not (an older one) is killed.
        softphone.terminate();
        if (!softphone.waitForFinished(3000)) softphone.kill();
        softphone.waitForFinished(5000);
    }
    for (int b = 0; b < binaries.size(); ++b) {
        if (binaries.size() > 1) std::printf("%s:\n", qPrintable(binaries[b]));
        print("exec -> first window shown", figures[b].window);
        print("exec -> first REGISTER at Kamailio", figures[b].registered);
        print("exec -> authenticated REGISTER", figures[b].authenticated);
    }
    for (QProcess* p : {&xvfb, &kamailio, &service}) {
        p->terminate();
        if (!p->waitForFinished(5000)) p->kill();
    }
    return 0;
}
