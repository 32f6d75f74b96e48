#include "repositories/settings_upload.h"

#include "base/app_logs.h"
#include "data_providers/api_data_providers/cloud_settings_data_provider.h"
#include "data_providers/store_data_providers/settings_data_provider.h"
#include "models/settings/settings_merge.h"

#include <QPointer>

namespace softdesk {

namespace {
// Takes the cloud copy's newer values into the stored record, keeping what
// this device changed since it knew the copy (the account list is this
// device's). True when something of this device's is still to be sent.
bool takeCloudCopy(SettingsDataProvider* store, const Settings& cloud) {
    const Settings local = store->getSettings().value_or(Settings::defaultState());
    const QStringList automatic = store->automaticFields();
    SettingsMergeResult merged = mergeSettings(local, cloud, store->knownCloudCopy(),
                                               store->knownCloudCopyTime(), store->pendingFields());
    merged.settings.accountsSettings = local.accountsSettings;
    const bool took = !settingsFieldsDiffering(local, merged.settings).isEmpty();
    if (took) store->setSettings(merged.settings);
    store->setKnownCloudCopy(cloud);
    store->setChangedFields(merged.kept, automatic);
    if (took) store->tellTaken();
    return !merged.kept.isEmpty();
}
}  // namespace

QCoro::Task<bool> uploadStoredSettings(SettingsDataProvider* store, CloudSettingsDataProvider* cloud,
                                       QString login, std::function<bool()> sameSession,
                                       CloudSettingsReader readCloud) {
    // Taken before the first wait: the session the upload was asked in.
    const quint64 session = store->session();
    SettingsUploadTurns& turns = store->uploadTurns();
    const QPointer<SettingsUploadTurns> alive(&turns);
    auto current = [&] { return alive && store->session() == session && (!sameSession || sameSession()); };
    auto turn = turns.wait();
    co_await std::move(turn);
    if (!alive) co_return false;
    struct EndOfTurn {
        QPointer<SettingsUploadTurns> turns;
        ~EndOfTurn() {
            if (turns) turns->done();
        }
    } endOfTurn{alive};
    if (!current()) {
        log.w("SettingsUpload:uploadStoredSettings the session changed meanwhile: upload dropped");
        co_return false;
    }
    // With no copy known the service held none when this device last
    // asked (or it never asked): the record here becomes it.
    const bool knowsCopy = store->knownCloudCopy().has_value();
    if (knowsCopy && !store->changeMark()) {
        log.d("SettingsUpload:uploadStoredSettings nothing changed here: nothing to send");
        co_return true;
    }
    if (knowsCopy && readCloud) {
        auto read = readCloud();
        const std::optional<Settings> now = co_await std::move(read);
        if (!current()) {
            log.w("SettingsUpload:uploadStoredSettings the session changed meanwhile: upload dropped");
            co_return false;
        }
        // The copy gone from the service: the record here becomes it.
        if (now && !takeCloudCopy(store, *now)) {
            log.d("SettingsUpload:uploadStoredSettings the cloud copy holds every change: nothing to send");
            co_return true;
        }
    }
    const std::optional<qint64> mark = store->changeMark();
    const Settings settings = store->getSettings().value_or(Settings::defaultState());
    const qint64 readAt = store->now();
    auto upload = cloud->saveSettingsToCloud(login, settings);
    const bool saved = co_await std::move(upload);
    if (!current()) co_return saved;
    if (saved) {
        store->setKnownCloudCopy(settings, readAt);
        if (mark) store->clearChangeMark(*mark);
    }
    co_return saved;
}

}  // namespace softdesk
