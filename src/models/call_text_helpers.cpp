/*
 * Formats durations and sorts numbers from names by plain character ranges, independent of the
 * locale; only the duration's unit words go through translation.
 */
#include "models/call_text_helpers.h"

#include <QCoreApplication>

namespace softdesk::call_text {

QString prettyDuration(qint64 seconds) {
    if (seconds < 0) seconds = 0;
    // The padding is a minimum width, not a limit: 3725 seconds give 62 minutes and "05" seconds.
    const QString minutes = QString::number(seconds / 60).rightJustified(2, QLatin1Char('0'));
    const QString secs = QString::number(seconds % 60).rightJustified(2, QLatin1Char('0'));
    return minutes + QLatin1Char(' ') + QCoreApplication::translate("TransformerHelper", "min") +
           QStringLiteral("  ") + secs + QLatin1Char(' ') +
           QCoreApplication::translate("TransformerHelper", "sec") + QLatin1Char(' ');
}

QString clearedPhoneNumber(const QString& text) {
    QString piece = text;
    const qsizetype star = piece.indexOf(QLatin1Char('*'));
    if (star >= 0) {
        const qsizetype next = piece.indexOf(QLatin1Char('*'), star + 1);
        // Both "12*345*6" and "12*345" give "345"; a missing second star means the rest of the
        // text.
        piece = next < 0 ? piece.mid(star + 1) : piece.mid(star + 1, next - star - 1);
    }
    QString out;
    for (QChar c : piece) {
        // The explicit range also drops a leading "+" and the digits of other scripts.
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) out.append(c);
    }
    return out;
}

bool isName(const QString& text) {
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= 0x0430 && u <= 0x044F) ||
            (u >= 0x0410 && u <= 0x042F))
            return true;
    }
    return false;
}

bool isSipName(const QString& text) {
    // front() needs at least one character, so empty text is answered first.
    if (text.isEmpty()) return false;
    const char16_t u = text.front().unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
}

}  // namespace softdesk::call_text
