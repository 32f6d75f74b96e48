#include "bloc/login/sip_account_card.h"

#include "ui/elements/tr_label.h"
#include "ui/painting/icons.h"
#include "ui/painting/styles.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace softdesk {

SipAccountCard::SipAccountCard(long long accountId, QString sipName, bool usable, QWidget* parent)
    : QFrame(parent),
      _accountId(accountId),
      _sipName(std::move(sipName)),
      _usable(usable),
      _sip(new QLabel(_sipName, this)) {
    setObjectName("SipAccountCard");
    setAttribute(Qt::WA_StyledBackground);
    setCursor(_usable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 12, 12);
    auto* column = new QVBoxLayout();
    column->setSpacing(2);
    _sip->setObjectName("SipAccountCardLogin");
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
    setStyleSheet(
        QString("#SipAccountCard { background: %1; border-radius: 8px; }").arg(styles::css(cardColor())));
    restyle();
}

QColor SipAccountCard::cardColor() const { return _usable ? QColor(Qt::white) : QColor::fromRgba(kGreyCard); }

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
    const bool tap = event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    QFrame::mouseReleaseEvent(event);
    // Last: a receiver may rebuild the list this card stands in.
    if (tap) emit tapped();
}

}  // namespace softdesk
