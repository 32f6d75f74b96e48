/*
 * Checks the login field's text and names the first rule it breaks. The tests run from empty
 * through length to pattern, so a text of five characters is reported as too short whatever it
 * contains. Error texts are returned as keys for the caller to translate.
 */
#include "models/username.h"

#include <QRegularExpression>

namespace softdesk {

QString usernameValidationErrorText(UsernameValidationError error) {
    switch (error) {
    case UsernameValidationError::empty:
        return QStringLiteral(QT_TRANSLATE_NOOP("softdesk", "Username is empty"));
    case UsernameValidationError::min:
        return QStringLiteral(QT_TRANSLATE_NOOP("softdesk", "Username too short"));
    case UsernameValidationError::max:
        return QStringLiteral(QT_TRANSLATE_NOOP("softdesk", "Username too long"));
    case UsernameValidationError::invalid:
        return QStringLiteral(QT_TRANSLATE_NOOP("softdesk", "Username contains invalid characters"));
    }
    return {};
}

QString Username::errorText() const {
    const auto e = error();
    return e ? usernameValidationErrorText(*e) : QString();
}

// After leading blanks the name must start with a letter or digit. In an e-mail address the first
// label after the @ takes 3 to 63 characters: one, then 1 to 61, then one.
std::optional<UsernameValidationError> Username::validator(const QString& value) {
    // A SIP account name or an e-mail address, blanks allowed around it.
    static const QRegularExpression pattern(
        QStringLiteral("(^[ "
                       "]*?[a-zA-Z0-9][a-zA-Z0-9_,-.]*(\\@[a-zA-Z0-9][a-zA-Z0-9-]{1,61}[a-zA-Z0-9]\\.[a-zA-Z]"
                       "{2,}(\\.[a-zA-Z]{2,})?)?[ ]*?$)"));
    if (value.isEmpty()) return UsernameValidationError::empty;
    if (value.size() < 6) return UsernameValidationError::min;
    if (value.size() > 120) return UsernameValidationError::max;
    // The whole text must match.
    const QRegularExpressionMatch m = pattern.match(value, 0, QRegularExpression::NormalMatch,
                                                    QRegularExpression::AnchorAtOffsetMatchOption);
    // The length comparison is needed because $ also matches before a final line break: six
    // letters and a line break match with length 6 of 7 and are rejected.
    if (!m.hasMatch() || m.capturedLength(0) != value.size()) return UsernameValidationError::invalid;
    return std::nullopt;
}

}  // namespace softdesk
