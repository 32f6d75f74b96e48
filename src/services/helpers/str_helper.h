#pragma once

#include <QString>

namespace softdesk {

class StrHelper {
public:
    // A text longer than maxLength: its first maxLength characters and "...".
    static QString ellipsis(int maxLength, const QString& text);
    // "ann lee" -> "AL", "anna" -> "AN".
    static QString getInitials(const QString& text);
};

}  // namespace softdesk
