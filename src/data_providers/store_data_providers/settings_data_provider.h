#pragma once

#include "data_providers/store_data_providers/store_data_provider.h"
#include "models/settings/settings.h"

#include <optional>

namespace softdesk {

// The settings record under "settings".
class SettingsDataProvider : public StoreDataProvider {
public:
    using StoreDataProvider::StoreDataProvider;

    // Absent when none is stored or the record cannot be read.
    std::optional<Settings> getSettings();
    // Starts the write; the record is readable at once.
    void setSettings(const Settings& settings);
    void setDefaultSettings();
    void clear();

    static constexpr const char* kKey = "settings";
};

}  // namespace softdesk
