/*
 * Draws a clickable line of text, cut with an ellipsis to the width at hand. The whole text stays
 * in _text while QLabel holds the cut one, so restyle() and resizeEvent() cut afresh from the full
 * string and sizeHint() does not shrink with the cut. Hovering goes through restyle(); a left
 * click emits clicked() and then launches the URL.
 */
#include "ui/buttons/hyperlink_button.h"

#include "base/app_logs.h"
#include "services/helpers/outside_text.h"
#include "ui/helpers/plain_tool_tip.h"
#include "ui/helpers/uri_helper.h"
#include "ui/painting/styles.h"

#include <QMouseEvent>

namespace softdesk {

HyperlinkButton::HyperlinkButton(const QString& text, const QString& url, QColor color, double fontSize,
                                 QWidget* parent)
    : QLabel(parent), _text(text), _url(url), _color(color), _fontSize(fontSize) {
    setObjectName("HyperlinkButton");
    // The address shown bounded and without bidi controls; the link opens it whole.
    setPlainToolTip(this, OutsideText::shown(url, OutsideText::kMaxLinkLength));
    setCursor(Qt::PointingHandCursor);
    setWordWrap(false);
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    restyle();
}

void HyperlinkButton::setLinkText(const QString& text) {
    _text = text;
    restyle();
}

void HyperlinkButton::restyle() {
    QFont f = styles::font("Open Sans", _fontSize);
    f.setUnderline(!_hovered);
    setFont(f);
    QPalette p = palette();
    p.setColor(QPalette::WindowText, _color);
    setPalette(p);
    setText(fontMetrics().elidedText(_text, Qt::ElideRight, qMax(width(), 1)));
    updateGeometry();
}

QSize HyperlinkButton::minimumSizeHint() const {
    // Three dots are the least width, so a layout may squeeze the link below the width of its
    // text.
    return QSize(fontMetrics().horizontalAdvance("..."), fontMetrics().height());
}

QSize HyperlinkButton::sizeHint() const {
    return QSize(fontMetrics().horizontalAdvance(_text) + 2, fontMetrics().height());
}

void HyperlinkButton::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    setText(fontMetrics().elidedText(_text, Qt::ElideRight, width()));
}

void HyperlinkButton::enterEvent(QEnterEvent* event) {
    _hovered = true;
    restyle();
    QLabel::enterEvent(event);
}

void HyperlinkButton::leaveEvent(QEvent* event) {
    _hovered = false;
    restyle();
    QLabel::leaveEvent(event);
}

void HyperlinkButton::mouseReleaseEvent(QMouseEvent* event) {
    // Qt sends the release to the pressed widget even when the pointer has left it, so dragging
    // off the link before letting go cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        emit clicked();
        // Listeners of clicked() have run by now. A failed launch is only logged, since an
        // exception must not leave a Qt event handler.
        try {
            UriHelper::launch(this, _url);
        } catch (...) {
            log.e("HyperlinkButton:onTap", ErrorInfo::fromCurrentException());
        }
    }
    QLabel::mouseReleaseEvent(event);
}

}  // namespace softdesk
