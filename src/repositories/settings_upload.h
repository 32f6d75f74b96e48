#pragma once

#include "models/settings/settings.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>

namespace softdesk {

class CloudSettingsDataProvider;
class SettingsDataProvider;

// Reads the account's cloud copy as the service holds it now: absent when it
// holds none. Throws the read's failure.
using CloudSettingsReader = std::function<QCoro::Task<std::optional<Settings>>()>;

// Uploads the stored record as `login`'s cloud copy when its turn comes
// (uploads take turns, see SettingsUploadTurns), reading the record and
// its change mark then, not when asked. The upload belongs to the session it
// was asked in: when the record was cleared since (a sign-out) or
// `sameSession` says no, nothing is sent (false).
// Only what this device changed goes over a cloud copy it knows: with
// nothing changed since, nothing is sent (true); otherwise, with a
// `readCloud`, the copy is read first and the record takes its newer values
// (see mergeSettings), so no stale field is sent over a newer one. With no
// copy known the record is sent as it stands. A saved
// upload becomes the known cloud copy and clears the mark it carried. The
// answer's flag; throws the upload's failure.
QCoro::Task<bool> uploadStoredSettings(SettingsDataProvider* store, CloudSettingsDataProvider* cloud,
                                       QString login, std::function<bool()> sameSession,
                                       CloudSettingsReader readCloud = {});

}  // namespace softdesk
