#include "root/repository_providers.h"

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

std::unique_ptr<RepositoryProviders> getRepositoryProviders(LocalStorage* /*localStorage*/) {
    auto providers = std::make_unique<RepositoryProviders>();
    providers->add<EventsRepository>("EventsRepository", [] { return std::make_unique<EventsRepository>(); });
    return providers;
}

}  // namespace softdesk
