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
    const qsizetype limit = qMax<qsizetype>(1, maxLength);
    QString out;
    out.reserve(qMin(text.size(), limit));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (isBidiControl(c)) continue;
        if (out.size() == limit) {
            // Room for the ellipsis, never leaving half of a surrogate pair.
            out.chop(out.back().isLowSurrogate() ? 2 : 1);
            out += QChar(0x2026);
            return out;
        }
        out += c;
    }
    return out;
}

}  // namespace softdesk
