#include "root/bootstrap.h"

#include "app/deep_linking/app_deep_linking.h"
#include "app/internet/app_internet_connection_checker.h"
#include "app/push_managers/push_manager.h"
#include "app/translations/app_translations.h"
#include "app/window/app_window_manager.h"
#include "base/app_debug.h"
#include "base/app_lifecycle.h"
#include "base/app_logs.h"
#include "base/app_version.h"
#include "base/error_reports.h"
#include "data_providers/api_data_providers/client_ip_data_provider.h"
#include "data_providers/store_data_providers/settings_data_provider.h"
#include "env/env.h"
#include "media/gst_support.h"
#include "models/model_log.h"
#include "models/settings/settings.h"
#include "repositories/app_info_repository.h"
#include "root/qvd_app.h"
#include "root/repository_providers.h"
#include "root/widget_app_window.h"
#include "services/storage/encrypted_local_storage.h"
#include "services/storage/preferences_local_storage.h"
#include "services/storage/storage_checker.h"
#include "ui/painting/focus_ring.h"
#include "ui/painting/styles.h"

#include <QCoreApplication>

namespace softdesk {

Application::~Application() = default;

namespace {

// Builds the registry and the root view once error reporting runs.
std::shared_ptr<Application> runApplication(std::unique_ptr<LocalStorage> localStorage) {
    auto application = std::make_shared<Application>();
    application->localStorage = std::move(localStorage);
    application->repositories = getRepositoryProviders(application->localStorage.get());
    application->root = std::make_unique<QvdApp>(application->repositories.get());
    errorReports().setContext("version", appVersion().asJson());
    // The window manager sizes and shows the root view as the main window.
    DisplayMetrics::instance().setWindow(application->root.get());
    FocusRing::install();
    appWindowManager().attachWindow(new WidgetAppWindow(application->root.get()));
    // The window is up: the media engine loads beside the shell's start,
    // which first needs it for the audio devices, after the SIP agent began.
    media::initializeGstInBackground();
    return application;
}

// The one store of the process: encrypted unless a debug flag turns it off.
std::unique_ptr<LocalStorage> makeLocalStorage() {
    if (appDebug().localStorageEncryption()) return std::make_unique<EncryptedLocalStorage>();
    return std::make_unique<PreferencesLocalStorage>();
}

}  // namespace

QCoro::Task<std::shared_ptr<Application>> bootstrap() {
    auto debugReady = appDebug().ensureInitialized();
    co_await std::move(debugReady);
    auto logReady = log.ensureInitialized();
    co_await std::move(logReady);
    log.d("bootstrap");
    setModelLogHook([](const QString& tag, const QString& error) { log.e(tag, error); });
    // The toolkit's platform binding is the QApplication made by main.
    auto lifecycleReady = appLifecycle().ensureInitialized();
    co_await std::move(lifecycleReady);
    auto storageReady = StorageChecker::ensureInitialized();
    if (!co_await std::move(storageReady)) log.w("bootstrap: the application-support folder is unknown");
    std::unique_ptr<LocalStorage> localStorage = makeLocalStorage();
    auto storageInit = localStorage->init();
    co_await std::move(storageInit);
    auto translationsReady = appTranslations().ensureInitialized();
    co_await std::move(translationsReady);
    auto versionReady = appVersion().ensureInitialized();
    co_await std::move(versionReady);
    // The checker asks the service for the public address over its own client.
    appInternetChecker().setClientIpLookup(
        [provider = std::make_shared<ClientIpDataProvider>()] { return provider->getClientIp(); });
    auto checkerReady = appInternetChecker().ensureInitialized();
    co_await std::move(checkerReady);
    auto deepLinksReady = appDeepLinking().ensureInitialized();
    co_await std::move(deepLinksReady);
    if (appDeepLinking().handedOver()) {
        // Another instance runs and took this launch's link.
        QCoreApplication::exit(0);
        co_return std::shared_ptr<Application>{};
    }
    // A changed build refreshes the stored app-info record (not awaited).
    {
        AppInfoRepository appInfoRepository(std::make_unique<AppInfoDataProvider>(localStorage.get()));
        const std::optional<AppInfo> storedInfo = appInfoRepository.getAppInfo();
        if (!storedInfo || !(*storedInfo == appVersion().appInfo())) {
            log.d("bootstrap:set app version");
            appInfoRepository.setAppInfo(appVersion().appInfo());
        }
    }
    // The settings, read once; the defaults when none are stored.
    const Settings settings =
        SettingsDataProvider(localStorage.get()).getSettings().value_or(Settings::defaultState());
    const ApplicationSettings applicationSettings = settings.applicationSettings;
    auto windowReady = appWindowManager().ensureInitialized();
    co_await std::move(windowReady);
    auto setupWindowSizeTask = appWindowManager().setupWindowSize(applicationSettings);
    co_await std::move(setupWindowSizeTask);
    appTranslations().setLanguage(applicationSettings.lang);
    appPushManager().isPlatformCompliant();
    errorReports().start(Env::sentryWindows(), appVersion().fullName());
    errorReports().installUncaughtHandlers();
    co_return runApplication(std::move(localStorage));
}

}  // namespace softdesk
