#pragma once

#include <QColor>
#include <QString>

class QWidget;

namespace softdesk {

// A link that came from the server, a push or a visitor's browser: a
// HyperlinkButton when UriHelper would open it, else the same text as a
// plain label that opens nothing (object name "scoutLinkText").
QWidget* scoutLink(const QString& text, const QString& url, const QColor& color, double fontSize,
                   QWidget* parent = nullptr);

}  // namespace softdesk
