/*
 * Shows the translation of a key, whole or cut to one line. QLabel keeps the whole translation;
 * the cut is worked out in shownText(), which painting and the tooltip share, so both agree on
 * what fits. Changes of key, language, font or size renew the tooltip.
 */
#include "ui/elements/tr_label.h"

#include "app/translations/app_translations.h"
#include "ui/helpers/plain_tool_tip.h"

#include <QEvent>
#include <QPainter>
#include <QStyle>

namespace softdesk {

TrLabel::TrLabel(QString key, QWidget* parent) : QLabel(parent), _key(std::move(key)) {
    setTextFormat(Qt::PlainText);
    setText(trKey(_key));
}

void TrLabel::setKey(QString key) {
    _key = std::move(key);
    setText(trKey(_key));
    _updateToolTip();
}

void TrLabel::setElided(bool elided) {
    _elided = elided;
    // Turning eliding off later does not bring wrapping back.
    if (elided) setWordWrap(false);
    updateGeometry();
    _updateToolTip();
    update();
}

QString TrLabel::shownText() const {
    if (!_elided) return text();
    // Takes the margin off both sides, as paintEvent() does, so the cut matches the drawn area:
    // 100 px with margin 4 leaves 92.
    return fontMetrics().elidedText(text(), Qt::ElideRight, qMax(1, contentsRect().width() - 2 * margin()));
}

QSize TrLabel::minimumSizeHint() const {
    if (!_elided) return QLabel::minimumSizeHint();
    // Room for the ellipsis at least; the rest of the text may go.
    const QSize full = QLabel::minimumSizeHint();
    // The smaller of the two widths, so text narrower than an ellipsis does not ask for more than
    // it needs.
    return {qMin(full.width(), fontMetrics().horizontalAdvance(QStringLiteral("…")) + 2 * margin()),
            full.height()};
}

void TrLabel::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) setText(trKey(_key));
    QLabel::changeEvent(event);
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::FontChange) _updateToolTip();
}

void TrLabel::paintEvent(QPaintEvent* event) {
    if (!_elided) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter p(this);
    const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    style()->drawItemText(&p, area, QStyle::visualAlignment(layoutDirection(), alignment()), palette(),
                          isEnabled(), shownText(), foregroundRole());
}

void TrLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    _updateToolTip();
}

void TrLabel::_updateToolTip() {
    // Without eliding, a tooltip set by other code is left alone.
    if (!_elided) return;
    setToolTip(shownText() == text() ? QString() : plainToolTip(text()));
}

}  // namespace softdesk
