#include "repositories/settings_upload.h"

#include "data_providers/api_data_providers/cloud_settings_data_provider.h"
#include "data_providers/store_data_providers/settings_data_provider.h"

#include <QPointer>

namespace softdesk {

QCoro::Task<bool> uploadStoredSettings(SettingsDataProvider* store, CloudSettingsDataProvider* cloud,
                                       QString login) {
    SettingsUploadTurns& turns = store->uploadTurns();
    const QPointer<SettingsUploadTurns> alive(&turns);
    auto turn = turns.wait();
    co_await std::move(turn);
    if (!alive) co_return false;
    struct EndOfTurn {
        QPointer<SettingsUploadTurns> turns;
        ~EndOfTurn() {
            if (turns) turns->done();
        }
    } endOfTurn{alive};
    const std::optional<qint64> mark = store->changeMark();
    const Settings settings = store->getSettings().value_or(Settings::defaultState());
    const qint64 readAt = store->now();
    auto upload = cloud->saveSettingsToCloud(login, settings);
    const bool saved = co_await std::move(upload);
    if (!alive) co_return saved;
    if (saved) {
        store->setKnownCloudCopy(settings, readAt);
        if (mark) store->clearChangeMark(*mark);
    }
    co_return saved;
}

}  // namespace softdesk
