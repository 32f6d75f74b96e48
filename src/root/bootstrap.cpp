#include "root/bootstrap.h"

#include "app/core/app_debug.h"
#include "app/core/app_lifecycle.h"
#include "app/core/app_logs.h"
#include "app/core/app_version.h"
#include "app/core/error_reports.h"
#include "app/internet/app_internet_connection_checker.h"
#include "app/push_managers/push_manager.h"
#include "env/env.h"
#include "root/qvd_app.h"
#include "root/repository_providers.h"

namespace softdesk {

Application::~Application() = default;

namespace {

// Builds the registry and the root view once error reporting runs.
std::shared_ptr<Application> runApplication(LocalStorage* localStorage) {
    auto application = std::make_shared<Application>();
    application->repositories = getRepositoryProviders(localStorage);
    application->root = std::make_unique<QvdApp>(application->repositories.get());
    errorReports().setContext("version", appVersion().asJson());
    application->root->show();
    return application;
}

}  // namespace

QCoro::Task<std::shared_ptr<Application>> bootstrap() {
    co_await appDebug().ensureInitialized();
    co_await log.ensureInitialized();
    log.d("bootstrap");
    // The toolkit's platform binding is the QApplication made by main.
    co_await appLifecycle().ensureInitialized();
    LocalStorage* localStorage = nullptr;
    co_await appVersion().ensureInitialized();
    co_await appInternetChecker().ensureInitialized();
    appPushManager().isPlatformCompliant();
    errorReports().start(Env::sentryWindows(), appVersion().fullName());
    errorReports().installUncaughtHandlers();
    co_return runApplication(localStorage);
}

}  // namespace softdesk
