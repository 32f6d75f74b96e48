/*
 * Fills the registry that hands out the application's repositories by C++ type.
 * getRepositoryProviders() makes the data providers that have to exist beforehand, then pairs each
 * repository type and name with a factory lambda that captures what it needs. The factories lend
 * the user and settings stores as raw pointers and give a repository ownership of the providers
 * made for it alone. find() turns a type into its entry and throws for an unknown one; one factory
 * calls back into the registry for another repository.
 */
#include "root/repository_providers.h"

#include "app/notifications/notification_taskbar.h"
#include "data_providers/store_data_providers/settings_data_provider.h"
#include "data_providers/store_data_providers/user_data_provider.h"
#include "media/webrtc_session_factory.h"
#include "platform/launcher_badge.h"
#include "repositories/app_info_repository.h"
#include "repositories/audio_device_repository.h"
#include "repositories/authentication_repository.h"
#include "repositories/call_control_repository.h"
#include "repositories/call_history_repository.h"
#include "repositories/call_statistic_repository.h"
#include "repositories/check_project_status_and_is_tbx_enabled_repository.h"
#include "repositories/clients_on_site_repository.h"
#include "repositories/contact_book_repository.h"
#include "repositories/events_repository.h"
#include "repositories/messenger_api_repository.h"
#include "repositories/mini_crm_repository.h"
#include "repositories/power_dialer_repository.h"
#include "repositories/scout_info_repository.h"
#include "repositories/settings_repository.h"
#include "repositories/sipua_repository.h"
#include "repositories/telephony_data_store_repository.h"
#include "repositories/tools_repository.h"
#include "repositories/user_repository.h"
#include "repositories/version_repository.h"
#include "ui/painting/window_icon_badge.h"

#include <stdexcept>

namespace softdesk {

QStringList RepositoryProviders::names() const {
    QStringList out;
    for (const Entry& e : _entries)
        out << e.name;
    return out;
}

// _index holds positions in _entries rather than pointers, so it stays right if the container
// moves its elements as it grows. The name plays no part in the search. Callers for whom a
// repository is optional ask has() first, as CoreScope does.
RepositoryProviders::Entry& RepositoryProviders::find(std::type_index type) {
    auto it = _index.find(type);
    if (it == _index.end()) throw std::logic_error("RepositoryProviders: repository not registered");
    return _entries[it->second];
}

// localStorage is borrowed: the two stores are built on the raw pointer and the factories for
// AppInfoRepository and VersionRepository capture it, so it must outlive the registry.
std::unique_ptr<RepositoryProviders> getRepositoryProviders(LocalStorage* localStorage) {
    // Made first and shared by every repository that takes them; the
    // factories keep them alive for the life of the registry.
    auto userDataProvider = std::make_shared<UserDataProvider>(localStorage);
    auto settingsDataProvider = std::make_shared<SettingsDataProvider>(localStorage);
    // The visitors' provider is made once, with the list.
    auto clientsOnSiteDataProvider = std::make_shared<std::unique_ptr<ClientsOnSiteDataProvider>>(
        std::make_unique<ClientsOnSiteDataProvider>(std::make_unique<ApiClient>()));

    auto providers = std::make_unique<RepositoryProviders>();
    // For the factory below that needs another repository. The pointer stays valid after the
    // return, because moving the unique_ptr out does not move the registry itself.
    RepositoryProviders* registry = providers.get();
    // Every server data provider below has its own ApiClient.
    providers->add<UserRepository>("UserRepository", [userDataProvider] {
        // The repository gets a plain pointer to the user store; the captured shared_ptr is what
        // keeps the store alive. Capturing the plain pointer instead would leave it dangling once
        // the last other owner is gone.
        return std::make_unique<UserRepository>(
            userDataProvider.get(), std::make_unique<TBXAPIDataProvider>(std::make_unique<ApiClient>()));
    });
    providers->add<AuthenticationRepository>("AuthenticationRepository", [userDataProvider,
                                                                          settingsDataProvider] {
        return std::make_unique<AuthenticationRepository>(
            std::make_unique<AuthenticationAPIDataProvider>(std::make_unique<ApiClient>()),
            settingsDataProvider.get(), userDataProvider.get(), std::make_unique<GoogleSignInDataProvider>());
    });
    providers->add<EventsRepository>("EventsRepository", [userDataProvider] {
        return std::make_unique<EventsRepository>(userDataProvider.get());
    });
    providers->add<ClientsOnSiteRepository>(
        "ClientsOnSiteRepository", [userDataProvider, clientsOnSiteDataProvider] {
            // The holder is a shared_ptr around a unique_ptr because a lambda holding the
            // unique_ptr itself could not be copied, nor move from it without being mutable. The
            // move empties the holder: a first run gets the provider and a second would get null,
            // so this factory is good for one run.
            return std::make_unique<ClientsOnSiteRepository>(userDataProvider.get(),
                                                             std::move(*clientsOnSiteDataProvider));
        });
    providers->add<SIPUARepository>("SIPUARepository", [userDataProvider, settingsDataProvider] {
        // The AudioDeviceRepository factory further down asks this repository for its media
        // factory, so this type has to stay registered.
        return std::make_unique<SIPUARepository>(settingsDataProvider.get(), userDataProvider.get(),
                                                 SIPUARepository::makeMediaFactory());
    });
    providers->add<ContactBookRepository>("ContactBookRepository", [userDataProvider] {
        // MiniCrmAPIDataProvider is held by shared_ptr, yet no instance is shared between
        // repositories here: ContactBookRepository, ScoutInfoRepository and MiniCrmRepository each
        // get one of their own, with its own ApiClient.
        return std::make_unique<ContactBookRepository>(
            userDataProvider.get(), std::make_unique<EmployeesAPIDataProvider>(std::make_unique<ApiClient>()),
            std::make_unique<DepartmentsDataProvider>(std::make_unique<ApiClient>()),
            std::make_shared<MiniCrmAPIDataProvider>(std::make_unique<ApiClient>()));
    });
    providers->add<ScoutInfoRepository>("ScoutInfoRepository", [userDataProvider, settingsDataProvider] {
        return std::make_unique<ScoutInfoRepository>(
            userDataProvider.get(), settingsDataProvider.get(),
            std::make_unique<ScoutInfoAPIDataProvider>(std::make_unique<ApiClient>()),
            std::make_shared<MiniCrmAPIDataProvider>(std::make_unique<ApiClient>()));
    });
    providers->add<SettingsRepository>("SettingsRepository", [userDataProvider, settingsDataProvider] {
        return std::make_unique<SettingsRepository>(
            settingsDataProvider.get(), userDataProvider.get(),
            std::make_unique<CloudSettingsDataProvider>(std::make_unique<ApiClient>()));
    });
    providers->add<AppInfoRepository>("AppInfoRepository", [localStorage] {
        return std::make_unique<AppInfoRepository>(std::make_unique<AppInfoDataProvider>(localStorage));
    });
    providers->add<VersionRepository>("VersionRepository", [localStorage] {
        // This AppInfoDataProvider is a second object beside the one of AppInfoRepository; what
        // the two have in common is the LocalStorage beneath.
        return std::make_unique<VersionRepository>(
            std::make_unique<AppInfoDataProvider>(localStorage),
            std::make_unique<QVDVersionAPIDataProvider>(std::make_unique<ApiClient>()));
    });
    providers->add<CheckProjectStatusAndIsTbxEnabledRepository>(
        "CheckProjectStatusAndIsTbxEnabledRepository", [userDataProvider] {
            return std::make_unique<CheckProjectStatusAndIsTbxEnabledRepository>(
                std::make_unique<CheckProjectStatusAndIsTbxEnabledProvider>(std::make_unique<ApiClient>()),
                userDataProvider.get());
        });
    providers->add<CallStatisticRepository>("CallStatisticRepository", [userDataProvider] {
        return std::make_unique<CallStatisticRepository>(
            std::make_unique<CallStatisticDataProvider>(std::make_unique<ApiClient>()),
            userDataProvider.get());
    });
    providers->add<NotificationTaskbarRepository>("NotificationTaskbarRepository", [] {
        return std::make_unique<NotificationTaskbarRepository>(
            std::make_unique<WindowsNotificationTaskbar>(nullptr, windowIconOverlay()));
    });
    // The chosen devices reach the calls through the media engine that the
    // SIP agent makes its sessions with.
    providers->add<AudioDeviceRepository>("AudioDeviceRepository", [registry] {
        // Looks up another repository from inside a factory, so SIPUARepository must be registered
        // by the time this runs. The cast gives null when the media factory is of another type,
        // and the data provider is then made with null. Otherwise it receives a pointer to an
        // object reached through the SIP repository, which it does not own.
        auto* callAudio =
            dynamic_cast<media::WebRtcSessionFactory*>(&registry->get<SIPUARepository>().mediaFactory());
        return std::make_unique<AudioDeviceRepository>(std::make_unique<AudioDevicesDataProvider>(callAudio));
    });
    providers->add<TelephonyDataStoreRepository>(
        "TelephonyDataStoreRepository", [] { return std::make_unique<TelephonyDataStoreRepository>(); });
    providers->add<MiniCrmRepository>("MiniCrmRepository", [userDataProvider] {
        return std::make_unique<MiniCrmRepository>(
            userDataProvider.get(), std::make_shared<MiniCrmAPIDataProvider>(std::make_unique<ApiClient>()));
    });
    providers->add<CallControlRepository>("CallControlRepository", [userDataProvider] {
        return std::make_unique<CallControlRepository>(
            userDataProvider.get(),
            std::make_unique<CallControlAPIDataProvider>(std::make_unique<ApiClient>()));
    });
    providers->add<ToolsRepository>("ToolsRepository", [] { return std::make_unique<ToolsRepository>(); });
    providers->add<MessengerAPIRepository>("MessengerAPIRepository", [userDataProvider] {
        // CoreScope gives the shell a messenger only when this entry is present.
        return std::make_unique<MessengerAPIRepository>(
            std::make_unique<MessengerAPIDataProvider>(std::make_unique<ApiClient>()),
            userDataProvider.get());
    });
    providers->add<CallHistoryRepository>("CallHistoryRepository", [userDataProvider, settingsDataProvider] {
        // CoreScope wraps this repository in a single adapter and hands that to both the call
        // engine and the shell's controller.
        return std::make_unique<CallHistoryRepository>(
            userDataProvider.get(), settingsDataProvider.get(),
            std::make_unique<CallHistoryDataProvider>(std::make_unique<ApiClient>()));
    });
    providers->add<PowerDialerRepository>("PowerDialerRepository", [userDataProvider] {
        // Without this entry CoreScope makes no power dialer, and the engine and the shell are
        // given null in its place.
        return std::make_unique<PowerDialerRepository>(
            userDataProvider.get(),
            std::make_unique<PowerDialerAPIDataProvider>(std::make_unique<ApiClient>()));
    });
    return providers;
}

}  // namespace softdesk
