/*
 * Declares the round button base and its call variants. The base holds icon, colours and sizes in
 * protected fields, which a subclass that does its own painting can read; a variant adds only a
 * constructor that fills them in. The callback is not a field but lives in the click connection
 * made by the constructor.
 */
#pragma once

#include <QAbstractButton>
#include <QColor>

#include <functional>

namespace softdesk {

// A round flat button showing one of the kit's icons.
class PhoneButton : public QAbstractButton {
    Q_OBJECT
public:
    // Height comes before width here and in setButtonSize(), the reverse of QSize. The callback
    // may be empty.
    PhoneButton(std::function<void()> onPressed, QString iconName, QColor iconColor, QColor backgroundColor,
                double iconSize, double padding, double height, double width, QWidget* parent = nullptr);

    const QString& iconName() const { return _iconName; }
    QColor iconColor() const { return _iconColor; }
    QColor backgroundColor() const { return _backgroundColor; }
    double iconSizePx() const { return _iconSizePx; }
    void setButtonSize(double height, double width);
    // Rounds the stored size, so 57.6 asks for 58 px. The fixed size is taken from here, so _w and
    // _h must be set first.
    QSize sizeHint() const override { return QSize(qRound(_w), qRound(_h)); }

protected:
    void paintEvent(QPaintEvent* event) override;

    QString _iconName;
    QColor _iconColor;
    QColor _backgroundColor;
    // Upper limit of the icon's side; a small button or a large padding makes it smaller.
    double _iconSizePx;
    // Kept free on each side, so it counts twice against the shorter side.
    double _padding;
    double _h;
    double _w;
};

// Small white buttons of the shell's call bars, calling-button size.
class PickUpPhone : public PhoneButton {
    Q_OBJECT
public:
    explicit PickUpPhone(std::function<void()> onPressed, double padding = 0, QWidget* parent = nullptr);
};
class PutDownPhone : public PhoneButton {
    Q_OBJECT
public:
    explicit PutDownPhone(std::function<void()> onPressed, double padding = 0, QWidget* parent = nullptr);
};
// Big coloured buttons of the call screen, dial-pad button size.
class PickUpPhoneBig : public PhoneButton {
    Q_OBJECT
public:
    explicit PickUpPhoneBig(std::function<void()> onPressed, QWidget* parent = nullptr);
};
class PutDownPhoneBig : public PhoneButton {
    Q_OBJECT
public:
    explicit PutDownPhoneBig(std::function<void()> onPressed, QWidget* parent = nullptr);
};
class CreateContactButton : public PhoneButton {
    Q_OBJECT
public:
    explicit CreateContactButton(std::function<void()> onPressed, QWidget* parent = nullptr);
};
class NewCallButton : public PhoneButton {
    Q_OBJECT
public:
    explicit NewCallButton(std::function<void()> onPressed, QWidget* parent = nullptr);
};
class DialpadButton : public PhoneButton {
    Q_OBJECT
public:
    // `size` 58 on the call screen, 24 in the sheet headers.
    explicit DialpadButton(std::function<void()> onPressed, double size = 58, QWidget* parent = nullptr);
};

}  // namespace softdesk
