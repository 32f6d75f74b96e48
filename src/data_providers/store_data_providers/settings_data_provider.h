#pragma once

#include "base/listener_list.h"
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

// Told when the stored record has taken values from the cloud copy (a
// sign-in, an upload that met a newer copy), so what shows them follows.
struct SettingsTakenListener {
    std::function<void()> taken;
};

// The settings record under "settings", the changes not yet uploaded and
// the cloud copy as this device last knew it.
class SettingsDataProvider : public StoreDataProvider {
public:
    using StoreDataProvider::StoreDataProvider;

    // Absent when none is stored or the record cannot be read.
    std::optional<Settings> getSettings();
    // Starts the write; the record is readable at once.
    void setSettings(const Settings& settings);
    void setDefaultSettings();
    // Removes the record, its change mark and the known cloud copy, and
    // ends the record's session (see session()).
    void clear();
    // Changes at every clear (a sign-out): an upload asked for in an earlier
    // session is not sent.
    quint64 session() const { return _session; }
    // Writes what is still pending; false while the record set last is not
    // in the file (its write failed, a full disk say).
    bool isSaved();

    // The mark of the changes not yet uploaded: the fields changed (see
    // settingsFieldsDiffering) with the time of each change. Every change
    // gives a new mark that no earlier one had, so an upload clears only the
    // changes it carried.
    std::optional<qint64> changeMark();
    // The user's changes: kept over the cloud copy at a sign-in.
    QMap<QString, qint64> changedFields();
    // The user's and the application's own (the window's size, a device
    // plugged in): what an upload sends over the cloud copy.
    QMap<QString, qint64> pendingFields();
    // Of pendingFields, those the application wrote by itself.
    QStringList automaticFields();
    // Marks `fields` as changed now, by the user unless `automatic`.
    void markChanged(const QStringList& fields, bool automatic = false);
    // Replaces the changed fields (none: removes the mark), with a new mark;
    // `automatic` names those the application wrote by itself.
    void setChangedFields(const QMap<QString, qint64>& fields, const QStringList& automatic = {});
    // Removes the mark when it is still `mark` (no change since).
    void clearChangeMark(qint64 mark);

    // The cloud copy as this device last knew it (uploaded or taken from a
    // sign-in), and when; absent when it knows none.
    std::optional<Settings> knownCloudCopy();
    qint64 knownCloudCopyTime();
    // `at`: when the copy was read (now by default).
    void setKnownCloudCopy(const Settings& settings, std::optional<qint64> at = std::nullopt);
    // The service holds no copy (any more): the next upload sends the record.
    void forgetKnownCloudCopy();

    // Milliseconds since the epoch; tests set their own clock.
    void setClock(std::function<qint64()> now) { _now = std::move(now); }
    qint64 now() const;

    SettingsUploadTurns& uploadTurns() { return _uploadTurns; }

    ListenerList<SettingsTakenListener>& takenListeners() { return _takenListeners; }
    void tellTaken();

    static constexpr const char* kKey = "settings";
    static constexpr const char* kChangeKey = "settingsChange";
    static constexpr const char* kKnownKey = "settingsKnownCloudCopy";

private:
    std::function<qint64()> _now;
    SettingsUploadTurns _uploadTurns;
    ListenerList<SettingsTakenListener> _takenListeners;
    quint64 _session = 0;
};

}  // namespace softdesk
