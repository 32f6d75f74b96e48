#pragma once

#include "services/storage/local_storage.h"
#include "services/storage/preference_store.h"

#include <memory>

namespace softdesk {

// Each record as the JSON text of its object under its own key.
class PreferencesLocalStorage : public LocalStorage {
public:
    // An empty path means PreferenceStore::defaultFilePath().
    explicit PreferencesLocalStorage(QString filePath = {});
    ~PreferencesLocalStorage() override;

    QCoro::Task<> init() override;
    QCoro::Task<> reload() override;
    std::optional<Json> get(const QString& key) override;
    QCoro::Task<> set(const QString& key, Json map) override;
    QCoro::Task<> remove(const QString& key) override;
    bool flush() override;

private:
    std::unique_ptr<PreferenceStore> _store;
};

}  // namespace softdesk
