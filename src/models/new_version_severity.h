#pragma once

#include <QString>

#include <optional>

namespace softdesk {

// How urgent the newer version that the version check found is, from least
// to most.
enum class NewVersionSeverity { none, minor, major, critical, block };

QString toString(NewVersionSeverity severity);

// The value of a name as the version check writes it ("none", "minor", ...);
// none for a text that names no value.
std::optional<NewVersionSeverity> newVersionSeverityByName(const QString& name);

// The severity the shell acts on: a word it does not know is read as
// critical, so a new level on the server never hides an update.
NewVersionSeverity newVersionSeverityOf(const QString& name);

}  // namespace softdesk
