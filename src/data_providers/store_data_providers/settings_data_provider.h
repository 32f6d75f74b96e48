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
    // Removes the record and its change mark.
    void clear();
    // Writes what is still pending; false while the record set last is not
    // in the file (its write failed, a full disk say).
    bool isSaved();

    // The mark of a local change not yet uploaded: it keeps the record from
    // being replaced by an older cloud copy at the next sign-in. Each change
    // gives a new mark, so an upload clears only the change it carried.
    std::optional<qint64> changeMark();
    void markChanged();
    // Removes the mark when it is still `mark` (no change since).
    void clearChangeMark(qint64 mark);

    static constexpr const char* kKey = "settings";
    static constexpr const char* kChangeKey = "settingsChange";
};

}  // namespace softdesk
