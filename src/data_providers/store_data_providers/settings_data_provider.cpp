/*
 * Keeps the settings in local storage as three separate records: the settings themselves, the
 * changes waiting for upload, and the last known cloud copy. A change is noted with markChanged(),
 * which merges it into the pending record and gives that record a new mark. An upload can remember
 * the mark and pass it to clearChangeMark() afterwards, which leaves the record alone if something
 * changed in between. SettingsUploadTurns puts uploads in a queue by ticket number.
 */
#include "data_providers/store_data_providers/settings_data_provider.h"

#include "base/app_logs.h"

#include <QDateTime>
#include <QPointer>
#include <QRandomGenerator>

#include <QCoroSignal>

namespace softdesk {

QCoro::Task<> SettingsUploadTurns::wait() {
    // The first caller draws ticket 0, equal to _serving, and goes on without waiting. A second
    // one draws 1 and waits until done() raises _serving to 1. Each wait() therefore needs exactly
    // one done(), or the later tickets stay blocked.
    const quint64 ticket = _next++;
    const QPointer<SettingsUploadTurns> self(this);
    // The signal wakes all waiting uploads at once, so each checks its ticket again and the others
    // go back to waiting. The pointer ends the loop without touching members if the object is
    // gone.
    while (self && ticket != _serving) {
        auto ended = qCoro(this, &SettingsUploadTurns::turnEnded);
        co_await std::move(ended);
    }
}

void SettingsUploadTurns::done() {
    // The count has to rise before the signal, because waiters compare their ticket with it when
    // they wake.
    ++_serving;
    emit turnEnded();
}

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
    // The session changes before the records are removed, so code that compares session numbers
    // can tell that its upload belongs to the time before the clear.
    ++_session;
    startWrite(_localStorage->remove(kChangeKey), "SettingsDataProvider:clear");
    startWrite(_localStorage->remove(kKnownKey), "SettingsDataProvider:clear");
    startWrite(_localStorage->remove(kKey), "SettingsDataProvider:clear");
}

bool SettingsDataProvider::isSaved() {
    log.d("SettingsDataProvider:isSaved");
    return _localStorage->flush();
}

qint64 SettingsDataProvider::now() const { return _now ? _now() : QDateTime::currentMSecsSinceEpoch(); }

// The change record is an object with "mark" (an integer), "fields" (name to time of change) and
// "automatic" (a list of names). A missing or malformed part reads as absent or empty instead of
// raising an error.
std::optional<qint64> SettingsDataProvider::changeMark() {
    const std::optional<Json> stored = _localStorage->get(kChangeKey);
    if (!stored || !stored->is_object()) return std::nullopt;
    const auto mark = stored->find("mark");
    if (mark == stored->end() || !mark->is_number_integer()) return std::nullopt;
    return mark->get<qint64>();
}

QMap<QString, qint64> SettingsDataProvider::pendingFields() {
    QMap<QString, qint64> fields;
    const std::optional<Json> stored = _localStorage->get(kChangeKey);
    if (!stored || !stored->is_object()) return fields;
    const auto list = stored->find("fields");
    if (list == stored->end() || !list->is_object()) return fields;
    for (auto it = list->begin(); it != list->end(); ++it) {
        if (it->is_number_integer()) fields.insert(QString::fromStdString(it.key()), it->get<qint64>());
    }
    return fields;
}

QStringList SettingsDataProvider::automaticFields() {
    QStringList fields;
    const std::optional<Json> stored = _localStorage->get(kChangeKey);
    if (!stored || !stored->is_object()) return fields;
    const auto list = stored->find("automatic");
    if (list == stored->end() || !list->is_array()) return fields;
    for (const Json& field : *list) {
        if (field.is_string()) fields << QString::fromStdString(field.get<std::string>());
    }
    return fields;
}

QMap<QString, qint64> SettingsDataProvider::changedFields() {
    QMap<QString, qint64> fields = pendingFields();
    // With pending fields a and b, and b listed as automatic, only a is returned with its time.
    for (const QString& field : automaticFields())
        fields.remove(field);
    return fields;
}

void SettingsDataProvider::markChanged(const QStringList& fields, bool automatic) {
    log.d("SettingsDataProvider:markChanged");
    QMap<QString, qint64> changed = pendingFields();
    QStringList byItself = automaticFields();
    // The clock is read once, so fields marked in the same call share one time. A field already
    // pending has its older time replaced.
    const qint64 at = now();
    for (const QString& field : fields) {
        changed.insert(field, at);
        // The last write of a field says whose value it holds.
        byItself.removeAll(field);
        if (automatic) byItself << field;
    }
    setChangedFields(changed, byItself);
}

void SettingsDataProvider::setChangedFields(const QMap<QString, qint64>& fields,
                                            const QStringList& automatic) {
    log.d("SettingsDataProvider:setChangedFields");
    if (fields.isEmpty()) {
        startWrite(_localStorage->remove(kChangeKey), "SettingsDataProvider:setChangedFields");
        return;
    }
    Json list = Json::object();
    for (auto it = fields.begin(); it != fields.end(); ++it)
        list[it.key().toStdString()] = it.value();
    Json byItself = Json::array();
    for (const QString& field : automatic) {
        // Names without a pending change are left out, which keeps the automatic list a subset of
        // the fields.
        if (fields.contains(field)) byItself.push_back(field.toStdString());
    }
    // Random, not counted: a mark taken by an upload still under way is
    // never given again to a newer change, not even after a clear.
    qint64 mark = 0;
    const std::optional<qint64> old = changeMark();
    // The shift clears the top bit, so the number fits a qint64 without turning negative. Zero and
    // the current mark are drawn again.
    while (mark == 0 || mark == old)
        mark = static_cast<qint64>(QRandomGenerator::system()->generate64() >> 1);
    startWrite(
        _localStorage->set(kChangeKey, Json{{"mark", mark}, {"fields", list}, {"automatic", byItself}}),
        "SettingsDataProvider:setChangedFields");
}

void SettingsDataProvider::clearChangeMark(qint64 mark) {
    log.d("SettingsDataProvider:clearChangeMark");
    // With no record stored, changeMark() is empty and equals no number, so nothing is removed
    // then either.
    if (changeMark() != mark) return;
    startWrite(_localStorage->remove(kChangeKey), "SettingsDataProvider:clearChangeMark");
}

std::optional<Settings> SettingsDataProvider::knownCloudCopy() {
    const std::optional<Json> stored = _localStorage->get(kKnownKey);
    if (!stored) return std::nullopt;
    try {
        // at() throws when "settings" is missing, so such a record is logged and treated as no
        // known copy.
        return Settings::fromJson(stored->at("settings"));
    } catch (const std::exception& e) {
        log.e("SettingsDataProvider:knownCloudCopy", e);
        return std::nullopt;
    }
}

qint64 SettingsDataProvider::knownCloudCopyTime() {
    const std::optional<Json> stored = _localStorage->get(kKnownKey);
    if (!stored) return 0;
    const auto at = stored->find("at");
    // Zero stands for an unknown time, and it sorts before any real time of change.
    return at != stored->end() && at->is_number_integer() ? at->get<qint64>() : 0;
}

void SettingsDataProvider::setKnownCloudCopy(const Settings& settings, std::optional<qint64> at) {
    log.d("SettingsDataProvider:setKnownCloudCopy");
    startWrite(
        _localStorage->set(kKnownKey, Json{{"settings", settings.toJson()}, {"at", at.value_or(now())}}),
        "SettingsDataProvider:setKnownCloudCopy");
}

void SettingsDataProvider::forgetKnownCloudCopy() {
    log.d("SettingsDataProvider:forgetKnownCloudCopy");
    startWrite(_localStorage->remove(kKnownKey), "SettingsDataProvider:forgetKnownCloudCopy");
}

void SettingsDataProvider::tellTaken() {
    log.d("SettingsDataProvider:tellTaken");
    _takenListeners.dispatch("SettingsDataProvider:tellTaken", [](SettingsTakenListener& l) {
        // A listener may be registered without a callback, and calling an empty function would
        // throw.
        if (l.taken) l.taken();
    });
}

}  // namespace softdesk
