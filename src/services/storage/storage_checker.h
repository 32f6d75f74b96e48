#pragma once

#include <QCoroTask>
#include <QString>

namespace softdesk {

// Opens the preference file once before the store is made; a file that is
// not valid JSON is deleted so the store opens empty. Other failures are
// passed on.
class StorageChecker {
public:
    // Empty path: PreferenceStore::defaultFilePath(). False when the file is
    // damaged and the application-support folder is unknown.
    static QCoro::Task<bool> ensureInitialized(QString filePath = {});
};

}  // namespace softdesk
