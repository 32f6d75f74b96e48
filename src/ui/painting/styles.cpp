/*
 * Computes sizes, fonts and colours from the current width of the window that DisplayMetrics
 * tracks. A resize of that window reaches eventFilter, which emits changed(), and the callbacks
 * registered through followDisplay then ask for their sizes again. The size functions read the
 * width on each call and store nothing, so a widget that does not restyle keeps its old values.
 * Many sizes are a width multiplier up to a breakpoint and a constant beyond it.
 */
#include "ui/painting/styles.h"

#include <QApplication>
#include <QEvent>
#include <QPixmapCache>

#include <cmath>

namespace softdesk {

DisplayMetrics& DisplayMetrics::instance() {
    static DisplayMetrics* metrics = new DisplayMetrics();  // lives for the process
    return *metrics;
}

// The filter moves from the old window to the new one, so just one window reports resizes.
// changed() is emitted after the swap so that listeners already read the new size. The QPointer
// turns null when the window is destroyed, which makes the tests here and in size() valid
// afterwards.
void DisplayMetrics::setWindow(QWidget* window) {
    if (_window == window) return;
    if (_window) _window->removeEventFilter(this);
    _window = window;
    if (_window) _window->installEventFilter(this);
    emit changed();
}

QSize DisplayMetrics::size() const {
    if (_window) return _window->size();
    return {400, 710};
}

// The window already has its new geometry when the resize event arrives, so listeners can read
// size() at once. The event is passed on, not consumed.
bool DisplayMetrics::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _window && event->type() == QEvent::Resize) emit changed();
    return QObject::eventFilter(watched, event);
}

// `owner` is the connection's context, so the callback stops when it is destroyed. Whatever
// `restyle` captures must live at least as long as `owner`.
void followDisplay(QObject* owner, std::function<void()> restyle) {
    restyle();
    QObject::connect(&DisplayMetrics::instance(), &DisplayMetrics::changed, owner, [restyle] { restyle(); });
}

namespace styles {

// Cuts instead of rounding: 12 / 375 is "0.032000" and gives 0.03, while 16 (0.042667) and 18
// (0.048000) both give 0.04. Breakpoints below are tuned to these cut values, so more decimals
// would shift the layouts.
double multiplier(double referencePx) {
    const QString text = QString::number(referencePx / 375.0, 'f', 6);
    return text.left(4).toDouble();
}

QSize displaySize() { return DisplayMetrics::instance().size(); }
double displayWidth() { return displaySize().width(); }
double displayHeight() { return displaySize().height(); }

namespace {
double w() { return displayWidth(); }
// Truncates, with a small allowance for binary rounding: a product of 27.9999999999 still counts
// as 28.
int cut(double v) { return static_cast<int>(v + 1e-9); }
}  // namespace

double getFontSizeSmall() { return w() >= 400 ? 12 : w() * multiplier12px; }
// Grows between the two constants: 12 up to a width of 400, 12.03 at 401, 14.07 at 469, then 14.
double getFontSizeMedium() {
    if (w() <= 400) return 12;
    if (w() < 470) return w() * multiplier12px;
    return 14;
}
double getFontSizeLarge() { return w() >= 400 ? 16 : w() * multiplier16px; }
double getFontSizeExtraLarge() { return w() >= 450 ? 18 : w() * multiplier18px; }
double getSizeIconSize() { return w() >= 400 ? 22 : w() * multiplier20px; }
double getFontSizeAvatar() { return w() >= 400 ? 36 : w() * multiplier36px; }
// The reverse of most sizes here: constant at 40 below a width of 400, then growing without an
// upper bound, so 500 gives 50.
double getSizeCallingBtn() { return w() < 400 ? 40 : w() * multiplier40px; }
// The multiplier is 0.20, so a width of 400 gives 80, and the growth meets the constant 88 at 440.
double getButtonSizeDialPad() {
    if (w() < 324) return 66;
    if (w() < 440) return w() * multiplier87px;
    return 88;
}
double getFontSizeDialPad() { return w() >= 400 ? 32 : w() * multiplier30px; }
double getDialPadTextFontSize() { return w() >= 400 ? 12 : w() * multiplier8px * 1.3; }
// The multiplier is 0.84: a width of 350 gives 294, and 375 would give the constant 315.
double getDialPadRowWidth() {
    if (w() < 324) return 244;
    if (w() < 375) return w() * multiplier315px;
    return 315;
}
double getDialerPadding() { return w() * multiplier20px; }
double getDialerHorizontalPadding() { return w() > 375 ? w() * multiplier8px : w() * multiplier20px; }
double getDialerWidth() { return w() < 390 ? w() : w() * 0.8; }
double getSizeTabMenu() { return w() > 340 ? 30 : w() * multiplier30px; }
double getSizeTileTitle() { return w() >= 400 ? 56 : w() * multiplier56px; }
double getDividerHeight() { return w() > 375 ? 16 : 8; }
double getCrmBtnPadding() { return w() * multiplier24px; }
// At the default window height of 710 this is 376.
double getModalHeight() { return displayHeight() * 0.6 - 50; }
int getEllipsisFullName() { return w() >= 400 ? 35 : cut(w() * multiplier24px); }
int getEllipsisContactLength() { return w() >= 400 ? 40 : cut(w() * multiplier30px); }
int getEllipsisCallStatusLength() { return w() >= 400 ? 40 : cut(w() * multiplier12px); }
int getEllipsisLinkLength() { return cut(w() * multiplier30px); }
int getEllipsisLengthName() { return cut(w() * multiplier30px); }
// The multiplier doubles at the breakpoint: 549 gives 16 and 550 gives 33.
int getEllipsisLengthFile() { return w() >= 550 ? cut(w() * multiplier24px) : cut(w() * multiplier12px); }
bool isShowAvatarInMessage() { return w() > 420; }

// 16 pixels become 12 points. `px` must be above zero, since Qt rejects other point sizes.
QFont font(const QString& family, double px, int weight, double letterSpacing) {
    QFont f(family);
    // Logical pixels at the reference 96 dpi.
    f.setPointSizeF(px * 72.0 / 96.0);
    f.setWeight(static_cast<QFont::Weight>(weight));
    if (letterSpacing != 0) f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return f;
}

// Labels take their text colour from WindowText, input fields from Text and buttons from
// ButtonText, so setting the three lets one style serve these kinds of widget. Other palette
// entries are kept.
void apply(QWidget* widget, const TextStyle& style) {
    widget->setFont(style.font);
    QPalette p = widget->palette();
    p.setColor(QPalette::WindowText, style.color);
    p.setColor(QPalette::Text, style.color);
    p.setColor(QPalette::ButtonText, style.color);
    widget->setPalette(p);
}

TextStyle getTextStyleForSettingsTitle() { return {font("Open Sans", getFontSizeLarge(), 600, 0.1), kText}; }
TextStyle getTextStyleForSettingsSubTitle() {
    return {font("Open Sans", getFontSizeMedium(), 400, 0.1), kText};
}
TextStyle getTextStyleForSettingsBtn() {
    return {font("Open Sans", getFontSizeMedium(), 400, 0.1), Qt::white};
}
TextStyle getTextStyleForTabsIndicator() {
    return {font("Open Sans", getFontSizeMedium(), 400, 0.25), QColor()};
}

// Names are compared exactly, case included; unlisted ones, the empty one among them, give white.
QColor getScreenBgColor(const QString& status) {
    if (status == "progress") return QColor::fromRgba(0xFF59B75C);
    if (status == "connecting" || status == "init") return QColor::fromRgba(0xFF2F80ED);
    if (status == "ended" || status == "declined" || status == "busy") return QColor::fromRgba(0xFF4FA352);
    return Qt::white;
}

QColor getScoutColor(const QString& label) {
    if (label == "Visits") return QColor::fromRgba(0xFFCBEFFF);
    if (label == "Term") return QColor::fromRgba(0xFFECDDFF);
    if (label == "Referrer") return QColor::fromRgba(0xFFFFE5A0);
    if (label == "Campaign") return QColor::fromRgba(0xFFCBDAFF);
    if (label == "Source") return QColor::fromRgba(0xFFFFCBF0);
    return QColor::fromRgba(0xFFBCED95);
}

QString getUserIconNumber(const QString& text) { return text.isEmpty() ? QString() : text.right(1); }

// Alpha is written on Qt's 0 to 255 scale, so kText becomes "rgba(0, 0, 0, 216)".
QString css(const QColor& c) {
    return QString("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

// `itemRules` is appended after arg() has run, so a percent sign in it is not taken for a
// placeholder.
QString popupMenuStyleSheet(const QString& itemRules) {
    return QStringLiteral("QMenu { background: white; border: 1px solid %1; } ").arg(css(kMenuFrame)) +
           itemRules;
}

// Font and palette are copied, changed and set back, so the default font size and the disabled
// colours stay as they were.
void applyAppTheme() {
    QFont font = QApplication::font();
    font.setFamily(QStringLiteral("Roboto"));
    QApplication::setFont(font);
    QPalette palette = QApplication::palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Highlight, kTextSelection);
        // The selection is translucent: the text keeps its own colour on it.
        palette.setColor(group, QPalette::HighlightedText, palette.color(group, QPalette::Text));
    }
    QApplication::setPalette(palette);
    QPixmapCache::setCacheLimit(kPixmapCacheKiB);
}

}  // namespace styles
}  // namespace softdesk
