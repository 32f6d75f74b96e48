/*
 * Computes gradients in the coordinates of a given box and paints two green corner glows over
 * white as a page background.
 */
#include "ui/painting/gradients.h"

#include <QPainter>

namespace softdesk {

namespace {
QRadialGradient radial(const QRectF& box, QPointF alignment, double radius) {
    // For a 400 by 800 box, alignment (1.2, 1.2) puts the centre at (440, 880), outside the
    // corner, and a radius of 1.7 becomes 680, taken from the shorter side. The green has faded
    // out at half of that, 340.
    const QPointF centre(box.center().x() + alignment.x() * box.width() / 2,
                         box.center().y() + alignment.y() * box.height() / 2);
    QRadialGradient g(centre, radius * std::min(box.width(), box.height()));
    g.setColorAt(0, QColor::fromRgba(0xFF4BAE50));
    g.setColorAt(0.5, QColor::fromRgba(0x00FFFFFF));
    g.setColorAt(1, Qt::transparent);
    g.setSpread(QGradient::PadSpread);
    return g;
}
}  // namespace

QRadialGradient startRadialGradient(const QRectF& box) { return radial(box, {1.2, 1.2}, 1.7); }
QRadialGradient endRadialGradient(const QRectF& box) { return radial(box, {-1.1, -1.1}, 1.7); }

QLinearGradient linearWhiteGradient(const QRectF& box) {
    QLinearGradient g(QPointF(box.center().x(), box.top()), QPointF(box.center().x(), box.bottom()));
    g.setColorAt(0, QColor::fromRgba(0x00FFFFFF));
    g.setColorAt(0.5, Qt::white);
    g.setColorAt(1, Qt::white);
    return g;
}

RadialGradientsBackground::RadialGradientsBackground(QWidget* parent) : QWidget(parent) {
    setObjectName("RadialGradientsBackground");
}

void RadialGradientsBackground::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRectF box = rect();
    // The glows are mostly transparent, so the white must be laid down first.
    p.fillRect(box, Qt::white);
    p.fillRect(box, startRadialGradient(box));
    p.fillRect(box, endRadialGradient(box));
}

}  // namespace softdesk
