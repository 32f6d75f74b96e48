/*
 * Lays two data providers over one preferences storage and builds six repositories on top, each
 * with an ApiClient of its own. The constructor fills the storage first (user, settings,
 * application information) and makes the repositories afterwards, so they start over data already
 * in place. The repositories borrow the stores by raw pointer and own their API providers;
 * repositories() then lends them out by raw pointer too. A ShellStores object therefore has to
 * outlive whatever was given its repositories.
 */
#pragma once

// The stores and repositories the shell controller reads, over a fresh
// preferences file and the local service's demo ports. A shell test derives
// its own fixture from it and adds its fakes, timings and controllers.

#include "api/api_client.h"
#include "bloc/core/core_collaborators.h"
#include "data_providers/api_data_providers/authentication_api_data_provider.h"
#include "data_providers/api_data_providers/call_statistic_data_provider.h"
#include "data_providers/api_data_providers/check_project_status_and_is_tbx_enabled_provider.h"
#include "data_providers/api_data_providers/cloud_settings_data_provider.h"
#include "data_providers/api_data_providers/google_sign_in_data_provider.h"
#include "data_providers/api_data_providers/qvd_version_api_data_provider.h"
#include "data_providers/api_data_providers/tbx_api_data_provider.h"
#include "data_providers/store_data_providers/app_info_data_provider.h"
#include "data_providers/store_data_providers/settings_data_provider.h"
#include "data_providers/store_data_providers/user_data_provider.h"
#include "models/settings/settings.h"
#include "models/user/user.h"
#include "repositories/authentication_repository.h"
#include "repositories/call_statistic_repository.h"
#include "repositories/check_project_status_and_is_tbx_enabled_repository.h"
#include "repositories/settings_repository.h"
#include "repositories/user_repository.h"
#include "repositories/version_repository.h"
#include "services/storage/preferences_local_storage.h"
#include "support/await.h"

#include <QDir>
#include <QTemporaryDir>

#include <memory>
#include <optional>

namespace softdesk::test {

// Member order matters: members are built from the top down and destroyed in reverse. The folder
// exists before the storage, the storage before the providers that point at it, and the
// repositories are gone before the stores they use.
struct ShellStores {
    QTemporaryDir dir;
    // Shared by both providers below and by the application information. The constructor picks the
    // path: a storeFolder of "/tmp/small" gives "/tmp/small/preferences.json", an empty one a file
    // in dir.
    PreferencesLocalStorage storage{dir.filePath("preferences.json")};
    UserDataProvider users{&storage};
    SettingsDataProvider settingsStore{&storage};
    std::unique_ptr<UserRepository> userRepository;
    std::unique_ptr<SettingsRepository> settingsRepository;
    std::unique_ptr<AuthenticationRepository> authenticationRepository;
    std::unique_ptr<VersionRepository> version;
    std::unique_ptr<CheckProjectStatusAndIsTbxEnabledRepository> projectStatus;
    std::unique_ptr<CallStatisticRepository> statistic;

    // Without a user the store stands as signed out. `storeFolder` holds
    // the preferences file instead of a temporary folder (a small disk).
    explicit ShellStores(const std::optional<User>& user, const Settings& settings = Settings::defaultState(),
                         const QString& storeFolder = {})
        : storage(storeFolder.isEmpty() ? dir.filePath("preferences.json")
                                        : QDir(storeFolder).filePath("preferences.json")) {
        // A constructor cannot co_await, so the storage's start is waited for here, before the
        // first provider writes through it.
        await(storage.init());
        if (user) users.setUser(*user);
        settingsStore.setSettings(settings);
        // A temporary provider is enough, since the version repository below gets another one over
        // the same storage.
        AppInfoDataProvider(&storage).setAppInfo({"Vexmoor Softdesk", "1.0.0", "main", "abc", "linux"});
        userRepository = std::make_unique<UserRepository>(
            &users, std::make_unique<TBXAPIDataProvider>(std::make_unique<ApiClient>()));
        settingsRepository = std::make_unique<SettingsRepository>(
            &settingsStore, &users,
            std::make_unique<CloudSettingsDataProvider>(std::make_unique<ApiClient>()));
        // The callback ignores the URL it is handed and returns false, so it opens no browser
        // during a test.
        authenticationRepository = std::make_unique<AuthenticationRepository>(
            std::make_unique<AuthenticationAPIDataProvider>(std::make_unique<ApiClient>()), &settingsStore,
            &users, std::make_unique<GoogleSignInDataProvider>([](const QUrl&) { return false; }));
        version = std::make_unique<VersionRepository>(
            std::make_unique<AppInfoDataProvider>(&storage),
            std::make_unique<QVDVersionAPIDataProvider>(std::make_unique<ApiClient>()));
        projectStatus = std::make_unique<CheckProjectStatusAndIsTbxEnabledRepository>(
            std::make_unique<CheckProjectStatusAndIsTbxEnabledProvider>(std::make_unique<ApiClient>()),
            &users);
        statistic = std::make_unique<CallStatisticRepository>(
            std::make_unique<CallStatisticDataProvider>(std::make_unique<ApiClient>()), &users);
    }

    // All of the above, as the shell controller takes them.
    CoreRepositories repositories() const {
        // The pointers are taken at the time of the call: a fixture that replaces one of the
        // repositories has to call this again, as an earlier result keeps the old address.
        CoreRepositories r;
        r.authentication = authenticationRepository.get();
        r.callStatistic = statistic.get();
        r.projectStatus = projectStatus.get();
        r.settings = settingsRepository.get();
        r.user = userRepository.get();
        r.version = version.get();
        return r;
    }
};

}  // namespace softdesk::test
