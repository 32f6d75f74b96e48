/*
 * Builds, wires and tears down the controllers that live while the main shell is open. The
 * constructor borrows repositories from the registry, makes the power dialer and the call engine
 * for a stored user, and then the shell's controller, which gets raw pointers to both. A failure
 * in either stage is logged and leaves null members, so later methods test the pointers before
 * use. observe() ties the shell to a navigator, close() ends a session while the objects stay
 * readable, and shutdown() ends the process with a bounded wait for the engine.
 */
#include "root/core_scope.h"

#include "app/deep_linking/app_deep_linking.h"
#include "app/notifications/notification_taskbar.h"
#include "app/window/app_window_manager.h"
#include "base/app_logs.h"
#include "base/task_helper.h"
#include "bloc/core/core_bloc.h"
#include "bloc/power_dialer/power_dialer_bloc.h"
#include "bloc/settings/application_settings_bloc.h"
#include "bloc/voip/voip_bloc.h"
#include "repositories/audio_device_repository.h"
#include "repositories/authentication_repository.h"
#include "repositories/call_history_repository.h"
#include "repositories/call_statistic_repository.h"
#include "repositories/check_project_status_and_is_tbx_enabled_repository.h"
#include "repositories/clients_on_site_repository.h"
#include "repositories/contact_book_repository.h"
#include "repositories/events_repository.h"
#include "repositories/messenger_api_repository.h"
#include "repositories/power_dialer_repository.h"
#include "repositories/scout_info_repository.h"
#include "repositories/settings_repository.h"
#include "repositories/sipua_repository.h"
#include "repositories/telephony_data_store_repository.h"
#include "repositories/tools_repository.h"
#include "repositories/user_repository.h"
#include "repositories/version_repository.h"
#include "root/call_history_adapters.h"
#include "root/core_platform_adapters.h"
#include "root/repository_providers.h"
#include "root/voip_platform_adapters.h"
#include "ui/navigation/navigator.h"

#include <QCoreApplication>

namespace softdesk {

namespace {

template <typename R>
R* lookUp(RepositoryProviders* repositories) {
    // has() is asked first, so a repository that is not registered becomes null and the caller
    // decides whether it can do without it.
    return repositories->has<R>() ? &repositories->get<R>() : nullptr;
}

CoreRepositories coreRepositories(RepositoryProviders* r) {
    // The pointers are borrowed from the registry, which must outlive the shell's controller. A
    // registry holding just a UserRepository sets user and leaves the other twelve fields assigned
    // here null.
    CoreRepositories c;
    c.audioDevices = lookUp<AudioDeviceRepository>(r);
    c.authentication = lookUp<AuthenticationRepository>(r);
    c.callStatistic = lookUp<CallStatisticRepository>(r);
    c.projectStatus = lookUp<CheckProjectStatusAndIsTbxEnabledRepository>(r);
    c.clientsOnSite = lookUp<ClientsOnSiteRepository>(r);
    c.contactBook = lookUp<ContactBookRepository>(r);
    c.events = lookUp<EventsRepository>(r);
    c.scoutInfo = lookUp<ScoutInfoRepository>(r);
    c.taskbar = lookUp<NotificationTaskbarRepository>(r);
    c.settings = lookUp<SettingsRepository>(r);
    c.tools = lookUp<ToolsRepository>(r);
    c.user = lookUp<UserRepository>(r);
    c.version = lookUp<VersionRepository>(r);
    return c;
}

// A store that throws while being read counts as no user: the error is logged and the constructor
// goes on without a call engine.
bool hasStoredUser(RepositoryProviders* repositories) {
    if (!repositories->has<UserRepository>()) return false;
    try {
        return repositories->get<UserRepository>().getUser().has_value();
    } catch (...) {
        log.e("CoreScope:hasStoredUser", ErrorInfo::fromCurrentException());
        return false;
    }
}

}  // namespace

CoreScope::CoreScope(RepositoryProviders* repositories, QObject* parent, CoreScopeOptions options)
    : QObject(parent), _options(std::move(options)) {
    log.d("CoreScope:constructor");
    // Only a registry without the user store (tests of the routing) gets
    // here without one: then there is no session to judge, and no controller.
    if (!repositories || !repositories->has<UserRepository>()) return;
    const bool signedIn = hasStoredUser(repositories);
    // The call-history caches: warmed by the shell, refreshed by the engine.
    if (CallHistoryRepository* history = lookUp<CallHistoryRepository>(repositories))
        _callHistory = std::make_unique<RepositoryCallHistory>(history);
    if (!signedIn) log.w("CoreScope:constructor", "no signed-in user: no call engine");
    // If either condition fails, _voip and _powerDialer stay null and the shell's controller below
    // is still made, with null for both.
    if (signedIn && repositories->has<SIPUARepository>()) {
        try {
            _player = std::make_unique<GeneralPlayer>();
            _desktop = std::make_unique<AppCallDesktop>();
            VoIPCollaborators c;
            // The engine gets raw pointers to members of this scope, which keeps the player, the
            // desktop and the call history alive until after the destructor has reset _voip.
            c.player = _player.get();
            c.desktop = _desktop.get();
            if (repositories->has<AuthenticationRepository>()) {
                _signOut =
                    std::make_shared<AuthenticationSignOut>(&repositories->get<AuthenticationRepository>());
                c.signOut = _signOut;
            }
            c.scoutInfoRepository = lookUp<ScoutInfoRepository>(repositories);
            c.callHistory = _callHistory.get();
            // The power dialer comes before the engine, which drives it.
            if (PowerDialerRepository* rows = lookUp<PowerDialerRepository>(repositories)) {
                _powerDialer = std::make_unique<PowerDialerBloc>(
                    rows, &repositories->get<UserRepository>(),
                    &repositories->get<TelephonyDataStoreRepository>(),
                    &repositories->get<SettingsRepository>(), lookUp<EventsRepository>(repositories));
                c.powerDialer = _powerDialer.get();
            }
            // The starting link is dialled once, by the first engine that connects.
            c.initialNumber = [] { return appDeepLinking().takeInitialNumber(); };
            _voip = std::make_unique<VoIPBloc>(&repositories->get<SIPUARepository>(),
                                               &repositories->get<UserRepository>(),
                                               &repositories->get<SettingsRepository>(),
                                               &repositories->get<TelephonyDataStoreRepository>(), c);
            // The two refer to each other: the engine received the dialer through c, but the
            // dialer can learn of the engine only now that it exists.
            if (_powerDialer) _powerDialer->attachVoIP(_voip.get());
            _sipHints = std::make_unique<SipReconnectHints>(&repositories->get<SIPUARepository>());
        } catch (...) {
            log.e("CoreScope:constructor", ErrorInfo::fromCurrentException());
            // The engine holds a pointer to the dialer, so it is dropped first. If the VoIPBloc
            // constructor throws, _voip is still null but _powerDialer is already set; both end
            // null and the shell starts with neither.
            _voip.reset();
            _powerDialer.reset();
        }
    }

    // The shell's controller: without a stored user it signs out by itself.
    try {
        CoreCollaborators c;
        c.voip = _voip.get();
        c.powerDialer = _powerDialer.get();
        // _window is filled only when the options bring no window. It then doubles as the sign,
        // tested further down, that the application's own window is in use and its signals must be
        // connected.
        if (!_options.window) {
            _window = std::make_unique<AppCoreWindow>();
            _options.window = _window.get();
        }
        c.window = _options.window;
        _applicationSettings =
            std::make_unique<ApplicationSettingsBloc>(lookUp<SettingsRepository>(repositories));
        _appSettings = std::make_unique<SettingsCoreAppSettings>(_applicationSettings.get());
        c.appSettings = _appSettings.get();
        if (MessengerAPIRepository* messenger = lookUp<MessengerAPIRepository>(repositories)) {
            _messenger = std::make_unique<MessengerCoreMessenger>(messenger);
            c.messenger = _messenger.get();
        }
        c.callHistory = _callHistory.get();
        c.notifications = _options.notifications;
        c.isOnline = _options.isOnline;
        c.isResumed = _options.isResumed;
        // Made last, because c holds pointers to the objects built above.
        _core = std::make_unique<CoreBloc>(coreRepositories(repositories), c, _options.timings);
        _core->add(ApplyAppSettingsEvent{});
    } catch (...) {
        log.e("CoreScope:constructor core", ErrorInfo::fromCurrentException());
        // Also drops a controller that was built but whose first event threw, so a non-null _core
        // means the whole block succeeded.
        _core.reset();
    }

    if (_core && _window) {
        // The application's window: its close button and resizes reach the shell.
        connect(&appWindowManager(), &AppWindowManager::resized, this, [this] {
            // The destructor resets _core while this connection still exists, since QObject
            // disconnects later; a resize in between must find the null.
            if (_core) _core->onWindowResized();
        });
        connect(&appWindowManager(), &AppWindowManager::closeRequested, this, [this] {
            if (_core) _core->onWindowClose();
        });
    }

    if (QCoreApplication* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, [this] { shutdown(); });
}

CoreScope::~CoreScope() {
    log.d("CoreScope:destructor");
    close();
    // Each controller goes before the ones it was handed: the shell's has the engine and the
    // dialer, and the engine has the dialer.
    _core.reset();
    _voip.reset();
    _powerDialer.reset();
}

void CoreScope::observe(Navigator* navigator) {
    log.d("CoreScope:observe");
    // Without a controller there is nobody to report to. QvdApp calls this before it pushes
    // "/core", so that push is already observed.
    if (!navigator || !_core) return;
    if (_navigator && _routeHistory) _navigator->removeObserver(_routeHistory);
    _navigator = navigator;
    _routeHistory = std::make_shared<CoreRouteHistory>(_core.get());
    navigator->addObserver(_routeHistory);
}

// Runs from QvdApp at sign-out and again from the destructor; the isClosed() tests let a later run
// skip what has closed. Nothing is reset here.
void CoreScope::close() {
    log.d("CoreScope:close");
    // _navigator is a QPointer and turns null if the navigator was deleted first. The history is
    // detached in either case, since it is shared and holds a raw pointer to _core.
    if (_navigator && _routeHistory) _navigator->removeObserver(_routeHistory);
    if (_routeHistory) _routeHistory->detach();
    // The shell's controller drives the engine: it goes first.
    if (_core && !_core->isClosed()) startTask(_core->close(), QStringLiteral("CoreScope:close core"));
    if (_applicationSettings && !_applicationSettings->isClosed())
        startTask(_applicationSettings->close(), QStringLiteral("CoreScope:close application settings"));
    if (_powerDialer && !_powerDialer->isClosed())
        startTask(_powerDialer->close(), QStringLiteral("CoreScope:close power dialer"));
    if (_voip && !_voip->isClosed()) startTask(_voip->close(), QStringLiteral("CoreScope:close"));
}

void CoreScope::shutdown(int timeoutMs) {
    log.d("CoreScope:shutdown");
    if (_routeHistory) _routeHistory->detach();
    if (_core && !_core->isClosed()) startTask(_core->close(), QStringLiteral("CoreScope:shutdown core"));
    if (_applicationSettings && !_applicationSettings->isClosed())
        startTask(_applicationSettings->close(), QStringLiteral("CoreScope:shutdown application settings"));
    if (_powerDialer && !_powerDialer->isClosed())
        startTask(_powerDialer->close(), QStringLiteral("CoreScope:shutdown power dialer"));
    // The engine gets a direct call with a time limit rather than a started task, because at
    // aboutToQuit the event loop is ending and cannot be relied on to carry a task on. The limit
    // covers the engine only.
    if (_voip && !_voip->isClosed()) _voip->shutdown(timeoutMs);
}

}  // namespace softdesk
