/*
 * Turns Qt's application signals into lifecycle states and passes them to the registered
 * listeners. initialization connects the signals, didChangeAppLifecycleState picks the callback
 * that matches the state, and the listener list dispatches it. Without a GUI application only the
 * detached state arrives from Qt, on quit.
 */
#include "base/app_lifecycle.h"

#include <QGuiApplication>
#include <QScreen>

namespace softdesk {

QString toString(AppLifecycleState state) {
    switch (state) {
    case AppLifecycleState::detached: return "detached";
    case AppLifecycleState::resumed: return "resumed";
    case AppLifecycleState::inactive: return "inactive";
    case AppLifecycleState::hidden: return "hidden";
    case AppLifecycleState::paused: return "paused";
    }
    // Reached only by a value outside the enum, such as one made by a cast.
    return "unknown";
}

AppLifecycle& AppLifecycle::instance() {
    static AppLifecycle lifecycle;
    return lifecycle;
}

AppLifecycle& appLifecycle() { return AppLifecycle::instance(); }

void AppLifecycle::addListener(const std::shared_ptr<AppLifecycleListener>& listener) {
    log.d("AppLifecycle:addListener");
    _listeners.add(listener);
}

void AppLifecycle::removeListener(const std::shared_ptr<AppLifecycleListener>& listener) {
    log.d("AppLifecycle:removeListener");
    _listeners.remove(listener);
}

// Asks Qt directly and keeps no state of its own, so it also works before initialization. Without
// a GUI application the answer is false.
bool AppLifecycle::isResumed() const {
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) &&
           QGuiApplication::applicationState() == Qt::ApplicationActive;
}

QCoro::Task<bool> AppLifecycle::initialization() {
    log.d("AppLifecycle:initialization");
    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        // Passing `this` as the context object ends the connection when this object is destroyed.
        connect(gui, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
            switch (s) {
            case Qt::ApplicationActive: didChangeAppLifecycleState(AppLifecycleState::resumed); break;
            case Qt::ApplicationInactive: didChangeAppLifecycleState(AppLifecycleState::inactive); break;
            case Qt::ApplicationHidden: didChangeAppLifecycleState(AppLifecycleState::hidden); break;
            case Qt::ApplicationSuspended: didChangeAppLifecycleState(AppLifecycleState::paused); break;
            }
        });
        connect(gui, &QGuiApplication::screenAdded, this, [this] { didChangeMetrics(); });
        connect(gui, &QGuiApplication::screenRemoved, this, [this] { didChangeMetrics(); });
    }
    // aboutToQuit belongs to the base application class, so this connection is made with or
    // without a GUI.
    if (auto* app = QCoreApplication::instance()) {
        connect(app, &QCoreApplication::aboutToQuit, this,
                [this] { didChangeAppLifecycleState(AppLifecycleState::detached); });
    }
    // The result is true even when no application object exists, and a successful run is not
    // repeated. The application object therefore has to be made before this runs.
    co_return true;
}

void AppLifecycle::didChangeAppLifecycleState(AppLifecycleState state) {
    log.d("AppLifecycle:didChangeAppLifecycleState state:" + toString(state));
    using Member = std::function<void()> AppLifecycleListener::*;
    // Points to the callback field chosen below, so that a single dispatch serves all five states.
    // For resumed it is onResumed, with the tag "AppLifecycle:onResumed:".
    Member member = nullptr;
    QString tag;
    switch (state) {
    case AppLifecycleState::detached:
        member = &AppLifecycleListener::onDetached;
        tag = "AppLifecycle:onDetached:";
        break;
    case AppLifecycleState::resumed:
        member = &AppLifecycleListener::onResumed;
        tag = "AppLifecycle:onResumed:";
        break;
    case AppLifecycleState::inactive:
        member = &AppLifecycleListener::onInactive;
        tag = "AppLifecycle:onInactive:";
        break;
    case AppLifecycleState::hidden:
        member = &AppLifecycleListener::onHidden;
        tag = "AppLifecycle:onHidden:";
        break;
    case AppLifecycleState::paused:
        member = &AppLifecycleListener::onPaused;
        tag = "AppLifecycle:onPaused:";
        break;
    }
    _listeners.dispatch(tag, [member](AppLifecycleListener& l) {
        // A listener may leave callbacks unset, and calling an empty std::function throws
        // std::bad_function_call.
        if (l.*member) (l.*member)();
    });
}

// AppLifecycleListener has no callback for these three events, so they end in the log.
void AppLifecycle::didChangeMetrics() { log.d("AppLifecycle:didChangeMetrics"); }
void AppLifecycle::didChangeAccessibilityFeatures() { log.d("AppLifecycle:didChangeAccessibilityFeatures"); }
void AppLifecycle::didHaveMemoryPressure() { log.d("AppLifecycle:didHaveMemoryPressure"); }

}  // namespace softdesk
