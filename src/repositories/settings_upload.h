#pragma once

#include <QCoroTask>
#include <QString>

namespace softdesk {

class CloudSettingsDataProvider;
class SettingsDataProvider;

// Uploads the stored record as `login`'s cloud copy when its turn comes
// (uploads take turns, see SettingsUploadTurns), reading the record and
// its change mark then, not when asked. A saved upload becomes the known
// cloud copy and clears the mark it carried. The answer's flag; throws the
// upload's failure.
QCoro::Task<bool> uploadStoredSettings(SettingsDataProvider* store, CloudSettingsDataProvider* cloud,
                                       QString login);

}  // namespace softdesk
