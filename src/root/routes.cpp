/*
 * Maps the three root paths to builders that create a page widget when they are called. The login
 * and core builders carry the application pointer and look up the repository registry through it
 * at that moment, so a page gets whatever is registered when it opens. Absent pieces are
 * tolerated: login falls back to a plain label, and the core page receives a context whose
 * unfilled fields keep their defaults.
 */
#include "root/routes.h"

#include "base/app_logs.h"
#include "bloc/core/view/core_page.h"
#include "bloc/login/login_view.h"
#include "bloc/settings/view/notifications_and_sounds_settings_view.h"
#include "bloc/splash/splash_page.h"
#include "repositories/app_info_repository.h"
#include "repositories/audio_device_repository.h"
#include "repositories/authentication_repository.h"
#include "repositories/call_history_repository.h"
#include "repositories/clients_on_site_repository.h"
#include "repositories/contact_book_repository.h"
#include "repositories/events_repository.h"
#include "repositories/messenger_api_repository.h"
#include "repositories/mini_crm_repository.h"
#include "repositories/scout_info_repository.h"
#include "repositories/settings_repository.h"
#include "repositories/telephony_data_store_repository.h"
#include "repositories/tools_repository.h"
#include "repositories/user_repository.h"
#include "root/core_scope.h"
#include "root/qvd_app.h"
#include "root/repository_providers.h"
#include "root/voip_platform_adapters.h"

#include <QLabel>

namespace softdesk {

namespace {
// The label is made without a parent, so whoever receives the pointer must take ownership of it.
QWidget* placeholderPage(const QString& name, const QString& text) {
    auto* page = new QLabel(text);
    page->setObjectName(name);
    page->setAlignment(Qt::AlignCenter);
    return page;
}

// "/login": the login page over the registry's session repository, with
// the notice of the route's LoginRoutesArguments.
QWidget* loginPage(QvdApp* app, const QVariant& arguments) {
    // Keeps its defaults when the route is opened without arguments. That is a normal case and is
    // not logged; only a valid value of some other type reaches the warning below.
    LoginRoutesArguments args;
    if (arguments.canConvert<LoginRoutesArguments>()) {
        args = arguments.value<LoginRoutesArguments>();
    } else if (arguments.isValid()) {
        log.w("routes:/login arguments are not LoginRoutesArguments; shown without a notice");
    }
    // A null app is treated like an app without a registry. has() is asked before get() because
    // get() throws for an unregistered type.
    RepositoryProviders* repositories = app ? app->repositories() : nullptr;
    if (!repositories || !repositories->has<AuthenticationRepository>()) {
        // Only a root view without a registry (tests of the routing) gets here.
        log.w("routes:/login no AuthenticationRepository; a placeholder stands in");
        return placeholderPage("LoginView", QObject::tr("Log in"));
    }
    // get() builds the repository if this is its first lookup. The registry goes on owning it and
    // the page is handed a plain pointer.
    return new LoginView(&repositories->get<AuthenticationRepository>(), args.message, args.link,
                         args.linkText);
}

// "/core": the shell over the controllers of the route's scope.
QWidget* corePage(QvdApp* app) {
    CorePageContext context;
    if (app) {
        context.authentication = app->authenticationBloc();
        // The scope may be null; these three fields then keep their defaults while the
        // repositories below are still filled in.
        if (CoreScope* scope = app->coreScope()) {
            context.voip = scope->voipBloc();
            context.core = scope->coreBloc();
            context.powerDialer = scope->powerDialerBloc();
        }
        if (RepositoryProviders* r = app->repositories(); r && r->has<TelephonyDataStoreRepository>())
            context.telephony = &r->get<TelephonyDataStoreRepository>();
        if (RepositoryProviders* r = app->repositories()) {
            // Each has() guards its get(), so an unregistered type is skipped instead of throwing.
            // As get() also builds, opening this page creates the registered repositories listed
            // here that no earlier lookup has built, in the order of these lines.
            if (r->has<AppInfoRepository>()) context.appInfo = &r->get<AppInfoRepository>();
            if (r->has<AudioDeviceRepository>()) context.audioDevices = &r->get<AudioDeviceRepository>();
            if (r->has<SettingsRepository>()) context.settings = &r->get<SettingsRepository>();
            if (r->has<ToolsRepository>()) context.tools = &r->get<ToolsRepository>();
            if (r->has<CallHistoryRepository>()) context.callHistory = &r->get<CallHistoryRepository>();
            if (r->has<UserRepository>()) context.user = &r->get<UserRepository>();
            if (r->has<MiniCrmRepository>()) context.miniCrm = &r->get<MiniCrmRepository>();
            if (r->has<EventsRepository>()) context.events = &r->get<EventsRepository>();
            if (r->has<ContactBookRepository>()) context.contactBook = &r->get<ContactBookRepository>();
            if (r->has<ClientsOnSiteRepository>()) context.clientsOnSite = &r->get<ClientsOnSiteRepository>();
            if (r->has<ScoutInfoRepository>()) context.scoutInfo = &r->get<ScoutInfoRepository>();
            if (r->has<MessengerAPIRepository>()) context.messenger = &r->get<MessengerAPIRepository>();
        }
    }
    // The ring-tone preview of the settings plays through the engine's player.
    NotificationsAndSoundsSettingsOptions sounds;
    // Captures nothing, so it stays valid after this function returns. Each call makes a separate
    // player that starts at volume 100.
    sounds.makePlayer = []() -> std::unique_ptr<CallSoundPlayer> {
        return std::make_unique<GeneralPlayer>();
    };
    // Set on the class rather than on a view, and before the page is made, so the factory is
    // already in place while the page is being constructed.
    NotificationsAndSoundsSettingsView::setOptions(sounds);
    return new CorePage(context);
}
}  // namespace

// The lambdas keep the raw pointer, so app must outlive the returned map and its copies. It may be
// null: "/login" then shows the placeholder and "/core" a page over a default context.
QHash<QString, Navigator::Builder> getRoutes(QvdApp* app) {
    return {
        {"/", [](const QVariant&) { return new SplashPage(); }},
        {"/login", [app](const QVariant& arguments) { return loginPage(app, arguments); }},
        {"/core", [app](const QVariant&) { return corePage(app); }},
    };
}

}  // namespace softdesk
