/*
 * Draws an arc that a timer turns, and centres one in a loading view. The timer runs only between
 * the show and hide events, so a hidden indicator causes no repaints.
 */
#include "ui/indicators/circular_indicator.h"

#include <QPainter>
#include <QVBoxLayout>

namespace softdesk {

CircularIndicator::CircularIndicator(QColor color, double strokeWidth, QWidget* parent)
    : QWidget(parent), _color(color), _stroke(strokeWidth) {
    setObjectName("CircularIndicator");
    setFixedSize(sizeHint());
    _tick.setInterval(16);
    connect(&_tick, &QTimer::timeout, this, [this] {
        // Steps of 8 degrees every 16 ms make a full turn in 45 ticks, about 0.72 seconds.
        _angle = (_angle + 8) % 360;
        update();
    });
}

void CircularIndicator::showEvent(QShowEvent*) { _tick.start(); }
void CircularIndicator::hideEvent(QHideEvent*) { _tick.stop(); }

void CircularIndicator::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(_color, _stroke);
    pen.setCapStyle(Qt::SquareCap);
    p.setPen(pen);
    // Half the pen lies outside the arc's path, so the path moves inwards: a stroke of 4 gives a
    // margin of 3.
    const double m = _stroke / 2 + 1;
    // Qt counts arcs in sixteenths of a degree, counter-clockwise; the negated start angle makes
    // the arc spin clockwise.
    p.drawArc(QRectF(rect()).adjusted(m, m, -m, -m), -_angle * 16, 270 * 16);
}

LoadingView::LoadingView(QWidget* parent) : QWidget(parent), _indicator(new CircularIndicator()) {
    setObjectName("LoadingView");
    auto* column = new QVBoxLayout(this);
    column->addStretch(1);
    column->addWidget(_indicator, 0, Qt::AlignCenter);
    column->addStretch(1);
}

}  // namespace softdesk
