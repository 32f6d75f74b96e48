#pragma once

// The lines of the debug screen's tabs, as texts: the view only lays them
// out. Secret values never reach a line.

#include "base/json_helpers.h"
#include "bloc/debug/debug_state.h"

#include <QList>
#include <QString>

namespace softdesk {

struct DebugLine {
    QString name;
    QString value;
    bool divider = false;

    bool operator==(const DebugLine&) const = default;
    static DebugLine line(QString name, QString value) { return {std::move(name), std::move(value), false}; }
    static DebugLine separator() { return {{}, {}, true}; }
};

// A copy with every secret member masked at any depth: the log's secret
// names, and the social-network id and push tokens of an account too.
Json debugMasked(const Json& value);

// A value as shown: a string as it stands, null as "null", others as JSON.
QString debugText(const Json& value);
// JSON text with a space after each separator.
QString debugJson(const Json& value);

QList<DebugLine> debugUserLines(const DebugState& state);
QList<DebugLine> debugSettingsLines(const DebugState& state);
QList<DebugLine> debugDeviceLines(const DebugState& state);
QList<DebugLine> debugAppInfoLines(const DebugState& state);
// The checks, the push token, the debug flags and the log file's path
// (empty: "Not set").
QList<DebugLine> debugPermissionLines(const DebugState& state, const Json& debugFlags,
                                      const QString& logFilePath);

}  // namespace softdesk
