/*
 * Draws the rows and the round avatar of a contact's page. A row tells a tap from a long press
 * with one single-shot timer: the press starts it, its timeout runs the long press, and a release
 * that comes first runs the tap. The avatar paints itself from the initials, size and dot given at
 * construction.
 */
#include "bloc/contact_page/contact_info_row_widget.h"

#include "services/helpers/str_helper.h"
#include "ui/helpers/plain_tool_tip.h"
#include "ui/painting/styles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace softdesk {

ContactInfoRowWidget::ContactInfoRowWidget(const QIcon& icon, const QString& caption, const QString& value,
                                           int maxLength, std::function<void()> onTap,
                                           std::function<void()> onLongPress, QWidget* parent)
    : QWidget(parent), _onTap(std::move(onTap)), _onLongPress(std::move(onLongPress)) {
    setObjectName(QStringLiteral("ContactInfoRow"));
    setCursor(_onTap ? Qt::PointingHandCursor : Qt::ArrowCursor);
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(0, 8, 0, 8);
    line->setSpacing(16);
    const int iconSize = qRound(styles::getSizeIconSize());
    auto* picture = new QLabel(this);
    picture->setPixmap(icon.pixmap(iconSize, iconSize));
    picture->setFixedSize(iconSize, iconSize);
    line->addWidget(picture, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    _caption = new QLabel(caption, this);
    _caption->setTextFormat(Qt::PlainText);
    _caption->setFont(styles::font("Roboto", styles::getFontSizeSmall()));
    _caption->setStyleSheet(QStringLiteral("color: #979797;"));
    texts->addWidget(_caption);
    // value() reads this label back, so it returns the cut text, not the full value.
    _value = new QLabel(StrHelper::ellipsis(maxLength, value), this);
    _value->setTextFormat(Qt::PlainText);
    _value->setFont(styles::font("Roboto", styles::getFontSizeMedium()));
    setPlainToolTip(_value, value);
    texts->addWidget(_value);
    line->addLayout(texts, 1);
    _hold.setSingleShot(true);
    _hold.setInterval(kLongPressMs);
    connect(&_hold, &QTimer::timeout, this, [this] {
        // Set before the callback, so that the release that follows is not taken for a tap as
        // well. The long press fires while the button is still down.
        _held = true;
        longPress();
    });
}

QString ContactInfoRowWidget::caption() const { return _caption->text(); }
QString ContactInfoRowWidget::value() const { return _value->text(); }

void ContactInfoRowWidget::tap() {
    if (_onTap) _onTap();
}

void ContactInfoRowWidget::longPress() {
    if (_onLongPress) _onLongPress();
}

// A left press is kept from the base class, which would ignore it and let it go on to the parent;
// accepted here, its release comes to this row.
void ContactInfoRowWidget::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    _held = false;
    _hold.start();
}

void ContactInfoRowWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
    // Read before stop(), which would make the timer inactive for every release. Let go after 200
    // ms, the timer still runs and _held is false, so it is a tap; after 700 ms the timeout has
    // set _held and nothing more runs.
    const bool wasHeld = _held || !_hold.isActive();
    _hold.stop();
    if (!wasHeld && rect().contains(event->position().toPoint())) tap();
}

ContactAvatarWidget::ContactAvatarWidget(const QString& initials, int size, std::optional<QColor> dot,
                                         QWidget* parent)
    : QWidget(parent), _initials(initials), _dot(dot) {
    setObjectName(QStringLiteral("ContactAvatar"));
    setFixedSize(size, size);
}

void ContactAvatarWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(0xFFC1E4C2));
    p.drawEllipse(rect());
    p.setPen(Qt::white);
    p.setFont(styles::font("Roboto", styles::getFontSizeAvatar(), 500));
    p.drawText(rect(), Qt::AlignCenter, _initials);
    if (_dot) {
        const int d = 12;
        // The dot sits 8% of the size in from the right and bottom edges. On an avatar of 100
        // pixels it starts at 100 - 12 - 8 = 80 and ends at 92 on both axes.
        const QRectF spot(width() - d - width() * 0.08, height() - d - height() * 0.08, d, d);
        p.setPen(QPen(Qt::white, 2));
        p.setBrush(*_dot);
        p.drawEllipse(spot);
    }
}

}  // namespace softdesk
