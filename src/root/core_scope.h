#pragma once

// The controllers of the "/core" route: made when the signed-in user enters
// the main shell, closed when the route is left (sign-out) or the process
// ends. The power dialer and the call engine come first, then the app-wide
// settings controller, and the shell's controller last (it drives the
// others).

#include "bloc/core/core_collaborators.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <memory>

namespace softdesk {

class AppCallDesktop;
class ApplicationSettingsBloc;
class AuthenticationSignOut;
class CoreBloc;
class CoreRouteHistory;
class GeneralPlayer;
class Navigator;
class RepositoryCallHistory;
class PowerDialerBloc;
class RepositoryProviders;
class SipReconnectHints;
class VoIPBloc;

// What a test puts in place of the desktop: the window, the toasts, the
// connectivity check and the shell's intervals. Absent parts are the
// application's own.
struct CoreScopeOptions {
    CoreWindow* window = nullptr;
    NotificationsManager* notifications = nullptr;
    std::function<QCoro::Task<bool>()> isOnline;
    std::function<bool()> isResumed;
    CoreTimings timings;
};

class CoreScope : public QObject {
    Q_OBJECT
public:
    // Builds the engine and the shell's controller from the registry's
    // repositories; the engine starts the SIP agent of the stored user.
    // Without a stored user no engine is made and the shell's controller
    // signs out; without a registry nothing is made.
    explicit CoreScope(RepositoryProviders* repositories, QObject* parent = nullptr,
                       CoreScopeOptions options = {});
    // Closes the shell's controller, then the others (the agent unregisters
    // and stops).
    ~CoreScope() override;

    VoIPBloc* voipBloc() const { return _voip.get(); }
    CoreBloc* coreBloc() const { return _core.get(); }
    PowerDialerBloc* powerDialerBloc() const { return _powerDialer.get(); }
    // The app-wide one, which stores the window's size.
    ApplicationSettingsBloc* applicationSettingsBloc() const { return _applicationSettings.get(); }

    // Hands the navigator's route history to the shell from now on.
    void observe(Navigator* navigator);

    // The end of the session: the route's controllers close now (the agent
    // unregisters), the objects stay until the shell page that reads them
    // is gone.
    void close();

    // The end of the process: the shell's controller closes, live calls get
    // their BYE and the account is unregistered, waiting at most
    // `timeoutMs`. Runs on aboutToQuit.
    void shutdown(int timeoutMs = 3000);

private:
    CoreScopeOptions _options;
    std::unique_ptr<GeneralPlayer> _player;
    std::unique_ptr<AppCallDesktop> _desktop;
    std::shared_ptr<AuthenticationSignOut> _signOut;
    std::unique_ptr<RepositoryCallHistory> _callHistory;
    std::unique_ptr<PowerDialerBloc> _powerDialer;
    std::unique_ptr<VoIPBloc> _voip;
    std::unique_ptr<SipReconnectHints> _sipHints;
    std::unique_ptr<CoreWindow> _window;
    std::unique_ptr<ApplicationSettingsBloc> _applicationSettings;
    std::unique_ptr<CoreAppSettings> _appSettings;
    std::unique_ptr<CoreMessenger> _messenger;
    std::unique_ptr<CoreBloc> _core;
    std::shared_ptr<CoreRouteHistory> _routeHistory;
    QPointer<Navigator> _navigator;
};

}  // namespace softdesk
