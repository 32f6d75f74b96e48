/*
 * Stores each record as readable JSON text in a PreferenceStore, with the record's name as the
 * entry name. init() opens the file once and lets its failures out to the caller, while the later
 * coroutines and get() catch and log theirs. Changes reach memory first, and flush() tells whether
 * the file has them.
 */
#include "services/storage/preferences_local_storage.h"

#include "base/app_logs.h"

#include <stdexcept>

namespace softdesk {

PreferencesLocalStorage::PreferencesLocalStorage(QString filePath)
    : _store(std::make_unique<PreferenceStore>(filePath.isEmpty() ? PreferenceStore::defaultFilePath()
                                                                  : std::move(filePath))) {}

PreferencesLocalStorage::~PreferencesLocalStorage() = default;

QCoro::Task<> PreferencesLocalStorage::init() {
    // Inside a coroutine this reaches whoever awaits the task. An open() that threw leaves
    // isOpen() false, so init() may be tried again after a failure.
    if (_store->isOpen()) throw std::logic_error("PreferencesLocalStorage:init called twice");
    _store->open();
    co_return;
}

QCoro::Task<> PreferencesLocalStorage::reload() {
    try {
        // If the file cannot be read or parsed, the records already in memory stay in use.
        _store->reload();
    } catch (const std::exception& e) {
        log.e("PreferencesLocalStorage:reload", e);
    }
    co_return;
}

std::optional<Json> PreferencesLocalStorage::get(const QString& key) {
    try {
        const std::optional<QString> text = _store->value(key);
        if (!text) return std::nullopt;
        Json j = json::parse(text->toUtf8());
        // Valid JSON such as a list or a number is refused too; it is logged below and reads as
        // absent.
        if (!j.is_object()) throw ModelError("the stored record is not a JSON map");
        return j;
    } catch (const std::exception& e) {
        log.e("PreferencesLocalStorage:get", e);
        return std::nullopt;
    }
}

QCoro::Task<> PreferencesLocalStorage::set(const QString& key, Json map) {
    try {
        // Written with the other changes of this step (a failure is logged
        // then); flush() tells whether it is in the file.
        _store->setValue(key, QString::fromUtf8(json::dump(map)));
    } catch (const std::exception& e) {
        log.e("PreferencesLocalStorage:set", e);
    }
    co_return;
}

QCoro::Task<> PreferencesLocalStorage::remove(const QString& key) {
    try {
        _store->remove(key);
    } catch (const std::exception& e) {
        log.e("PreferencesLocalStorage:remove", e);
    }
    co_return;
}

bool PreferencesLocalStorage::flush() { return _store->flush(); }

}  // namespace softdesk
