/*
 * Maps login types to their stored names and back, and presences to untranslated text keys.
 */
#include "models/user/login_type.h"

namespace softdesk {

QString loginTypeName(LoginType type) {
    switch (type) {
    case LoginType::googleOauth: return QStringLiteral("googleOauth");
    case LoginType::appleOauth: return QStringLiteral("appleOauth");
    case LoginType::credentials: return QStringLiteral("credentials");
    }
    return QStringLiteral("credentials");
}

// Compares against loginTypeName(), so the names are spelled in one place. The match is exact,
// including case; a new login type must join this list or its stored name will not be read back.
std::optional<LoginType> loginTypeFromName(const QString& name) {
    for (LoginType t : {LoginType::googleOauth, LoginType::appleOauth, LoginType::credentials}) {
        if (loginTypeName(t) == name) return t;
    }
    return std::nullopt;
}

// QT_TRANSLATE_NOOP merely marks the text for extraction; the caller still has to translate it.
QString appStatusText(AppStatus status) {
    switch (status) {
    case AppStatus::online: return QStringLiteral(QT_TRANSLATE_NOOP("softdesk", "Online"));
    case AppStatus::dnd1h: return QStringLiteral(QT_TRANSLATE_NOOP("softdesk", "Do not disturb 1h"));
    case AppStatus::dnd1d: return QStringLiteral(QT_TRANSLATE_NOOP("softdesk", "Do not disturb all day"));
    case AppStatus::dnd: return QStringLiteral(QT_TRANSLATE_NOOP("softdesk", "Do not disturb"));
    }
    return QStringLiteral(QT_TRANSLATE_NOOP("softdesk", "Online"));
}

}  // namespace softdesk
