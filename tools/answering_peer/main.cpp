// softdesk_answering_peer: a demo account that answers every call through
// the project's Kamailio after a ring and plays a tone into it, so the demo
// window has someone to call. Built from the application's own SIP agent and
// media engine.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QSocketNotifier>
#include <QTextStream>
#include <QTimer>

#include <sys/socket.h>
#include <unistd.h>
#include <csignal>
#include <cstdio>

#include "answering_peer.h"

namespace {

// The handler writes to index 1 and the event loop reads from index 0. Global, because a signal
// handler gets no context argument.
int signalPipe[2] = {-1, -1};

// Only write() is called here, as it is one of the few functions allowed in a signal handler; Qt
// calls are not.
void onSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
}

// SIGINT and SIGTERM unregister and end the event loop from the loop, not
// from the signal handler.
bool installStopSignals(QCoreApplication& app, softdesk::tools::AnsweringPeer& peer) {
    // The sockets must exist before the handlers are installed, or an early signal would write to
    // descriptor -1.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0) return false;
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [notifier, &peer, &app] {
        // The first signal starts the shutdown; bytes from later ones stay unread, so it does not
        // start twice.
        notifier->setEnabled(false);
        char byte = 0;
        [[maybe_unused]] const auto got = ::read(signalPipe[0], &byte, 1);
        peer.stop();
        // The agent ends its calls and unregisters; a silent server does
        // not hold the exit up for long.
        QTimer::singleShot(1000, &app, &QCoreApplication::quit);
    });
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // System calls interrupted by the signal are resumed where the system supports it, instead of
    // failing with EINTR.
    action.sa_flags = SA_RESTART;
    return sigaction(SIGINT, &action, nullptr) == 0 && sigaction(SIGTERM, &action, nullptr) == 0;
}

// The account's password and domain from the demo's SIP user table (login,
// password, domain; tab-separated, "#" starts a comment), so no password
// has to be given on the command line.
bool readAccount(const QString& file, const QString& login, QString* password, QString* domain) {
    // The first row with the login wins, and the two results are written only when a row matches.
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return false;
    while (!f.atEnd()) {
        const QString line = QString::fromUtf8(f.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
        const QStringList fields = line.split(QLatin1Char('\t'));
        // The line was trimmed before the split, so a row with an empty last field loses its final
        // tab, comes out with two fields and is skipped.
        if (fields.size() >= 3 && fields[0] == login) {
            *password = fields[1];
            *domain = fields[2];
            return true;
        }
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("softdesk_answering_peer"));
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Registers a demo SIP account and answers every call after a ring with a tone."));
    parser.addHelpOption();
    const QCommandLineOption accounts(QStringLiteral("accounts"),
                                      QStringLiteral("The SIP user table (login, password, domain)."),
                                      QStringLiteral("file"));
    const QCommandLineOption login(QStringLiteral("login"), QStringLiteral("The SIP login (default 102)."),
                                   QStringLiteral("login"), QStringLiteral("102"));
    const QCommandLineOption server(
        QStringLiteral("server"), QStringLiteral("Kamailio's WebSocket URL (default wss://127.0.0.1:5071)."),
        QStringLiteral("url"), QStringLiteral("wss://127.0.0.1:5071"));
    const QCommandLineOption ca(QStringLiteral("ca"),
                                QStringLiteral("An extra CA file for the server's certificate."),
                                QStringLiteral("file"));
    const QCommandLineOption ring(QStringLiteral("ring-ms"),
                                  QStringLiteral("How long a call rings before the answer (default 2000)."),
                                  QStringLiteral("ms"), QStringLiteral("2000"));
    const QCommandLineOption tone(QStringLiteral("tone"),
                                  QStringLiteral("The tone played into a call, in Hz (default 440)."),
                                  QStringLiteral("hz"), QStringLiteral("440"));
    parser.addOptions({accounts, login, server, ca, ring, tone});
    // Handles --help and unknown options itself by printing a message and ending the program.
    parser.process(app);

    QString password;
    QString domain;
    // The table is read only if --accounts was given. A file that cannot be opened ends in the
    // same message as a missing login.
    if (!parser.isSet(accounts) ||
        !readAccount(parser.value(accounts), parser.value(login), &password, &domain)) {
        std::fprintf(stderr, "softdesk_answering_peer: login %s not found in --accounts\n",
                     qPrintable(parser.value(login)));
        return 2;
    }
    // toInt() returns 0 for text that is not a number. The flags tell that apart from a ring time
    // of 0, which is allowed and answers without a delay.
    bool ringOk = false;
    bool toneOk = false;
    const int ringMs = parser.value(ring).toInt(&ringOk);
    const int toneHz = parser.value(tone).toInt(&toneOk);
    // Accepts tones from 1 to 20000 Hz.
    if (!ringOk || ringMs < 0 || !toneOk || toneHz <= 0 || toneHz > 20000) {
        std::fprintf(stderr, "softdesk_answering_peer: bad --ring-ms or --tone\n");
        return 2;
    }
    const QUrl url(parser.value(server));
    // The host is required because the SIP address below is built from it.
    if (!url.isValid() || url.host().isEmpty()) {
        std::fprintf(stderr, "softdesk_answering_peer: bad --server\n");
        return 2;
    }

    softdesk::tools::AnsweringPeerOptions options;
    options.ringMs = ringMs;
    options.toneHz = toneHz;
    softdesk::sip::UaSettings& s = options.account;
    const QString hostPort = url.host() + QLatin1Char(':') + QString::number(url.port(5071));
    s.webSocketUrl = url.toString();
    s.sipUri = QStringLiteral("sip:%1@%2").arg(parser.value(login), hostPort);
    s.contactUri = s.sipUri + QStringLiteral(";transport=ws");
    s.authorizationUser = parser.value(login);
    s.displayName = parser.value(login);
    s.password = password;
    s.userAgent = QStringLiteral("softdesk_answering_peer");
    s.trustedCaFile = parser.value(ca);
    // Comes from the account table, so it may differ from the host in the server URL.
    s.sipDomain = domain;

    // Declared before the peer because the report callback refers to it: the peer is destroyed
    // first and can still report while it goes. Qt::endl flushes every line, so a script reading
    // the output sees it at once.
    QTextStream out(stdout);
    softdesk::tools::AnsweringPeer peer(std::move(options),
                                        [&out](const QString& line) { out << line << Qt::endl; });
    // Installed before the peer starts, so a signal during registration is handled too. One that
    // comes before exec() waits in the socket until the loop runs.
    if (!installStopSignals(app, peer)) {
        std::fprintf(stderr, "softdesk_answering_peer: cannot install the signal handlers\n");
        return 1;
    }
    QString error;
    // An account the agent rejects ends with 2, like bad arguments; 1 is kept for the signal
    // handlers.
    if (!peer.start(&error)) {
        std::fprintf(stderr, "softdesk_answering_peer: %s\n", qPrintable(error));
        return 2;
    }
    return app.exec();
}
