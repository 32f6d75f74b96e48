/*
 * Filters and shortens foreign text in one pass over its UTF-16 units, and can record where each
 * kept unit came from.
 */
#include "services/helpers/outside_text.h"

namespace softdesk {

bool OutsideText::isBidiControl(QChar c) {
    const char16_t u = c.unicode();
    return u == 0x061C || u == 0x200E || u == 0x200F || (u >= 0x202A && u <= 0x202E) ||
           (u >= 0x2066 && u <= 0x2069);
}

bool OutsideText::hasBidiControls(const QString& text) {
    for (QChar c : text)
        if (isBidiControl(c)) return true;
    return false;
}

QString OutsideText::shown(const QString& text, qsizetype maxLength) {
    return shown(text, maxLength, nullptr);
}

QString OutsideText::shown(const QString& text, qsizetype maxLength, QList<qsizetype>* origins) {
    // Zero or a negative length counts as 1, so out.back() below has a unit to look at.
    const qsizetype limit = qMax<qsizetype>(1, maxLength);
    QString out;
    out.reserve(qMin(text.size(), limit));
    if (origins) origins->clear();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // Skipped before the length test, so controls neither use up room nor cause an ellipsis.
        if (isBidiControl(c)) continue;
        if (out.size() == limit) {
            // Room for the ellipsis, never leaving half of a surrogate pair.
            const qsizetype chopped = out.back().isLowSurrogate() ? 2 : 1;
            out.chop(chopped);
            out += QChar(0x2026);
            if (origins) {
                // The ellipsis takes the index of the first unit removed: "abcd" cut to 3 gives
                // "ab…" with origins 0, 1, 2.
                const qsizetype goesOn = origins->at(origins->size() - chopped);
                origins->resize(origins->size() - chopped);
                origins->append(goesOn);
            }
            return out;
        }
        out += c;
        if (origins) origins->append(i);
    }
    return out;
}

}  // namespace softdesk
