#include "services/storage/storage_checker.h"

#include "base/app_logs.h"
#include "services/storage/preference_store.h"

#include <QFile>

namespace softdesk {

QCoro::Task<bool> StorageChecker::ensureInitialized(QString filePath) {
    if (filePath.isEmpty()) filePath = PreferenceStore::defaultFilePath();
    PreferenceStore store(filePath);
    try {
        store.open();
        co_return true;
    } catch (const PreferenceFormatError& e) {
        log.e("StorageChecker:ensureInitialized", e);
        // Only a file that is not valid JSON is deleted; read errors are
        // passed on so a transient failure never loses the store.
        if (filePath.isEmpty()) co_return false;
        QFile::remove(filePath);
        co_return true;
    }
}

}  // namespace softdesk
