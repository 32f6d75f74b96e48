#pragma once

#include <QList>
#include <QString>

namespace softdesk {

// Text that comes from outside (caller ids, display names, server and peer
// texts) as it may be shown: bounded in length and without the bidi
// controls that would let it reorder what is shown around or inside it.
class OutsideText {
public:
    // The longest caller number taken (the same bound as dial links).
    static constexpr qsizetype kMaxNumberLength = 64;
    // The longest caller display name taken.
    static constexpr qsizetype kMaxNameLength = 128;
    // The longest server or peer text shown (notifications).
    static constexpr qsizetype kMaxTextLength = 1024;
    // The longest chat or SMS message taken: above what the messaging
    // channels carry (SMS 1,600, messengers 4,096), so no real one is cut.
    static constexpr qsizetype kMaxMessageLength = 4096;
    // The longest link taken (a visited page).
    static constexpr qsizetype kMaxLinkLength = 2048;

    // `text` without bidi controls, cut to `maxLength` characters with "…"
    // in the last place when it is longer.
    static QString shown(const QString& text, qsizetype maxLength = kMaxTextLength);
    // The same; `origins` gets, for each character of the result, its index
    // in `text` (for the "…", the index where the cut text goes on).
    static QString shown(const QString& text, qsizetype maxLength, QList<qsizetype>* origins);
    // Embeds, marks, overrides, isolates and the Arabic letter mark.
    static bool isBidiControl(QChar c);
    static bool hasBidiControls(const QString& text);
};

}  // namespace softdesk
