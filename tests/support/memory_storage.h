/*
 * Keeps records in one map that set and remove change and get reads, so nothing outlives the
 * object.
 */
#pragma once

// An in-memory LocalStorage for tests of the layers above the store.

#include "services/storage/local_storage.h"

#include <QMap>

namespace softdesk::test {

class MemoryStorage : public LocalStorage {
public:
    QCoro::Task<> init() override { co_return; }
    // There is no backing copy to read again, so the records stay as they are.
    QCoro::Task<> reload() override { co_return; }
    std::optional<Json> get(const QString& key) override {
        auto it = _records.find(key);
        return it == _records.end() ? std::nullopt : std::optional<Json>(*it);
    }
    QCoro::Task<> set(const QString& key, Json map) override {
        // Replaces any earlier record under the key whole, without merging the two.
        _records[key] = std::move(map);
        co_return;
    }
    QCoro::Task<> remove(const QString& key) override {
        _records.remove(key);
        co_return;
    }
    bool flush() override { return true; }

    QMap<QString, Json> _records;
};

}  // namespace softdesk::test
