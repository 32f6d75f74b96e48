#pragma once

// What every settings page's controller shares: the change of the stored
// record, and the decimal texts its drop-down values are stored as.

#include "models/settings/settings.h"
#include "repositories/settings_repository.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace softdesk {

// Reads the stored record afresh, applies `change` and starts the write,
// with no waiting point in between: another controller's change of another
// field of the record (the window size, the audio devices) is never undone.
// Gives the record as written. `tag` names the handler in the log.
Settings updateStoredSettings(SettingsRepository* repository, const QString& tag,
                              const std::function<void(Settings&)>& change,
                              SettingsWrite write = SettingsWrite::user);

// A number chosen from a fixed list is stored as its decimal text ("14").
inline QString settingsChoiceText(int value) { return QString::number(value); }

// The position of `stored` among `choices` (compared as stored texts), or
// none when the record holds a value the list does not offer.
std::optional<qsizetype> settingsChoiceIndex(const QList<QString>& choices, const QString& stored);

}  // namespace softdesk
