#pragma once

#include <QString>

class QWidget;

namespace softdesk {

// Puts `text` on the clipboard and, after the current frame, shows the
// translated information `messageKey` over `context` (nothing when
// `context` went in between).
void copyToClipboard(QWidget* context, const QString& text, const QString& messageKey);

}  // namespace softdesk
