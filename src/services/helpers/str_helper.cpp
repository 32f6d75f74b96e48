/*
 * Shortens texts for display, counting UTF-16 units rather than visible characters.
 */
#include "services/helpers/str_helper.h"

#include <QRegularExpression>

namespace softdesk {

QString StrHelper::ellipsis(int maxLength, const QString& text) {
    if (text.size() <= maxLength) return text;
    // The dots come on top of maxLength: "abcdef" with 4 gives "abcd...", 7 characters.
    return text.left(maxLength) + QStringLiteral("...");
}

QString StrHelper::getInitials(const QString& text) {
    // Returned before the upper-casing below, so "a" stays "a".
    if (text.isEmpty() || text.size() == 1) return text;
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QStringList words = text.trimmed().toUpper().split(blanks, Qt::SkipEmptyParts);
    if (words.isEmpty()) return {};
    // A single word shorter than two characters gives what it has.
    if (words.size() == 1) return words.first().left(2);
    return words.at(0).left(1) + words.at(1).left(1);
}

}  // namespace softdesk
