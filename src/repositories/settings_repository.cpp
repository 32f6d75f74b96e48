#include "repositories/settings_repository.h"

#include "base/app_logs.h"
#include "data_providers/store_data_providers/settings_data_provider.h"
#include "data_providers/store_data_providers/user_data_provider.h"
#include "models/settings/settings_merge.h"
#include "repositories/settings_upload.h"

#include <stdexcept>

namespace softdesk {

SettingsRepository::SettingsRepository(SettingsDataProvider* settingsDataProvider,
                                       UserDataProvider* userDataProvider,
                                       std::unique_ptr<CloudSettingsDataProvider> cloudDataProvider)
    : _settingsDataProvider(settingsDataProvider),
      _userDataProvider(userDataProvider),
      _cloud(std::move(cloudDataProvider)) {}

Settings SettingsRepository::getSettings() {
    log.d("SettingsRepository:getSettings");
    std::optional<Settings> stored = _settingsDataProvider->getSettings();
    return stored ? *stored : Settings::defaultState();
}

QCoro::Task<> SettingsRepository::setSettings(Settings settings, SettingsWrite write) {
    log.d("SettingsRepository:setSettings");
    // Signed out: the record belongs to nobody now, and a page left open
    // must not write the defaults plus its change for the next sign-in.
    if (_userDataProvider && !_userDataProvider->getUser()) {
        log.w("SettingsRepository:setSettings refused: nobody is signed in");
        co_return;
    }
    // The mark first, so a change that reached the store is never taken for
    // the uploaded copy; a write of the same record (devices or window size
    // re-applied at start) changes no field.
    const QStringList fields = settingsFieldsDiffering(
        _settingsDataProvider->getSettings().value_or(Settings::defaultState()), settings);
    if (!fields.isEmpty()) _settingsDataProvider->markChanged(fields, write == SettingsWrite::automatic);
    _settingsDataProvider->setSettings(settings);
    co_return;
}

bool SettingsRepository::isSavedLocally() {
    log.d("SettingsRepository:isSavedLocally");
    return _settingsDataProvider->isSaved();
}

QCoro::Task<std::optional<bool>> SettingsRepository::saveSettingsToCloud() {
    log.d("SettingsRepository:saveSettingsToCloud");
    if (!_userDataProvider || !_cloud) co_return std::nullopt;
    try {
        const std::optional<User> user = _userDataProvider->getUser();
        if (!user) throw std::runtime_error("no signed-in user");
        UserDataProvider* users = _userDataProvider;
        // The upload is this user's: another record stored by its turn (a
        // sign-out and a sign-in) is not sent under this login.
        auto sameSession = [users, asked = *user] {
            const std::optional<User> now = users->getUser();
            return now && now->id == asked.id && now->userId == asked.userId &&
                   now->username == asked.username && now->qvdSip == asked.qvdSip;
        };
        CloudSettingsDataProvider* cloud = _cloud.get();
        CloudSettingsReader readCloud = [cloud, asked = *user]() -> QCoro::Task<std::optional<Settings>> {
            QString login;
            if (asked.loginType == LoginType::credentials) {
                login = asked.username;
            } else if (asked.loginType == LoginType::appleOauth && asked.userSocialNetworkId) {
                login = *asked.userSocialNetworkId;
            } else {
                login = QString::number(asked.userId);
            }
            return cloud->loadSettingsFromCloud(login, asked.password, asked.loginType, asked.id);
        };
        auto upload =
            uploadStoredSettings(_settingsDataProvider, cloud, user->username, sameSession, readCloud);
        const bool saved = co_await std::move(upload);
        co_return saved;
    } catch (...) {
        log.e("SettingsRepository:saveSettingsToCloud", ErrorInfo::fromCurrentException());
    }
    co_return std::nullopt;
}

bool SettingsRepository::hasChangesToUpload() {
    // With no cloud copy known the whole record is still to go up.
    return _settingsDataProvider->changeMark().has_value() || !_settingsDataProvider->knownCloudCopy();
}

void SettingsRepository::addTakenListener(const std::shared_ptr<SettingsTakenListener>& listener) {
    _settingsDataProvider->takenListeners().add(listener);
}

void SettingsRepository::removeTakenListener(const std::shared_ptr<SettingsTakenListener>& listener) {
    _settingsDataProvider->takenListeners().remove(listener);
}

}  // namespace softdesk
