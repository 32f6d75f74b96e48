#pragma once

#include "base/app.h"
#include "base/listener_list.h"

#include <QObject>

#include <functional>

namespace softdesk {

struct AppLifecycleListener {
    std::function<void()> onDetached;
    std::function<void()> onResumed;
    std::function<void()> onInactive;
    std::function<void()> onHidden;
    std::function<void()> onPaused;
};

enum class AppLifecycleState { detached, resumed, inactive, hidden, paused };
QString toString(AppLifecycleState state);

// Follows the application's lifecycle (Qt's application state and quit) and
// tells every registered listener.
class AppLifecycle : public QObject, public App {
    Q_OBJECT
public:
    void addListener(const std::shared_ptr<AppLifecycleListener>& listener);
    void removeListener(const std::shared_ptr<AppLifecycleListener>& listener);
    qsizetype listenerCount() const { return _listeners.size(); }

    // The application state at the moment of the call.
    bool isResumed() const;

    void didChangeAppLifecycleState(AppLifecycleState state);
    void didChangeMetrics();
    void didChangeAccessibilityFeatures();
    void didHaveMemoryPressure();

    static AppLifecycle& instance();

protected:
    QCoro::Task<bool> initialization() override;
    QString serviceName() const override { return "AppLifecycle"; }

private:
    ListenerList<AppLifecycleListener> _listeners;
};

AppLifecycle& appLifecycle();

}  // namespace softdesk
