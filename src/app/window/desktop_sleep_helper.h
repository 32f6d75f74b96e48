#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

namespace softdesk {

class SleepMonitor;

// The one handler of the computer's sleep notices for the process: the most
// recently made helper owns it. "woke_up" runs `wokeUp`; "terminate_app" runs
// `terminateApp` or, without it, ends the application.
class DesktopSleepHelper {
public:
    using Callback = std::function<QCoro::Task<>()>;

    explicit DesktopSleepHelper(Callback wokeUp = {}, Callback terminateApp = {});
    ~DesktopSleepHelper();

    // Handles one notice ("sleep", "woke_up", "terminate_app", anything else).
    QCoro::Task<> onNotification(QString text);

    bool isCurrent() const;

    // The source of the notices; the system bus's logind by default. Tests
    // set their own before making helpers.
    static void setSource(SleepMonitor* monitor);
    static SleepMonitor* source();

private:
    Callback _wokeUp;
    Callback _terminateApp;
    std::shared_ptr<int> _token;
};

}  // namespace softdesk
