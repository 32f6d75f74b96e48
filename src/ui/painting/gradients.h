#pragma once

#include <QGradient>
#include <QRectF>
#include <QWidget>

namespace softdesk {

// The kit's decorations. Centres are in a box's alignment space: (-1, -1) is
// its upper left corner, (1, 1) its lower right; radii are fractions of the
// box's shorter side.
QRadialGradient startRadialGradient(const QRectF& box);  // glow from beyond the lower right corner
QRadialGradient endRadialGradient(const QRectF& box);    // glow from beyond the upper left corner
QLinearGradient linearWhiteGradient(const QRectF& box);  // transparent at the top to white

// A page background of the two radial glows laid over each other.
class RadialGradientsBackground : public QWidget {
    Q_OBJECT
public:
    explicit RadialGradientsBackground(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace softdesk
