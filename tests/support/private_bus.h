#pragma once

// A private D-Bus session bus for one test: dbus-daemon started by the test
// and stopped with it, so tests never touch the user's bus and run in parallel.

#include <QDBusConnection>
#include <QProcess>
#include <QString>

#include <memory>

namespace softdesk::test {

class PrivateBus {
public:
    PrivateBus() {
        _daemon.setProgram("dbus-daemon");
        _daemon.setArguments({"--session", "--nofork", "--nopidfile", "--print-address=1"});
        _daemon.start();
        if (!_daemon.waitForStarted(5000)) return;
        while (_address.isEmpty() && _daemon.waitForReadyRead(5000)) {
            _address = QString::fromUtf8(_daemon.readLine()).trimmed();
        }
    }
    ~PrivateBus() {
        for (const QString& name : _names)
            QDBusConnection::disconnectFromBus(name);
        _daemon.terminate();
        if (!_daemon.waitForFinished(3000)) _daemon.kill();
    }

    bool isRunning() const { return !_address.isEmpty(); }
    const QString& address() const { return _address; }

    // A new connection to the private bus under a name of the caller's.
    QDBusConnection connect(const QString& name) {
        _names << name;
        return QDBusConnection::connectToBus(_address, name);
    }

private:
    QProcess _daemon;
    QString _address;
    QStringList _names;
};

}  // namespace softdesk::test
