/*
 * Turns a selectable label into one that also reacts to a long press: a left press starts a
 * one-shot timer, and releasing, leaving or dragging out stops it before the callback runs.
 */
#include "bloc/messenger/header_user_phone_number_widget.h"

#include "bloc/contact_page/contact_info_row_widget.h"

#include <QMouseEvent>

namespace softdesk {

HeaderUserPhoneNumber::HeaderUserPhoneNumber(std::function<void()> onLongPress, QWidget* parent)
    : QLabel(parent), _onLongPress(std::move(onLongPress)) {
    setTextFormat(Qt::PlainText);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    _hold.setSingleShot(true);
    _hold.setInterval(ContactInfoRowWidget::kLongPressMs);
    QObject::connect(&_hold, &QTimer::timeout, this, [this] {
        if (_onLongPress) _onLongPress();
    });
}

void HeaderUserPhoneNumber::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) _hold.start();
    QLabel::mousePressEvent(event);
}

void HeaderUserPhoneNumber::mouseReleaseEvent(QMouseEvent* event) {
    _hold.stop();
    QLabel::mouseReleaseEvent(event);
}

void HeaderUserPhoneNumber::mouseMoveEvent(QMouseEvent* event) {
    // During a drag the pressed label keeps receiving moves from outside its area, so the position
    // is checked here; moves inside it let the hold go on.
    if (_hold.isActive() && !rect().contains(event->position().toPoint())) _hold.stop();
    QLabel::mouseMoveEvent(event);
}

void HeaderUserPhoneNumber::leaveEvent(QEvent* event) {
    _hold.stop();
    QLabel::leaveEvent(event);
}

}  // namespace softdesk
