#include "root/repository_providers.h"

#include "data_providers/store_data_providers/settings_data_provider.h"
#include "data_providers/store_data_providers/user_data_provider.h"
#include "repositories/app_info_repository.h"
#include "repositories/events_repository.h"

#include <stdexcept>

namespace softdesk {

QStringList RepositoryProviders::names() const {
    QStringList out;
    for (const Entry& e : _entries) out << e.name;
    return out;
}

RepositoryProviders::Entry& RepositoryProviders::find(std::type_index type) {
    auto it = _index.find(type);
    if (it == _index.end()) throw std::logic_error("RepositoryProviders: repository not registered");
    return _entries[it->second];
}

std::unique_ptr<RepositoryProviders> getRepositoryProviders(LocalStorage* localStorage) {
    // Made first and shared by every repository that takes them; the
    // factories keep them alive for the life of the registry.
    auto userDataProvider = std::make_shared<UserDataProvider>(localStorage);
    auto settingsDataProvider = std::make_shared<SettingsDataProvider>(localStorage);

    auto providers = std::make_unique<RepositoryProviders>();
    providers->add<EventsRepository>("EventsRepository", [] { return std::make_unique<EventsRepository>(); });
    providers->add<AppInfoRepository>("AppInfoRepository", [localStorage] {
        return std::make_unique<AppInfoRepository>(std::make_unique<AppInfoDataProvider>(localStorage));
    });
    return providers;
}

}  // namespace softdesk
