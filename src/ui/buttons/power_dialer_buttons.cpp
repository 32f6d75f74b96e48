/*
 * Gives the phone buttons a pressed look for the dialer bar. PowerDialerButton keeps the base's
 * click handling and fixed size but replaces its painting, choosing the disc colour from the
 * button's down state. The three variants only pass in an icon and its size on a white 30 px face.
 */
#include "ui/buttons/power_dialer_buttons.h"

#include "ui/painting/icons.h"
#include "ui/painting/styles.h"

#include <QIcon>
#include <QPainter>

namespace softdesk {

// The padding goes to the base as 0, and paintEvent() relies on that by leaving it out of the icon
// size.
PowerDialerButton::PowerDialerButton(std::function<void()> onPressed, QString iconName, QColor iconColor,
                                     QColor backgroundColor, double iconSize, double buttonSize,
                                     QWidget* parent)
    : PhoneButton(std::move(onPressed), std::move(iconName), iconColor, backgroundColor, iconSize, 0,
                  buttonSize, buttonSize, parent) {}

void PowerDialerButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // QAbstractButton repaints itself when its down state changes, so the colour needs no press or
    // release handler.
    p.setBrush(isDown() ? styles::kGreen : _backgroundColor);
    p.drawEllipse(rect());
    const int s = qRound(qMin<double>(_iconSizePx, qMin(width(), height())));
    if (s <= 0) return;
    const QPixmap pm = kitIcon(_iconName, _iconColor, s).pixmap(s, s);
    // The offset is a whole-number division: an 18 px icon on 30 starts at 6, a 21 px one at 4,
    // which leaves 5 on the far side.
    p.drawPixmap(QRect((width() - s) / 2, (height() - s) / 2, s, s), pm);
}

PowerDialerPlay::PowerDialerPlay(std::function<void()> onPressed, QWidget* parent)
    : PowerDialerButton(std::move(onPressed), QStringLiteral("play"), styles::kText, Qt::white, 18, 30,
                        parent) {
    setObjectName(QStringLiteral("PowerDialerPlay"));
}
PowerDialerNext::PowerDialerNext(std::function<void()> onPressed, QWidget* parent)
    : PowerDialerButton(std::move(onPressed), QStringLiteral("skip_next"), styles::kText, Qt::white, 21, 30,
                        parent) {
    setObjectName(QStringLiteral("PowerDialerNext"));
}
PowerDialerPause::PowerDialerPause(std::function<void()> onPressed, QWidget* parent)
    : PowerDialerButton(std::move(onPressed), QStringLiteral("pause"), styles::kText, Qt::white, 18, 30,
                        parent) {
    setObjectName(QStringLiteral("PowerDialerPause"));
}

}  // namespace softdesk
