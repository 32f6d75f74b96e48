/*
 * Builds a card whose look is settled once by the usable flag: it picks the cursor, focus policy
 * and colours, and decides whether a warning line or an arrow with a shadow exists. Mouse and
 * keyboard both end in tapped(), which carries no data, so the receiver must know which card sent
 * it. Arrow keys move focus among cards with the same parent, and gaining focus scrolls the card
 * into view.
 */
#include "bloc/login/sip_account_card.h"

#include "ui/elements/tr_label.h"
#include "ui/painting/icons.h"
#include "ui/painting/styles.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QVBoxLayout>

namespace softdesk {

// Members initialise in declaration order, so _sip takes its text from the filled _sipName, not
// from the moved-from parameter.
SipAccountCard::SipAccountCard(long long accountId, QString sipName, bool usable, QWidget* parent)
    : QFrame(parent),
      _accountId(accountId),
      _sipName(std::move(sipName)),
      _usable(usable),
      _sip(new QLabel(_sipName, this)) {
    setObjectName("SipAccountCard");
    setAttribute(Qt::WA_StyledBackground);
    setCursor(_usable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setFocusPolicy(_usable ? Qt::StrongFocus : Qt::NoFocus);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 12, 12);
    auto* column = new QVBoxLayout();
    column->setSpacing(2);
    _sip->setObjectName("SipAccountCardLogin");
    // Markup characters in a login show literally; QLabel's default format would detect and render
    // rich text.
    _sip->setTextFormat(Qt::PlainText);
    column->addWidget(_sip);
    if (!_usable) {
        _unusable = new TrLabel("You can not use this SIP account", this);
        _unusable->setObjectName("SipAccountCardUnusable");
        _unusable->setWordWrap(true);
        column->addWidget(_unusable);
    }
    row->addLayout(column, 1);
    if (_usable) {
        _arrow = new QLabel(this);
        _arrow->setObjectName("SipAccountCardArrow");
        _arrow->setPixmap(kitIcon("arrow_forward", QColor::fromRgba(kArrow), 20).pixmap(20, 20));
        row->addWidget(_arrow, 0, Qt::AlignVCenter);
        auto* shadow = new QGraphicsDropShadowEffect(this);
        shadow->setBlurRadius(4);
        shadow->setOffset(0, 1);
        shadow->setColor(QColor(0, 0, 0, 40));
        setGraphicsEffect(shadow);
    }
    // The id selector keeps this background off the child labels.
    setStyleSheet(
        QString("#SipAccountCard { background: %1; border-radius: 8px; }").arg(styles::css(cardColor())));
    restyle();
}

QColor SipAccountCard::cardColor() const { return _usable ? QColor(Qt::white) : QColor::fromRgba(kGreyCard); }

// The palettes depend on _usable, and _unusable is null on a usable card, hence the check.
void SipAccountCard::restyle() {
    _sip->setFont(styles::font("Open Sans", styles::getFontSizeMedium()));
    QPalette p = _sip->palette();
    p.setColor(QPalette::WindowText, _usable ? styles::kText : QColor::fromRgba(kGreyText));
    _sip->setPalette(p);
    if (_unusable) {
        _unusable->setFont(styles::font("Open Sans", styles::getFontSizeSmall()));
        QPalette u = _unusable->palette();
        u.setColor(QPalette::WindowText, QColor::fromRgba(kUnusableText));
        _unusable->setPalette(u);
    }
}

void SipAccountCard::mouseReleaseEvent(QMouseEvent* event) {
    // The release must also land inside the card, so dragging off before letting go cancels the
    // tap.
    const bool tap = event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    QFrame::mouseReleaseEvent(event);
    // Last: a receiver may rebuild the list this card stands in.
    if (tap) emit tapped();
}

void SipAccountCard::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // A held key chooses once; its repeats go on to the base handler.
        if (event->isAutoRepeat()) break;
        event->accept();
        // Last, as for a tap.
        emit tapped();
        return;
    case Qt::Key_Up:
    case Qt::Key_Down: {
        // The cards of one list are siblings, in the list's order.
        const QList<SipAccountCard*> cards =
            parentWidget()->findChildren<SipAccountCard*>(Qt::FindDirectChildrenOnly);
        const int step = event->key() == Qt::Key_Down ? 1 : -1;
        // Skips unusable and hidden cards and does not wrap. With usable, unusable, usable, Down
        // on index 0 passes 1 and focuses 2; Down on 2 starts at 3 and ends at once.
        for (qsizetype i = cards.indexOf(this) + step; i >= 0 && i < cards.size(); i += step) {
            if (cards[i]->isUsable() && cards[i]->isVisible()) {
                cards[i]->setFocus(event->key() == Qt::Key_Down ? Qt::TabFocusReason
                                                                : Qt::BacktabFocusReason);
                break;
            }
        }
        // Accepted even when no card was found, so the key does not travel on to a parent such as
        // the scroll area.
        event->accept();
        return;
    }
    default: break;
    }
    QFrame::keyPressEvent(event);
}

void SipAccountCard::focusInEvent(QFocusEvent* event) {
    QFrame::focusInEvent(event);
    // A card reached by the keyboard is scrolled into sight.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (auto* scroll = qobject_cast<QScrollArea*>(w)) {
            // Only the nearest enclosing scroll area moves, keeping an 8 px vertical margin around
            // the card.
            scroll->ensureWidgetVisible(this, 0, 8);
            break;
        }
    }
}

}  // namespace softdesk
