/*
 * Paints round icon buttons and sets up the variants used around calls. PhoneButton turns its
 * stored sizes into a fixed widget size, runs its callback on clicked() and paints a disc with a
 * centred icon; the subclasses supply icon, colours and sizes. The four call buttons take their
 * size from styles and hand followDisplay() a callback that sets it again, while the other three
 * keep the size they were built with unless setButtonSize() is called.
 */
#include "ui/buttons/phone_buttons.h"

#include "ui/painting/icons.h"
#include "ui/painting/styles.h"

#include <QIcon>
#include <QPainter>

namespace softdesk {

PhoneButton::PhoneButton(std::function<void()> onPressed, QString iconName, QColor iconColor,
                         QColor backgroundColor, double iconSize, double padding, double height, double width,
                         QWidget* parent)
    : QAbstractButton(parent),
      _iconName(std::move(iconName)),
      _iconColor(iconColor),
      _backgroundColor(backgroundColor),
      _iconSizePx(iconSize),
      _padding(padding),
      _h(height),
      _w(width) {
    setCursor(Qt::PointingHandCursor);
    setProperty("focusShape", QStringLiteral("round"));
    // The initializer list has filled the fields behind sizeHint(), so the hint is already right
    // here. The fixed size stops a layout from stretching the disc.
    setFixedSize(sizeHint());
    // The lambda keeps its own copy of the callback; an empty one is allowed and is skipped.
    connect(this, &QAbstractButton::clicked, this, [onPressed] {
        if (onPressed) onPressed();
    });
}

void PhoneButton::setButtonSize(double height, double width) {
    _h = height;
    _w = width;
    setFixedSize(sizeHint());
    update();
}

void PhoneButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(_backgroundColor);
    p.drawEllipse(rect());
    // Padding counts on both sides and only caps the icon: with icon 30 and padding 18, a 60 px
    // button gives min(30, 60 - 36) = 24, and an 80 px one gives 30.
    const int s = qRound(qMin<double>(_iconSizePx, qMin(width(), height()) - 2 * _padding));
    // Padding of half the side or more leaves no room, and the disc stays without an icon.
    if (s <= 0) return;
    const QPixmap pm = kitIcon(_iconName, _iconColor, s).pixmap(s, s);
    p.drawPixmap(QRect((width() - s) / 2, (height() - s) / 2, s, s), pm);
}

namespace {
const QColor kCallGreen = QColor::fromRgba(0xFF4BAE50);
const QColor kCallRed = QColor::fromRgba(0xFFB3261E);
// The first byte is alpha: 0xD8 is 216 of 255, so this black lets some of the background through,
// unlike the opaque green and red.
const QColor kControl = QColor::fromRgba(0xD8000000);
}  // namespace

PickUpPhone::PickUpPhone(std::function<void()> onPressed, double padding, QWidget* parent)
    : PhoneButton(std::move(onPressed), "call", kCallGreen, Qt::white, 25, padding,
                  styles::getSizeCallingBtn(), styles::getSizeCallingBtn(), parent) {
    setObjectName("PickUpPhone");
    // The size is read again inside the callback, not captured, so each run takes the current
    // value.
    followDisplay(this, [this] { setButtonSize(styles::getSizeCallingBtn(), styles::getSizeCallingBtn()); });
}
PutDownPhone::PutDownPhone(std::function<void()> onPressed, double padding, QWidget* parent)
    : PhoneButton(std::move(onPressed), "call_end", kCallRed, Qt::white, 25, padding,
                  styles::getSizeCallingBtn(), styles::getSizeCallingBtn(), parent) {
    setObjectName("PutDownPhone");
    followDisplay(this, [this] { setButtonSize(styles::getSizeCallingBtn(), styles::getSizeCallingBtn()); });
}
PickUpPhoneBig::PickUpPhoneBig(std::function<void()> onPressed, QWidget* parent)
    : PhoneButton(std::move(onPressed), "call", Qt::white, kCallGreen, 30, 0, styles::getButtonSizeDialPad(),
                  styles::getButtonSizeDialPad(), parent) {
    setObjectName("PickUpPhoneBig");
    followDisplay(this,
                  [this] { setButtonSize(styles::getButtonSizeDialPad(), styles::getButtonSizeDialPad()); });
}
PutDownPhoneBig::PutDownPhoneBig(std::function<void()> onPressed, QWidget* parent)
    : PhoneButton(std::move(onPressed), "call_end", Qt::white, kCallRed, 30, 18,
                  styles::getButtonSizeDialPad(), styles::getButtonSizeDialPad(), parent) {
    setObjectName("PutDownPhoneBig");
    followDisplay(this,
                  [this] { setButtonSize(styles::getButtonSizeDialPad(), styles::getButtonSizeDialPad()); });
}
CreateContactButton::CreateContactButton(std::function<void()> onPressed, QWidget* parent)
    : PhoneButton(std::move(onPressed), "person_add", kControl, Qt::white, 24, 0, 58, 58, parent) {
    setObjectName("CreateContactButton");
}
NewCallButton::NewCallButton(std::function<void()> onPressed, QWidget* parent)
    : PhoneButton(std::move(onPressed), "add_call", kControl, Qt::white, 24, 0, 58, 58, parent) {
    setObjectName("NewCallButton");
}
DialpadButton::DialpadButton(std::function<void()> onPressed, double size, QWidget* parent)
    : PhoneButton(std::move(onPressed), "dialpad", kControl, Qt::white, 24, 0, size, size, parent) {
    setObjectName("DialpadButton");
}

}  // namespace softdesk
