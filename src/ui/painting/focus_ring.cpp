#include "ui/painting/focus_ring.h"

#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPainter>
#include <QProxyStyle>

namespace softdesk {

namespace {
FocusRing* gFocusRing = nullptr;

// The ring is the one focus mark: a control it rings draws no focus frame
// of the style's own, which is square whatever the control's shape and
// stays after a mouse press.
class FocusRingStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        if (element == PE_FrameFocusRect && FocusRing::rings(widget)) return;
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
};
}  // namespace

void FocusRing::install() {
    if (gFocusRing || !qApp) return;
    gFocusRing = new FocusRing(qApp);
    qApp->installEventFilter(gFocusRing);
    QApplication::setStyle(new FocusRingStyle(QApplication::style()->name()));
}

bool FocusRing::rings(const QWidget* widget) { return ringed(widget); }

bool FocusRing::ringed(const QWidget* widget) {
    if (!widget || !(widget->focusPolicy() & Qt::TabFocus)) return false;
    // Fields draw their own focus, but one drawn flat or whose frame barely
    // changes asks for the ring (kRingedField); a scroll area paints through
    // its viewport.
    if (qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget))
        return widget->property(kRingedField).toBool();
    return !qobject_cast<const QAbstractScrollArea*>(widget);
}

bool FocusRing::shows(const QWidget* widget) {
    return gFocusRing && gFocusRing->_keyboard && widget && widget == gFocusRing->_focused &&
           widget->window()->focusWidget() == widget && ringed(widget);
}

void FocusRing::setKeyboard(bool keyboard) {
    if (_keyboard == keyboard) return;
    _keyboard = keyboard;
    if (_focused) _focused->update();
}

bool FocusRing::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress: setKeyboard(true); break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: setKeyboard(false); break;
    case QEvent::FocusIn:
        if (auto* w = qobject_cast<QWidget*>(watched); w && ringed(w)) {
            if (_focused && _focused != w) _focused->update();
            _focused = w;
            w->update();
        }
        break;
    case QEvent::FocusOut:
        if (auto* w = qobject_cast<QWidget*>(watched); w && w == _focused) w->update();
        break;
    case QEvent::Paint:
        if (!_painting && watched == _focused && shows(_focused)) {
            // The widget paints itself first; the ring goes on top.
            QWidget* w = _focused;
            _painting = true;
            QCoreApplication::sendEvent(w, event);
            _painting = false;
            paint(w);
            return true;
        }
        break;
    default: break;
    }
    return QObject::eventFilter(watched, event);
}

void FocusRing::paint(QWidget* widget) {
    QPainter p(widget);
    p.setRenderHint(QPainter::Antialiasing);
    const QString shape = widget->property("focusShape").toString();
    const bool round = shape == QLatin1String("round");
    const bool pill = shape == QLatin1String("pill");
    QRectF box = QRectF(widget->rect()).adjusted(1, 1, -1, -1);
    if (round) {
        const double side = std::min(box.width(), box.height());
        box = QRectF(box.center().x() - side / 2, box.center().y() - side / 2, side, side);
    }
    // A blue ring with a white inner edge shows on any colour.
    const auto draw = [&](const QRectF& r, const QColor& colour, double width) {
        p.setPen(QPen(colour, width));
        p.setBrush(Qt::NoBrush);
        if (round)
            p.drawEllipse(r);
        else if (pill)
            p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
        else
            p.drawRoundedRect(r, 4, 4);
    };
    const double half = kWidth / 2.0;
    draw(box.adjusted(half, half, -half, -half), QColor::fromRgba(0xFF1A73E8), kWidth);
    draw(box.adjusted(kWidth + 0.5, kWidth + 0.5, -kWidth - 0.5, -kWidth - 0.5), Qt::white, 1);
}

}  // namespace softdesk
