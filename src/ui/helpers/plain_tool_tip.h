#pragma once

#include <QString>

class QWidget;

namespace softdesk {

// A tooltip of outside text (names, numbers, links, file names). Qt shows a
// tooltip that looks like markup as rich text, so such a text is escaped
// into a rich text that shows it literally; any other text is kept as is.
QString plainToolTip(const QString& text);
void setPlainToolTip(QWidget* widget, const QString& text);

}  // namespace softdesk
