#pragma once

#include <QColor>
#include <QFont>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QWidget>

namespace softdesk {

// The application window whose size the styles follow. Views connect to
// changed() and restyle themselves after a resize.
class DisplayMetrics : public QObject {
    Q_OBJECT
public:
    static DisplayMetrics& instance();

    void setWindow(QWidget* window);
    QWidget* window() const { return _window; }
    // The window's size in logical pixels, read now (no caching). Without a
    // window: the default window size.
    QSize size() const;

signals:
    void changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> _window;
};

// Runs `restyle` now and after every change of the window size, for the
// life of `owner`.
void followDisplay(QObject* owner, std::function<void()> restyle);

// Sizes, text styles and colours that follow the window width.
namespace styles {

// A reference size in pixels divided by the reference width 375, cut to
// two decimals by keeping the first four characters of its decimal text.
double multiplier(double referencePx);
inline const double multiplier8px = multiplier(8);
inline const double multiplier10px = multiplier(10);
inline const double multiplier12px = multiplier(12);
inline const double multiplier14px = multiplier(14);
inline const double multiplier16px = multiplier(16);
inline const double multiplier18px = multiplier(18);
inline const double multiplier20px = multiplier(20);
inline const double multiplier22px = multiplier(22);
inline const double multiplier24px = multiplier(24);
inline const double multiplier30px = multiplier(30);
inline const double multiplier32px = multiplier(32);
inline const double multiplier36px = multiplier(36);
inline const double multiplier40px = multiplier(40);
inline const double multiplier56px = multiplier(56);
inline const double multiplier87px = multiplier(78);  // taken from 78 px, as the layouts expect
inline const double multiplier315px = multiplier(315);

QSize displaySize();
double displayWidth();
double displayHeight();

double getFontSizeSmall();
double getFontSizeMedium();
double getFontSizeLarge();
double getFontSizeExtraLarge();
double getSizeIconSize();
double getFontSizeAvatar();
double getSizeCallingBtn();
double getButtonSizeDialPad();
double getFontSizeDialPad();
double getDialPadTextFontSize();
double getDialPadRowWidth();
double getDialerPadding();
double getDialerHorizontalPadding();
double getDialerWidth();
double getSizeTabMenu();
double getSizeTileTitle();
double getDividerHeight();
double getCrmBtnPadding();
double getModalHeight();
int getEllipsisFullName();
int getEllipsisContactLength();
int getEllipsisCallStatusLength();
int getEllipsisLinkLength();
int getEllipsisLengthName();
int getEllipsisLengthFile();
bool isShowAvatarInMessage();

// A text style: font and colour.
struct TextStyle {
    QFont font;
    QColor color;
};
TextStyle getTextStyleForSettingsTitle();
TextStyle getTextStyleForSettingsSubTitle();
TextStyle getTextStyleForSettingsBtn();
TextStyle getTextStyleForTabsIndicator();

// A font of `family` whose size is `px` logical pixels (fractions kept).
QFont font(const QString& family, double px, int weight = 400, double letterSpacing = 0);
// Applies a text style's font and colour to a widget.
void apply(QWidget* widget, const TextStyle& style);

// The extended call status names of the call engine.
QColor getScreenBgColor(const QString& activeCallStatus);
QColor getScoutColor(const QString& label);
QString getUserIconNumber(const QString& text);

// Colours of the application.
inline const QColor kGreen = QColor::fromRgba(0xFF4BAE50);
inline const QColor kGrey = QColor::fromRgba(0xFF979797);
inline const QColor kOrange = QColor::fromRgba(0xFFF2994A);
inline const QColor kRed = QColor::fromRgba(0xFFEB5757);
inline const QColor kDarkRed = QColor::fromRgba(0xFFB3261E);
inline const QColor kText = QColor::fromRgba(0xD8000000);
inline const QColor kBodyText = QColor::fromRgba(0xBF000000);
// The background of selected text.
inline const QColor kTextSelection = QColor::fromRgba(0x7F276AC4);

// The application's theme: "Roboto" as the default font and the selection
// colour above, for every widget that sets neither itself, and the bound of
// the toolkit's pixmap cache below. Needs the QApplication.
void applyAppTheme();

// What the toolkit's pixmap cache may hold, in KiB. The style caches the
// pieces it draws (scroll bars, tool-button frames) by the widget's
// palette, and every call screen is a new set of widgets with palettes of
// their own (their style sheets give them one), so a day of calls would fill
// the cache to Qt's default of 10 MiB with pieces of screens long closed,
// 2-3 KiB a call. The pieces of the screens on show and the kit's icons at
// their sizes take less than this; past it the pieces used longest ago go,
// and one that is needed again is drawn again.
inline constexpr int kPixmapCacheKiB = 512;

// Colour in the form style sheets take: rgba(r, g, b, a).
QString css(const QColor& color);

// The thin frame the platform style draws around a menu left unstyled.
inline const QColor kMenuFrame = QColor::fromRgba(0xFF959595);
// A pop-up menu's style sheet: white inside the same thin frame as an
// unstyled menu (a white background alone drops the frame, and the menu
// then blends into a white page), followed by the menu's own `itemRules`.
QString popupMenuStyleSheet(const QString& itemRules);

}  // namespace styles
}  // namespace softdesk
