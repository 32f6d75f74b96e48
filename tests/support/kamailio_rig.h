#pragma once

// Starts the project's Kamailio (testing/kamailio/run-kamailio.sh) and sipp
// for a test, on 127.0.0.1 inside the test's private network namespace.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>

namespace softdesk::sip::test {

inline QString sourceDir() { return qEnvironmentVariable("SOFTDESK_SOURCE_DIR"); }

inline QString certDir() {
    return qEnvironmentVariable("SOFTDESK_BINARY_DIR") + QStringLiteral("/testing/certs");
}

inline bool portAnswers(quint16 port) {
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    const bool ok = socket.waitForConnected(200);
    socket.abort();
    return ok;
}

// Whether the server's WebSocket listener on `port` answers a plain HTTP
// request (its script replies 404). A listening socket takes connections
// into its backlog before the server's workers run, so a connection alone
// does not tell that a handshake will be answered.
inline bool webListenerAnswers(quint16 port, bool secure) {
    QSslSocket socket;
    socket.setPeerVerifyMode(QSslSocket::VerifyNone);
    if (secure)
        socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), port);
    else
        socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    if (!(secure ? socket.waitForEncrypted(1000) : socket.waitForConnected(1000))) return false;
    socket.write("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    QByteArray answer;
    while (answer.size() < 8 && socket.waitForReadyRead(1000))
        answer += socket.readAll();
    socket.abort();
    return answer.startsWith("HTTP/1.");
}

class KamailioRig {
public:
    ~KamailioRig() { stop(); }

    // Where the server writes its call records (acc_*.log).
    QString accDir() const { return _dir.path() + QStringLiteral("/kamailio/acc"); }

    // `extraUsers`: a table of test-only SIP users (login, password) that the
    // server provisions besides the demo users, kept for later restarts.
    bool start(const QString& extraUsers = {}) {
        if (!_dir.isValid()) return false;
        if (!extraUsers.isEmpty()) _extraUsers = extraUsers;
        _process = std::make_unique<QProcess>();
        _process->setProcessChannelMode(QProcess::MergedChannels);
        _process->setStandardOutputFile(_dir.path() + QStringLiteral("/kamailio.log"), QIODevice::Append);
        QStringList args{_dir.path() + QStringLiteral("/kamailio"), certDir()};
        if (!_extraUsers.isEmpty()) args << _extraUsers;
        _process->start(sourceDir() + QStringLiteral("/testing/kamailio/run-kamailio.sh"), args);
        if (!_process->waitForStarted(5000)) return false;
        // Ready when both WebSocket listeners answer (a loaded machine can
        // take seconds to start the server's workers).
        return QTest::qWaitFor(
            [] { return webListenerAnswers(5070, false) && webListenerAnswers(5071, true); }, 20000);
    }

    // False once the server has gone away on its own (its log tells why).
    bool running() const { return _process && _process->state() == QProcess::Running; }

    // The end of the server's log, for a test that lost it.
    QString logTail(int lines = 40) const {
        const QStringList all = log().split(QLatin1Char('\n'));
        return all.mid(std::max(0, int(all.size()) - lines)).join(QLatin1Char('\n'));
    }

    void stop() {
        if (!_process) return;
        if (_process->state() != QProcess::NotRunning) {
            _process->terminate();
            if (!_process->waitForFinished(5000)) {
                _process->kill();
                _process->waitForFinished(2000);
            }
        }
        _process.reset();
        // Its children leave with it; wait until the ports are free again.
        (void)QTest::qWaitFor([] { return !portAnswers(5070) && !portAnswers(5071); }, 5000);
    }

    QString log() const {
        QFile f(_dir.path() + QStringLiteral("/kamailio.log"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

private:
    QTemporaryDir _dir;
    std::unique_ptr<QProcess> _process;
    QString _extraUsers;
};

// One sipp run of a scenario from tests/integration/sip/sipp/.
class Sipp {
public:
    ~Sipp() {
        if (_process.state() != QProcess::NotRunning) {
            _process.kill();
            _process.waitForFinished(2000);
        }
    }

    // As a caller: sends to Kamailio's UDP side, calling `user`. `extra`:
    // more sipp arguments (e.g. "-key", name, value for a scenario's [name]).
    void startCaller(const QString& scenario, const QString& user, int localPort,
                     const QStringList& extra = {}) {
        start(QStringList{QStringLiteral("127.0.0.1:5060"), QStringLiteral("-s"), user} + extra, scenario,
              localPort);
    }
    // As an answerer on `localPort` (reached as user "sipp<port>").
    void startAnswerer(const QString& scenario, int localPort, const QStringList& extra = {}) {
        start(extra, scenario, localPort);
    }

    // Running and listening: its UDP port is bound, so nothing sent to it is
    // lost to a sipp that has not opened its socket yet. A short scenario
    // that already ran to its end counts as started (finishedOk tells how).
    bool waitForStarted(int timeoutMs = 10000) {
        return QTest::qWaitFor(
            [this] {
                if (_process.state() == QProcess::Running) return udpPortBound(_port);
                return _ran && _process.state() == QProcess::NotRunning;
            },
            timeoutMs);
    }
    // True when sipp ended with every call successful.
    bool finishedOk(int timeoutMs = 30000) {
        // The agent under test runs on this thread: keep its event loop going.
        if (!QTest::qWaitFor([this] { return _process.state() == QProcess::NotRunning; }, timeoutMs))
            return false;
        return _process.exitStatus() == QProcess::NormalExit && _process.exitCode() == 0;
    }
    QString output() { return QString::fromUtf8(_process.readAll()); }
    QString errors() const {
        QString all;
        for (const QString& name : QDir(_dir.path()).entryList({QStringLiteral("*errors.log")})) {
            QFile f(_dir.path() + QLatin1Char('/') + name);
            if (f.open(QIODevice::ReadOnly)) all += QString::fromUtf8(f.readAll().right(4000));
        }
        return all;
    }

    // Every message sipp sent and received (its -trace_msg file).
    QString messages() const {
        QString all;
        for (const QString& name : QDir(_dir.path()).entryList({QStringLiteral("*messages.log")})) {
            QFile f(_dir.path() + QLatin1Char('/') + name);
            if (f.open(QIODevice::ReadOnly)) all += QString::fromUtf8(f.readAll());
        }
        return all;
    }

private:
    // Whether a socket of this network namespace is bound to 127.0.0.1:port
    // over UDP (read from the kernel's table: probing by binding would race
    // with sipp's own bind).
    static bool udpPortBound(int port) {
        QFile table(QStringLiteral("/proc/net/udp"));
        if (!table.open(QIODevice::ReadOnly)) return false;
        const QByteArray local = "0100007F:" + QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
        const QList<QByteArray> lines = table.readAll().split('\n');
        return std::any_of(lines.begin(), lines.end(), [&](const QByteArray& line) {
            return line.simplified().split(' ').value(1) == local;
        });
    }

    void start(QStringList args, const QString& scenario, int localPort) {
        _port = localPort;
        QObject::connect(&_process, &QProcess::started, [this] { _ran = true; });
        args << QStringLiteral("-sf")
             << sourceDir() + QStringLiteral("/tests/integration/sip/sipp/") + scenario
             << QStringLiteral("-i") << QStringLiteral("127.0.0.1") << QStringLiteral("-p")
             << QString::number(localPort) << QStringLiteral("-m") << QStringLiteral("1")
             << QStringLiteral("-nostdin") << QStringLiteral("-timeout") << QStringLiteral("25s")
             << QStringLiteral("-timeout_error") << QStringLiteral("-trace_err")
             << QStringLiteral("-trace_msg") << QStringLiteral("-mi") << QStringLiteral("127.0.0.1")
             << QStringLiteral("-mp") << QString::number(localPort + 1000);
        _process.setWorkingDirectory(_dir.path());
        _process.setProcessChannelMode(QProcess::MergedChannels);
        _process.start(QStringLiteral("sipp"), args);
    }

    QTemporaryDir _dir;
    QProcess _process;
    int _port = 0;
    bool _ran = false;
};

}  // namespace softdesk::sip::test
