// softdesk_local_service: the back end's wire contract on loopback, with
// demo data, for the tests and the demo.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QSocketNotifier>

#include <sys/socket.h>
#include <unistd.h>
#include <csignal>
#include <cstdio>

#include "local_service.h"

namespace {

// Runs one LocalService in a Qt event loop until SIGINT or SIGTERM arrives. The start has a fixed
// order: the ports are checked, the demo data is parsed, the stop signals are installed, then the
// service binds its ports and prints them. A bad port value, unreadable data or a failed signal
// setup ends with code 2, a port that cannot be bound with 1. The signal handler and the loop
// share this descriptor pair: the handler writes to end 1 and a notifier watches end 0.
int signalPipe[2] = {-1, -1};

// Runs in signal context, where Qt calls and allocation are not allowed. write() is
// async-signal-safe, so one byte is all the handler hands over.
void onSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
}

// SIGINT and SIGTERM end the event loop through a socket pair, so the
// service shuts down from the loop rather than from the signal handler.
bool installStopSignals(QCoreApplication& app) {
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0) return false;
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [notifier] {
        // Switched off before quitting, so a second signal leaves an unread byte and does not
        // start another quit.
        notifier->setEnabled(false);
        char byte = 0;
        [[maybe_unused]] const auto got = ::read(signalPipe[0], &byte, 1);
        QCoreApplication::quit();
    });
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // Restartable system calls cut short by the signal resume instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    return sigaction(SIGINT, &action, nullptr) == 0 && sigaction(SIGTERM, &action, nullptr) == 0;
}

// `ok` is cleared on failure but not set on success, so one flag can gather several calls. "70000"
// parses but is out of range and "abc" does not parse: both print a message and return 0. As 0 is
// a valid port too, callers must look at `ok`.
quint16 portOption(const QCommandLineParser& parser, const QString& name, bool* ok) {
    bool valid = false;
    const uint value = parser.value(name).toUInt(&valid);
    if (!valid || value > 65535) {
        std::fprintf(stderr, "softdesk_local_service: --%s must be a port number 0..65535\n",
                     qPrintable(name));
        *ok = false;
        return 0;
    }
    return quint16(value);
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("softdesk_local_service"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Serves the back end's JSON-RPC methods, REST resources, server-event sockets and "
                       "Google sign-in page with "
                       "demo data on 127.0.0.1, plus test controls and a reachability probe target.\n"
                       "On start it prints one line: listening port=N control-port=N probe-port=N"));
    parser.addHelpOption();
    const QCommandLineOption port(
        QStringLiteral("port"),
        QStringLiteral("Port of the wire contract (every URL of the env file; 0 picks a "
                       "free port). Default 18080."),
        QStringLiteral("N"), QStringLiteral("18080"));
    const QCommandLineOption controlPort(
        QStringLiteral("control-port"),
        QStringLiteral("Port of the test controls (JSON over HTTP; 0 picks a free "
                       "port). Default 18081."),
        QStringLiteral("N"), QStringLiteral("18081"));
    const QCommandLineOption probePort(
        QStringLiteral("probe-port"),
        QStringLiteral("Port of the plain TCP listener that serves as the internet "
                       "reachability probe target (0 picks a free port). Default 18053."),
        QStringLiteral("N"), QStringLiteral("18053"));
    const QCommandLineOption dataFile(QStringLiteral("data"),
                                      QStringLiteral("Demo data file (JSON) instead of the built-in one."),
                                      QStringLiteral("FILE"));
    const QCommandLineOption quiet(QStringLiteral("quiet"), QStringLiteral("Write no line per request."));
    const QCommandLineOption kamailioAcc(
        QStringLiteral("kamailio-acc"),
        QStringLiteral("Directory where Kamailio's acc module writes its call records (acc_*.log): the calls "
                       "through it join the calls list and the missed calls."),
        QStringLiteral("DIR"));
    parser.addOptions({port, controlPort, probePort, dataFile, quiet, kamailioAcc});
    parser.process(app);

    // All three ports are read before leaving, so one run reports every bad one.
    bool ok = true;
    const quint16 mainPortValue = portOption(parser, port.names().first(), &ok);
    const quint16 controlPortValue = portOption(parser, controlPort.names().first(), &ok);
    const quint16 probePortValue = portOption(parser, probePort.names().first(), &ok);
    if (!ok) return 2;

    QFile file(parser.isSet(dataFile) ? parser.value(dataFile) : QStringLiteral(":/local_service/demo.json"));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "softdesk_local_service: cannot read %s: %s\n", qPrintable(file.fileName()),
                     qPrintable(file.errorString()));
        return 2;
    }
    local_service::DemoData data;
    try {
        data = local_service::DemoData::fromJson(file.readAll());
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "softdesk_local_service: bad demo data in %s: %s\n", qPrintable(file.fileName()),
                     failure.what());
        return 2;
    }

    // Needs the application object for its notifier, and comes before listening. A signal that
    // arrives before exec() leaves its byte in the socket, and the loop stops on it once started.
    if (!installStopSignals(app)) {
        std::fprintf(stderr, "softdesk_local_service: cannot install the signal handlers\n");
        return 2;
    }

    // Declared after `app`, so it is destroyed first, while the application object still exists.
    local_service::LocalService service(std::move(data), parser.isSet(quiet));
    if (parser.isSet(kamailioAcc)) service.setKamailioAccDir(parser.value(kamailioAcc));
    QString error;
    if (!service.listen(mainPortValue, controlPortValue, probePortValue, &error)) {
        std::fprintf(stderr, "softdesk_local_service: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("listening port=%u control-port=%u probe-port=%u\n", unsigned(service.port()),
                unsigned(service.controlPort()), unsigned(service.probePort()));
    // Stdout into a pipe is block-buffered: without the flush, a parent process waiting for the
    // line would not see it until exit.
    std::fflush(stdout);

    const int code = app.exec();
    std::fprintf(stderr, "softdesk_local_service: stopped\n");
    return code;
}
