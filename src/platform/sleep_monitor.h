#pragma once

#include <QDBusConnection>
#include <QObject>

namespace softdesk {

// The computer's sleep, wake and end-of-session notices: logind's
// PrepareForSleep and PrepareForShutdown on the system bus and the session
// manager's request to save (the end of the session). Reports them as the
// texts "sleep", "woke_up" and "terminate_app".
class SleepMonitor : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kService = "org.freedesktop.login1";
    static constexpr const char* kPath = "/org/freedesktop/login1";
    static constexpr const char* kInterface = "org.freedesktop.login1.Manager";

    explicit SleepMonitor(QDBusConnection systemBus, QObject* parent = nullptr);

    bool listening() const { return _listening; }

signals:
    void notification(const QString& text);

private slots:
    void onPrepareForSleep(bool start);
    void onPrepareForShutdown(bool start);

private:
    QDBusConnection _bus;
    bool _listening = false;
};

}  // namespace softdesk
