#include "platform/termination_signals.h"

#include "base/app_logs.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <csignal>

namespace softdesk::termination_signals {

namespace {

// The write end is all a signal handler may touch.
int gSignalPipe[2] = {-1, -1};
constexpr int kTerminationSignals[] = {SIGTERM, SIGINT, SIGHUP};

void onTerminationSignal(int signal) {
    // The next one is not caught: a second request ends the process.
    std::signal(signal, SIG_DFL);
    const unsigned char number = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t written = ::write(gSignalPipe[1], &number, 1);
}

}  // namespace

bool install(std::function<void(int)> onSignal) {
    if (gSignalPipe[0] >= 0) return true;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, gSignalPipe) != 0) {
        log.e("termination_signals:install", ErrorInfo(QStringLiteral("no socket pair")));
        return false;
    }
    ::fcntl(gSignalPipe[1], F_SETFL, ::fcntl(gSignalPipe[1], F_GETFL) | O_NONBLOCK);
    // exit(), not quit(): a GUI application's quit() first asks every window
    // to close, and a window that intercepts closing (to ask the user) would
    // keep the process running; aboutToQuit is emitted either way.
    if (!onSignal) onSignal = [](int) { QCoreApplication::exit(0); };
    auto* notifier = new QSocketNotifier(gSignalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [onSignal = std::move(onSignal)] {
        unsigned char number = 0;
        if (::read(gSignalPipe[0], &number, 1) != 1) return;
        log.i("termination_signals: signal " + QString::number(number) + ", quitting");
        onSignal(number);
    });
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : kTerminationSignals)
        ::sigaction(signal, &action, nullptr);
    return true;
}

}  // namespace softdesk::termination_signals
