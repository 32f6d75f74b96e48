/*
 * Converts update severities to and from their names. Reading searches the table with toString, so
 * both directions share one spelling.
 */
#include "models/new_version_severity.h"

#include <array>

namespace softdesk {

namespace {

// A severity left out here can't be found by name and would be read as critical.
constexpr std::array kSeverities = {NewVersionSeverity::none, NewVersionSeverity::minor,
                                    NewVersionSeverity::major, NewVersionSeverity::critical,
                                    NewVersionSeverity::block};

}  // namespace

QString toString(NewVersionSeverity severity) {
    switch (severity) {
    case NewVersionSeverity::none: return QStringLiteral("none");
    case NewVersionSeverity::minor: return QStringLiteral("minor");
    case NewVersionSeverity::major: return QStringLiteral("major");
    case NewVersionSeverity::critical: return QStringLiteral("critical");
    case NewVersionSeverity::block: return QStringLiteral("block");
    }
    return QStringLiteral("critical");
}

std::optional<NewVersionSeverity> newVersionSeverityByName(const QString& name) {
    for (const NewVersionSeverity severity : kSeverities)
        if (toString(severity) == name) return severity;
    return std::nullopt;
}

// Unknown names count as critical, not as none: "minor" gives minor, but "Minor" or an empty name
// gives critical.
NewVersionSeverity newVersionSeverityOf(const QString& name) {
    return newVersionSeverityByName(name).value_or(NewVersionSeverity::critical);
}

}  // namespace softdesk
