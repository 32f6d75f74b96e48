#pragma once

#include "base/json_helpers.h"

#include <QCoroTask>
#include <QString>

#include <optional>

namespace softdesk {

// The process's store of JSON records ("_user", "settings", "app_info").
// set() and remove() change the in-memory copy before they first wait, so a
// get() right after them sees the change even when nobody awaits the write.
// The file gets the changes of one step together, at the event loop's next
// turn; flush() writes them at once and is the one answer to whether they
// are on the disk.
// Every operation logs and swallows its own failures.
class LocalStorage {
public:
    virtual ~LocalStorage() = default;

    // Opens the store; must complete before any other call.
    virtual QCoro::Task<> init() = 0;
    // Re-reads the file, replacing the in-memory copy.
    virtual QCoro::Task<> reload() = 0;
    // The record under `key`; absent when none is stored or it cannot be read.
    virtual std::optional<Json> get(const QString& key) = 0;
    virtual QCoro::Task<> set(const QString& key, Json map) = 0;
    virtual QCoro::Task<> remove(const QString& key) = 0;
    // Writes whatever is still pending to the file (also done on quit);
    // false while something set or removed is not in the file (a full disk).
    virtual bool flush() = 0;
};

}  // namespace softdesk
