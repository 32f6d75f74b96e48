/*
 * Paints a round avatar by hand in a fixed square, with initials and an optional presence dot.
 * Being enabled or not decides the cursor and whether a press can darken the circle.
 */
#include "bloc/contact_book/components/avatar_button.h"

#include "ui/painting/styles.h"

#include <QPainter>

namespace softdesk {

AvatarButton::AvatarButton(const QString& initials, QColor color, bool pressable, QWidget* parent)
    : QAbstractButton(parent), _color(color) {
    setObjectName(QStringLiteral("AvatarButton"));
    setText(initials);
    setFixedSize(kSize, kSize);
    setEnabled(pressable);
    setCursor(pressable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setFocusPolicy(Qt::NoFocus);
}

// An empty value takes the dot away at the next paint.
void AvatarButton::setPresence(std::optional<QColor> dot) {
    _dot = dot;
    update();
}

void AvatarButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(isDown() ? _color.darker(115) : _color);
    p.drawEllipse(rect());
    p.setPen(Qt::white);
    p.setFont(styles::font(QStringLiteral("Roboto"), 15, 500));
    p.drawText(rect(), Qt::AlignCenter, text());
    if (_dot) {
        // With sizes 40 and 12 the dot's box starts at 28. Half of the 1.5 pen, 0.75, is taken off
        // each side so that the white ring stays inside the widget.
        const QRectF dot(width() - kDotSize, height() - kDotSize, kDotSize, kDotSize);
        p.setPen(QPen(Qt::white, 1.5));
        p.setBrush(*_dot);
        p.drawEllipse(dot.adjusted(0.75, 0.75, -0.75, -0.75));
    }
}

}  // namespace softdesk
