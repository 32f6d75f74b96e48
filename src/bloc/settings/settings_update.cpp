/*
 * Changes the stored settings record in one unbroken step and looks up a stored text in a list of
 * choices.
 */
#include "bloc/settings/settings_update.h"

#include "base/app_logs.h"
#include "base/task_helper.h"
#include "repositories/settings_repository.h"

namespace softdesk {

Settings updateStoredSettings(SettingsRepository* repository, const QString& tag,
                              const std::function<void(Settings&)>& change, SettingsWrite write) {
    // Without a repository the change is applied to the default settings, so the caller still gets
    // a full record.
    if (!repository) {
        log.w(tag + " no settings repository: nothing stored");
        Settings settings = Settings::defaultState();
        change(settings);
        return settings;
    }
    Settings settings = repository->getSettings();
    change(settings);
    // The write is started, not awaited: the returned record may not be stored yet.
    startTask(repository->setSettings(settings, write), tag);
    return settings;
}

std::optional<qsizetype> settingsChoiceIndex(const QList<QString>& choices, const QString& stored) {
    // With choices "7" and "14", a stored "14" gives 1 and a stored "30" gives none.
    const qsizetype index = choices.indexOf(stored);
    if (index < 0) return std::nullopt;
    return index;
}

}  // namespace softdesk
