/*
 * Checks a password by length alone and names the failed rule as a translation key. The error is
 * worked out again from the stored text at each call, so it can't go stale.
 */
#include "models/password.h"

namespace softdesk {

QString passwordValidationErrorText(PasswordValidationError error) {
    switch (error) {
    case PasswordValidationError::empty:
        return QStringLiteral(QT_TRANSLATE_NOOP("softdesk", "Password is empty"));
    case PasswordValidationError::min:
        return QStringLiteral(QT_TRANSLATE_NOOP("softdesk", "Password too short"));
    case PasswordValidationError::max:
        return QStringLiteral(QT_TRANSLATE_NOOP("softdesk", "Password too long"));
    }
    return {};
}

QString Password::errorText() const {
    const auto e = error();
    return e ? passwordValidationErrorText(*e) : QString();
}

std::optional<PasswordValidationError> Password::validator(const QString& value) {
    // Tested before the length, or an empty text would be reported as too short.
    if (value.isEmpty()) return PasswordValidationError::empty;
    if (value.size() < 8) return PasswordValidationError::min;
    if (value.size() > 120) return PasswordValidationError::max;
    return std::nullopt;
}

}  // namespace softdesk
