#pragma once

// Starts a private PulseAudio daemon (testing/pulseaudio/pulse-daemon) for
// one test executable and points this process at it. Call start() before
// anything talks to PulseAudio.

#include <QByteArray>
#include <QProcess>
#include <QTemporaryDir>
#include <QtGlobal>

namespace softdesk::media::test {

class PulseFixture {
public:
    bool start() {
        if (!_dir.isValid()) return false;
        QProcess p;
        p.start(script(), {QStringLiteral("start"), _dir.path()});
        if (!p.waitForFinished(10000) || p.exitCode() != 0) {
            qWarning("pulse-daemon: %s", p.readAllStandardError().constData());
            return false;
        }
        _server = p.readAllStandardOutput().trimmed();
        qputenv("PULSE_SERVER", _server);
        _running = true;
        return true;
    }

    void stop() {
        if (!_running) return;
        QProcess::execute(script(), {QStringLiteral("stop"), _dir.path()});
        _running = false;
    }

    ~PulseFixture() { stop(); }

    // pactl against this daemon; gives its standard output.
    QString pactl(const QStringList& arguments) const {
        QProcess p;
        p.start(QStringLiteral("pactl"), arguments);
        p.waitForFinished(10000);
        return QString::fromUtf8(p.readAllStandardOutput());
    }

    QByteArray server() const { return _server; }

private:
    static QString script() {
        return qEnvironmentVariable("SOFTDESK_SOURCE_DIR") +
               QStringLiteral("/testing/pulseaudio/pulse-daemon");
    }

    QTemporaryDir _dir{QStringLiteral("/tmp/softdesk-pulse-XXXXXX")};
    QByteArray _server;
    bool _running = false;
};

}  // namespace softdesk::media::test
