#pragma once

#include "data_providers/api_data_providers/cloud_settings_data_provider.h"
#include "data_providers/store_data_providers/settings_data_provider.h"
#include "models/settings/settings.h"

#include <QCoroTask>

#include <memory>
#include <optional>

namespace softdesk {

class UserDataProvider;

// Who writes the record: the user (a settings page, the choice of an audio
// device), or the application by itself (a device plugged in, the window's
// size). Both are uploaded; only the user's changes are kept over the cloud
// copy at the next sign-in until they are uploaded.
enum class SettingsWrite { user, automatic };

// The controllers' way to the settings record, and its upload to the cloud.
class SettingsRepository {
public:
    // The user store and the cloud provider may be absent (the start-up's
    // private read); then saveSettingsToCloud() gives absent.
    explicit SettingsRepository(SettingsDataProvider* settingsDataProvider,
                                UserDataProvider* userDataProvider = nullptr,
                                std::unique_ptr<CloudSettingsDataProvider> cloudDataProvider = nullptr);

    // The stored record, or the defaults (not written back).
    Settings getSettings();
    // Completes as soon as the write is started. With a user store and
    // nobody signed in, nothing is written.
    QCoro::Task<> setSettings(Settings settings, SettingsWrite write = SettingsWrite::user);
    // False while the record set last is not in the local file (its write
    // failed); a write still pending is tried again first.
    bool isSavedLocally();
    // Uploads what this device changed over the account's cloud copy, read
    // first (see uploadStoredSettings), for the user signed in when asked.
    // The answer's flag (true too when nothing was to be sent); absent when
    // nothing was saved. Never throws.
    QCoro::Task<std::optional<bool>> saveSettingsToCloud();
    // Changes made here that no upload has carried yet (all of the record
    // while no cloud copy is known).
    bool hasChangesToUpload();

    // Told whenever the stored record has taken values from the cloud copy.
    void addTakenListener(const std::shared_ptr<SettingsTakenListener>& listener);
    void removeTakenListener(const std::shared_ptr<SettingsTakenListener>& listener);

private:
    SettingsDataProvider* _settingsDataProvider;
    UserDataProvider* _userDataProvider;
    std::unique_ptr<CloudSettingsDataProvider> _cloud;
};

}  // namespace softdesk
