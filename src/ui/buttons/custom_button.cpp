/*
 * Builds the application's push buttons: filled ones on CustomButton, text-only ones on
 * CustomButtonWithoutBg, with thin subclasses that fix colours and sizes. Each base turns its
 * stored colours, font and size into a style sheet in restyle(), which runs again when the enabled
 * state changes. In CustomButton a click goes through the virtual pressed_() to the stored action,
 * and DelayButton overrides that step to ignore presses that come too soon. Anything that alters a
 * stored look value must call restyle() afterwards, or the old style sheet stays.
 */
#include "ui/buttons/custom_button.h"

#include "ui/painting/styles.h"

#include <QEvent>
#include <QFontMetrics>
#include <QGraphicsDropShadowEffect>

namespace softdesk {

namespace {
// The disabled fill each CustomButton starts with; DelayButton replaces it in its constructor.
// fromRgba() is used because the plain QRgb constructor of QColor ignores the alpha byte.
const QColor kDisabled = QColor::fromRgba(0xFF979797);
}

CustomButton::CustomButton(const QString& text, QColor textColor, QColor backgroundColor,
                           std::function<void()> onPressed, double width, double height, bool enabled,
                           double fontSize, int fontWeight, QWidget* parent)
    : QPushButton(text, parent),
      _textColor(textColor),
      _backgroundColor(backgroundColor),
      _disabledColor(kDisabled),
      _onPressed(std::move(onPressed)),
      _width(width),
      _height(height),
      _fontSize(fontSize),
      _fontWeight(fontWeight) {
    setEnabled(enabled);
    setCursor(Qt::PointingHandCursor);
    setProperty("focusShape", QStringLiteral("pill"));
    // The lambda makes the virtual call at click time, when the object is complete, so a
    // subclass's pressed_() is the one that runs.
    connect(this, &QPushButton::clicked, this, [this] { pressed_(); });
    followDisplay(this, [this] { restyle(); });
}

// An empty action is allowed and makes the press do nothing. The action is looked up at each
// press, so one given later to setOnPressed() takes effect at once.
void CustomButton::pressed_() {
    if (_onPressed) _onPressed();
}

void CustomButton::restyle() {
    setFont(styles::font("Open Sans", _fontSize, _fontWeight));
    // Half the height gives round ends: 48 gives 24. The limit of 30 applies to heights above 60,
    // so at 80 the radius is 30, not 40.
    const int radius = qMin(30, qRound(_height / 2));
    const int pad = qRound(styles::getCrmBtnPadding());
    // Never narrower than its text: the spacing grows with the window, and a
    // translation may be longer than the width the page asked for.
    const int textWidth = QFontMetrics(font()).horizontalAdvance(text()) + 2 * pad + 2;
    setMinimumSize(qMax(qRound(_width), textWidth), qRound(_height));
    const bool on = isEnabled();
    setStyleSheet(QString("QPushButton { background: %1; color: %2; border: none; border-radius: %3px; "
                          "padding: 0 %4px; }")
                      .arg(styles::css(on ? _backgroundColor : _disabledColor), styles::css(_textColor))
                      .arg(radius)
                      .arg(pad));
    if (on) {
        // The widget owns its effect, so it is fetched from there on each call and reused rather
        // than kept in a member that could dangle.
        auto* shadow = qobject_cast<QGraphicsDropShadowEffect*>(graphicsEffect());
        if (!shadow) {
            shadow = new QGraphicsDropShadowEffect(this);
            setGraphicsEffect(shadow);
        }
        shadow->setBlurRadius(3);
        shadow->setOffset(0, 1);
        shadow->setColor(QColor(0, 0, 0, 60));
    } else {
        // Qt deletes the installed effect here; the next restyle() in the enabled state makes a
        // new one.
        setGraphicsEffect(nullptr);
    }
}

void CustomButton::changeEvent(QEvent* event) {
    // restyle() itself causes font and style change events, which come back to this method. They
    // match neither test here, so there is no endless loop; keep that in mind when handling more
    // event types.
    if (event->type() == QEvent::EnabledChange) restyle();
    // The page sets the translated text on the same event: measure it after.
    if (event->type() == QEvent::LanguageChange) QTimer::singleShot(0, this, [this] { restyle(); });
    QPushButton::changeEvent(event);
}

// This class and the next two differ only in fill colour and object name; sizing, shadow and press
// handling all come from CustomButton.
PrimaryButton::PrimaryButton(const QString& text, std::function<void()> onPressed, double width,
                             double height, bool enabled, double fontSize, int fontWeight, QWidget* parent)
    : CustomButton(text, Qt::white, QColor::fromRgba(0xFF4BAE50), std::move(onPressed), width, height,
                   enabled, fontSize, fontWeight, parent) {
    setObjectName("PrimaryButton");
}
WarningButton::WarningButton(const QString& text, std::function<void()> onPressed, double width,
                             double height, bool enabled, double fontSize, int fontWeight, QWidget* parent)
    : CustomButton(text, Qt::white, QColor::fromRgba(0xFFF2994A), std::move(onPressed), width, height,
                   enabled, fontSize, fontWeight, parent) {
    setObjectName("WarningButton");
}
CancelButton::CancelButton(const QString& text, std::function<void()> onPressed, double width, double height,
                           bool enabled, double fontSize, int fontWeight, QWidget* parent)
    : CustomButton(text, Qt::white, QColor::fromRgba(0xFF979797), std::move(onPressed), width, height,
                   enabled, fontSize, fontWeight, parent) {
    setObjectName("CancelButton");
}

CustomButtonWithoutBg::CustomButtonWithoutBg(const QString& text, QColor textColor, QColor disabledTextColor,
                                             std::function<void()> onPressed, double width, double height,
                                             bool enabled, double fontSize, int fontWeight, double padding,
                                             QWidget* parent)
    : QPushButton(text, parent),
      _textColor(textColor),
      _disabledTextColor(disabledTextColor),
      _onPressed(std::move(onPressed)),
      _width(width),
      _height(height),
      _fontSize(fontSize),
      _fontWeight(fontWeight),
      _padding(padding) {
    setEnabled(enabled);
    setCursor(Qt::PointingHandCursor);
    setProperty("focusShape", QStringLiteral("pill"));
    setFlat(true);
    connect(this, &QPushButton::clicked, this, [this] {
        if (_onPressed) _onPressed();
    });
    // A direct call is needed because an enabled button gets no EnabledChange while it is being
    // built, so nothing else would style it.
    restyle();
}

void CustomButtonWithoutBg::restyle() {
    // The floors win over smaller requests: a width of 100 becomes 160, while 200 stays 200. The
    // text is not measured, so a language change needs no restyle here.
    setMinimumSize(qRound(qMax(160.0, _width)), qRound(qMax(48.0, _height)));
    setFont(styles::font("Open Sans", _fontSize, _fontWeight));
    setStyleSheet(
        QString("QPushButton { background: transparent; color: %1; border: none; border-radius: 24px; "
                "padding: %2px; }")
            .arg(styles::css(currentTextColor()))
            .arg(qRound(_padding)));
}

void CustomButtonWithoutBg::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange) restyle();
    QPushButton::changeEvent(event);
}

// Size, weight and padding are fixed at 160 x 48, 400 and 8; callers choose only the text, action,
// state and font size.
PrimaryButtonWithoutBg::PrimaryButtonWithoutBg(const QString& text, std::function<void()> onPressed,
                                               bool enabled, double fontSize, QWidget* parent)
    : CustomButtonWithoutBg(text, QColor::fromRgba(0xFF4BAE50), QColor::fromRgba(0xFF979797),
                            std::move(onPressed), 160, 48, enabled, fontSize, 400, 8, parent) {
    setObjectName("PrimaryButtonWithoutBg");
}
CancelButtonWithoutBg::CancelButtonWithoutBg(const QString& text, std::function<void()> onPressed,
                                             bool enabled, double fontSize, QWidget* parent)
    : CustomButtonWithoutBg(text, QColor::fromRgba(0xFFEB5757), Qt::white, std::move(onPressed), 160, 48,
                            enabled, fontSize, 400, 8, parent) {
    setObjectName("CancelButtonWithoutBg");
}

DelayButton::DelayButton(const QString& text, QColor textColor, QColor backgroundColor, QColor disabledColor,
                         std::function<void()> onPressed, double width, double height, bool enabled,
                         double fontSize, int fontWeight, int delayMs, QWidget* parent)
    : CustomButton(text, textColor, backgroundColor, std::move(onPressed), width, height, enabled, fontSize,
                   fontWeight, parent) {
    // _disabledColor belongs to the base class, so it cannot go in the initializer list. The base
    // may already have styled a disabled button with the default grey, hence the restyle() below.
    _disabledColor = disabledColor;
    _lock.setSingleShot(true);
    _lock.setInterval(delayMs);
    restyle();
}

// Ignored presses do not extend the lock. With 700 ms, a press at 0 runs the action, one at 500 is
// dropped, and one at 800 runs it again.
void DelayButton::pressed_() {
    if (_lock.isActive()) return;
    // Started before the action, so the lock already holds if the action runs its own event loop,
    // such as a modal dialog, and a second click arrives there.
    _lock.start();
    CustomButton::pressed_();
}

// The 700 is the lock time in milliseconds; the 400 before it is the font weight.
PrimaryDelayButton::PrimaryDelayButton(const QString& text, std::function<void()> onPressed, bool enabled,
                                       double fontSize, QWidget* parent)
    : DelayButton(text, Qt::white, QColor::fromRgba(0xFF4BAE50), QColor::fromRgba(0xFF979797),
                  std::move(onPressed), 160, 48, enabled, fontSize, 400, 700, parent) {
    setObjectName("PrimaryDelayButton");
}

}  // namespace softdesk
