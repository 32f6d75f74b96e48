/*
 * Escapes only texts that Qt would take for markup.
 */
#include "ui/helpers/plain_tool_tip.h"

#include <QTextDocument>
#include <QWidget>

namespace softdesk {

QString plainToolTip(const QString& text) {
    if (!Qt::mightBeRichText(text)) return text;
    QString escaped = text.toHtmlEscaped();
    // Done after the escaping, which would otherwise turn the break tags themselves into visible
    // text.
    escaped.replace(QLatin1Char('\n'), QLatin1String("<br>"));
    return QStringLiteral("<qt>") + escaped + QStringLiteral("</qt>");
}

void setPlainToolTip(QWidget* widget, const QString& text) {
    if (widget) widget->setToolTip(plainToolTip(text));
}

}  // namespace softdesk
