#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace softdesk {

// The root's repository registry: an ordered list of factories, one per
// repository type. A repository is built at its first lookup and kept for
// the life of the registry.
class RepositoryProviders {
public:
    template <typename R>
    void add(QString name, std::function<std::unique_ptr<R>()> factory) {
        Entry entry;
        entry.name = std::move(name);
        entry.factory = [f = std::move(factory)]() -> std::shared_ptr<void> {
            return std::shared_ptr<R>(f());
        };
        _index[std::type_index(typeid(R))] = _entries.size();
        _entries.push_back(std::move(entry));
    }

    // Throws std::logic_error for a type that is not registered.
    template <typename R>
    R& get() {
        Entry& entry = find(std::type_index(typeid(R)));
        if (!entry.instance) entry.instance = entry.factory();
        return *static_cast<R*>(entry.instance.get());
    }

    template <typename R>
    bool has() const {
        return _index.count(std::type_index(typeid(R))) > 0;
    }

    template <typename R>
    bool isBuilt() const {
        auto it = _index.find(std::type_index(typeid(R)));
        return it != _index.end() && _entries[it->second].instance != nullptr;
    }

    QStringList names() const;
    qsizetype size() const { return static_cast<qsizetype>(_entries.size()); }

private:
    struct Entry {
        QString name;
        std::function<std::shared_ptr<void>()> factory;
        std::shared_ptr<void> instance;
    };
    Entry& find(std::type_index type);

    std::vector<Entry> _entries;
    std::unordered_map<std::type_index, std::size_t> _index;
};

class LocalStorage;

// The shared repositories of the application over the one local store.
std::unique_ptr<RepositoryProviders> getRepositoryProviders(LocalStorage* localStorage);

}  // namespace softdesk
