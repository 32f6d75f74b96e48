#pragma once

#include "data_providers/store_data_providers/store_data_provider.h"
#include "models/settings/settings.h"

#include <QMap>
#include <QObject>
#include <QStringList>

#include <QCoroTask>

#include <functional>
#include <optional>

namespace softdesk {

// Settings uploads take turns: each waits until every upload that asked
// before it has ended, so the record read at the start of the last one is
// the newest, and a slower upload never ends after a newer one.
class SettingsUploadTurns : public QObject {
    Q_OBJECT
public:
    // Waits for this upload's turn; end it with done().
    QCoro::Task<> wait();
    void done();
    // No upload holds or waits for a turn.
    bool idle() const { return _serving == _next; }

signals:
    void turnEnded();

private:
    quint64 _next = 0;
    quint64 _serving = 0;
};

// The settings record under "settings", the user's changes not yet uploaded
// and the cloud copy as this device last knew it.
class SettingsDataProvider : public StoreDataProvider {
public:
    using StoreDataProvider::StoreDataProvider;

    // Absent when none is stored or the record cannot be read.
    std::optional<Settings> getSettings();
    // Starts the write; the record is readable at once.
    void setSettings(const Settings& settings);
    void setDefaultSettings();
    // Removes the record, its change mark and the known cloud copy.
    void clear();
    // Writes what is still pending; false while the record set last is not
    // in the file (its write failed, a full disk say).
    bool isSaved();

    // The mark of the user's changes not yet uploaded: the fields changed
    // (see settingsFieldsDiffering) with the time of each change. Every
    // change gives a new mark that no earlier one had, so an upload clears
    // only the changes it carried.
    std::optional<qint64> changeMark();
    QMap<QString, qint64> changedFields();
    // Marks `fields` as changed now by the user.
    void markChanged(const QStringList& fields);
    // Replaces the changed fields (none: removes the mark), with a new mark.
    void setChangedFields(const QMap<QString, qint64>& fields);
    // Removes the mark when it is still `mark` (no change since).
    void clearChangeMark(qint64 mark);

    // The cloud copy as this device last knew it (uploaded or taken from a
    // sign-in), and when; absent when it knows none.
    std::optional<Settings> knownCloudCopy();
    qint64 knownCloudCopyTime();
    // `at`: when the copy was read (now by default).
    void setKnownCloudCopy(const Settings& settings, std::optional<qint64> at = std::nullopt);

    // Milliseconds since the epoch; tests set their own clock.
    void setClock(std::function<qint64()> now) { _now = std::move(now); }
    qint64 now() const;

    SettingsUploadTurns& uploadTurns() { return _uploadTurns; }

    static constexpr const char* kKey = "settings";
    static constexpr const char* kChangeKey = "settingsChange";
    static constexpr const char* kKnownKey = "settingsKnownCloudCopy";

private:
    std::function<qint64()> _now;
    SettingsUploadTurns _uploadTurns;
};

}  // namespace softdesk
