#pragma once

#include "ui/buttons/phone_buttons.h"

namespace softdesk {

// A round flat button of the power-dialer bar: a white face that turns
// green while pressed, the icon in a dark colour.
class PowerDialerButton : public PhoneButton {
    Q_OBJECT
public:
    PowerDialerButton(std::function<void()> onPressed, QString iconName, QColor iconColor,
                      QColor backgroundColor, double iconSize, double buttonSize = 30,
                      QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

class PowerDialerPlay : public PowerDialerButton {
    Q_OBJECT
public:
    explicit PowerDialerPlay(std::function<void()> onPressed, QWidget* parent = nullptr);
};
class PowerDialerNext : public PowerDialerButton {
    Q_OBJECT
public:
    explicit PowerDialerNext(std::function<void()> onPressed, QWidget* parent = nullptr);
};
class PowerDialerPause : public PowerDialerButton {
    Q_OBJECT
public:
    explicit PowerDialerPause(std::function<void()> onPressed, QWidget* parent = nullptr);
};

}  // namespace softdesk
