#include "data_providers/store_data_providers/settings_data_provider.h"

#include "base/app_logs.h"

namespace softdesk {

std::optional<Settings> SettingsDataProvider::getSettings() {
    log.d("SettingsDataProvider:getSettings");
    try {
        const std::optional<Json> stored = _localStorage->get(kKey);
        if (!stored) return std::nullopt;
        return Settings::fromJson(*stored);
    } catch (const std::exception& e) {
        log.e("SettingsDataProvider:getSettings", e);
        return std::nullopt;
    }
}

void SettingsDataProvider::setSettings(const Settings& settings) {
    log.d("SettingsDataProvider:setSettings");
    startWrite(_localStorage->set(kKey, settings.toJson()), "SettingsDataProvider:setSettings");
}

void SettingsDataProvider::setDefaultSettings() {
    log.d("SettingsDataProvider:setDefaultSettings");
    setSettings(Settings::defaultState());
}

void SettingsDataProvider::clear() {
    log.d("SettingsDataProvider:clear");
    startWrite(_localStorage->remove(kKey), "SettingsDataProvider:clear");
}

}  // namespace softdesk
