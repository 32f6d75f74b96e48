#pragma once

#include <QString>

#include <optional>

namespace softdesk {

// How the user signed in; stored and sent by name.
enum class LoginType { googleOauth, appleOauth, credentials };

QString loginTypeName(LoginType type);
std::optional<LoginType> loginTypeFromName(const QString& name);

// The user's presence; stored by index.
enum class AppStatus { online, dnd1h, dnd1d, dnd };

inline constexpr int kAppStatusCount = 4;

// The translation key of the presence's display text.
QString appStatusText(AppStatus status);

}  // namespace softdesk
