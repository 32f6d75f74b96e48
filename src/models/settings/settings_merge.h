#pragma once

// The settings record field by field: which fields two records differ in,
// and the record a sign-in keeps when this device and the cloud copy have
// both changed since this device last knew the cloud copy.

#include "models/settings/settings.h"

#include <QMap>
#include <QStringList>

#include <optional>

namespace softdesk {

// A field is named "<section>.<member>", e.g. "applicationSettings.lang";
// an audio device is one field. The account list is no field: every sign-in
// takes it from the server's answer.
QStringList settingsFieldsDiffering(const Settings& a, const Settings& b);

struct SettingsMergeResult {
    Settings settings;
    // The local changes that were kept, with their times: still to upload.
    QMap<QString, qint64> kept;
};

// `cloud` is the account's copy now; `known` the cloud copy as this device
// last knew it (uploaded or taken), at `knownAt` (ms since the epoch), absent
// when it never knew one; `changes` the fields the user changed here since,
// with the time of each change. Every field comes from `cloud`, except a
// field changed here: it stays unless the cloud copy changed it too after
// the change here, which is known only when the change here is older than
// `known` (a later cloud change cannot be dated more closely).
SettingsMergeResult mergeSettings(const Settings& local, const Settings& cloud,
                                  const std::optional<Settings>& known, qint64 knownAt,
                                  const QMap<QString, qint64>& changes);

}  // namespace softdesk
