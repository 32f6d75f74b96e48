/*
 * Keeps the full text apart from the cut one that QLabel shows, and cuts again when the text, the
 * width or the font changes. The size hint measures the full text, and a tooltip shows it while it
 * is cut.
 */
#include "ui/elements/elided_label.h"
#include "ui/helpers/plain_tool_tip.h"

#include <QEvent>

namespace softdesk {

ElidedLabel::ElidedLabel(QString text, QWidget* parent) : QLabel(parent), _fullText(std::move(text)) {
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    // Ignored makes the layout disregard the width hint, so long text cannot widen the page.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    elide();
}

void ElidedLabel::setFullText(QString text) {
    _fullText = std::move(text);
    elide();
    updateGeometry();
}

QSize ElidedLabel::minimumSizeHint() const { return {0, fontMetrics().height()}; }

QSize ElidedLabel::sizeHint() const {
    return {fontMetrics().horizontalAdvance(_fullText) + 2, fontMetrics().height()};
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    elide();
}

void ElidedLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange) elide();
}

void ElidedLabel::elide() {
    const QString shown = fontMetrics().elidedText(_fullText, Qt::ElideRight, qMax(1, width()));
    // Unchanged text is not set again, which spares needless layout work.
    if (shown != text()) setText(shown);
    setToolTip(shown == _fullText ? QString() : plainToolTip(_fullText));
}

}  // namespace softdesk
