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
    startWrite(_localStorage->remove(kChangeKey), "SettingsDataProvider:clear");
    startWrite(_localStorage->remove(kKey), "SettingsDataProvider:clear");
}

bool SettingsDataProvider::isSaved() {
    log.d("SettingsDataProvider:isSaved");
    return _localStorage->flush();
}

std::optional<qint64> SettingsDataProvider::changeMark() {
    const std::optional<Json> stored = _localStorage->get(kChangeKey);
    if (!stored || !stored->is_object()) return std::nullopt;
    const auto mark = stored->find("mark");
    if (mark == stored->end() || !mark->is_number_integer()) return std::nullopt;
    return mark->get<qint64>();
}

void SettingsDataProvider::markChanged() {
    log.d("SettingsDataProvider:markChanged");
    const qint64 next = changeMark().value_or(0) + 1;
    startWrite(_localStorage->set(kChangeKey, Json{{"mark", next}}), "SettingsDataProvider:markChanged");
}

void SettingsDataProvider::clearChangeMark(qint64 mark) {
    log.d("SettingsDataProvider:clearChangeMark");
    if (changeMark() != mark) return;
    startWrite(_localStorage->remove(kChangeKey), "SettingsDataProvider:clearChangeMark");
}

}  // namespace softdesk
