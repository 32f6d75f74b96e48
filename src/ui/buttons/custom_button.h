#pragma once

#include <QColor>
#include <QPushButton>
#include <QTimer>

#include <functional>

namespace softdesk {

// A filled button with fully rounded ends, at least width x height and wide
// enough for its text, the text in the given colour, size and weight.
// Pressing calls the action at once.
class CustomButton : public QPushButton {
    Q_OBJECT
public:
    CustomButton(const QString& text, QColor textColor, QColor backgroundColor,
                 std::function<void()> onPressed, double width, double height, bool enabled = true,
                 double fontSize = 14, int fontWeight = 400, QWidget* parent = nullptr);

    QColor textColor() const { return _textColor; }
    QColor backgroundColor() const { return _backgroundColor; }
    double fontSizePx() const { return _fontSize; }
    void setOnPressed(std::function<void()> onPressed) { _onPressed = std::move(onPressed); }

protected:
    virtual void pressed_();
    virtual void restyle();
    void changeEvent(QEvent* event) override;

    QColor _textColor;
    QColor _backgroundColor;
    QColor _disabledColor;
    std::function<void()> _onPressed;
    double _width;
    double _height;
    double _fontSize;
    int _fontWeight;
};

// White on green.
class PrimaryButton : public CustomButton {
    Q_OBJECT
public:
    PrimaryButton(const QString& text, std::function<void()> onPressed, double width = 160,
                  double height = 48, bool enabled = true, double fontSize = 18, int fontWeight = 400,
                  QWidget* parent = nullptr);
};
// White on orange.
class WarningButton : public CustomButton {
    Q_OBJECT
public:
    WarningButton(const QString& text, std::function<void()> onPressed, double width = 160,
                  double height = 48, bool enabled = true, double fontSize = 18, int fontWeight = 400,
                  QWidget* parent = nullptr);
};
// White on grey.
class CancelButton : public CustomButton {
    Q_OBJECT
public:
    CancelButton(const QString& text, std::function<void()> onPressed, double width = 160, double height = 48,
                 bool enabled = true, double fontSize = 18, int fontWeight = 400, QWidget* parent = nullptr);
};

// A text-only button with rounded ends, at least 160 x 48, no background or
// shadow; disabled it shows the second colour and does not react.
class CustomButtonWithoutBg : public QPushButton {
    Q_OBJECT
public:
    CustomButtonWithoutBg(const QString& text, QColor textColor, QColor disabledTextColor,
                          std::function<void()> onPressed, double width = 160, double height = 48,
                          bool enabled = true, double fontSize = 14, int fontWeight = 400, double padding = 8,
                          QWidget* parent = nullptr);

    QColor currentTextColor() const { return isEnabled() ? _textColor : _disabledTextColor; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void restyle();

    QColor _textColor;
    QColor _disabledTextColor;
    std::function<void()> _onPressed;
    double _width;
    double _height;
    double _fontSize;
    int _fontWeight;
    double _padding;
};

class PrimaryButtonWithoutBg : public CustomButtonWithoutBg {
    Q_OBJECT
public:
    PrimaryButtonWithoutBg(const QString& text, std::function<void()> onPressed, bool enabled = true,
                           double fontSize = 14, QWidget* parent = nullptr);
};
class CancelButtonWithoutBg : public CustomButtonWithoutBg {
    Q_OBJECT
public:
    CancelButtonWithoutBg(const QString& text, std::function<void()> onPressed, bool enabled = true,
                          double fontSize = 14, QWidget* parent = nullptr);
};

// A CustomButton that locks for `delay` after each press: presses while
// locked are ignored, the look stays the same.
class DelayButton : public CustomButton {
    Q_OBJECT
public:
    DelayButton(const QString& text, QColor textColor, QColor backgroundColor, QColor disabledColor,
                std::function<void()> onPressed, double width, double height, bool enabled, double fontSize,
                int fontWeight, int delayMs, QWidget* parent = nullptr);

    bool isLocked() const { return _lock.isActive(); }
    int delayMs() const { return _lock.interval(); }

protected:
    void pressed_() override;

private:
    QTimer _lock;
};

// White on green, grey when disabled, 160 x 48, weight 400, 700 ms.
class PrimaryDelayButton : public DelayButton {
    Q_OBJECT
public:
    PrimaryDelayButton(const QString& text, std::function<void()> onPressed, bool enabled = true,
                       double fontSize = 14, QWidget* parent = nullptr);
};

}  // namespace softdesk
