// The UI kit: responsive sizes, the icon maps and their pictures, the
// buttons, fields, snack bars, link opening, and the standard pages laid out
// at the smallest and largest window.

#include "app/translations/app_translations.h"
#include "base/service_availability.h"
#include "env/env.h"
#include "support/await.h"
#include "support/test_main.h"
#include "support/window_driving.h"
#include "ui/buttons/custom_button.h"
#include "ui/buttons/hyperlink_button.h"
#include "ui/buttons/phone_buttons.h"
#include "ui/elements/list_separator.h"
#include "ui/elements/tr_label.h"
#include "ui/form/login_field.h"
#include "ui/form/password_field.h"
#include "ui/form/search.h"
#include "ui/form/stun_server_field.h"
#include "ui/helpers/popup_placement.h"
#include "ui/helpers/uri_helper.h"
#include "ui/indicators/circular_indicator.h"
#include "ui/notifications/snack_bar.h"
#include "ui/notifications/top_notification.h"
#include "ui/painting/focus_ring.h"
#include "ui/painting/icons.h"
#include "ui/painting/styles.h"
#include "ui/widgets/modal_overlay.h"
#include "ui/widgets/privacy_policy.h"
#include "ui/widgets/standard_pages.h"

#include <QApplication>
#include <QFile>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPixmapCache>
#include <QPushButton>
#include <QScopeGuard>
#include <QSet>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <malloc.h>

namespace softdesk {

namespace {
// Pixel size a kit font was made with (the kit sets point sizes at 96 dpi).
double px(const QFont& f) { return f.pointSizeF() * 96.0 / 72.0; }
}  // namespace

// Drives the UI kit through real widgets on one shared window and checks sizes, colours, texts,
// pictures and focus against literal values. Qt Test runs the private slots in declaration order;
// a slot ending in _data fills the table whose rows the slot of the same name then fetches.
// initTestCase() builds the window and hooks up the process-wide helpers once, and init() puts the
// size and the link recorder back before each test and each row. Language, icon resolver, snack
// bar time scale and probe timing also live outside the class, so a test that changes one of them
// sets it back itself.
class UiKitTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void multipliers();
    void responsiveSizes_data();
    void responsiveSizes();
    void stylesFollowResize();
    void colours();

    void iconMaps_data();
    void iconMaps();
    void everyMappedPictureExists();
    void tintedPicture();
    void flagByPhone_data();
    void flagByPhone();

    void delayButtonLocks();
    void disabledButtonsIgnorePresses();
    void buttonPresets_data();
    void buttonPresets();
    void buttonTextFits_data();
    void buttonTextFits();
    void phoneButtonsScale();
    void repaintsKeepTheirPixmaps();
    void drawnIconsBounded();
    void pixmapCacheBounded();
    void focusRing_data();
    void focusRing();

    void fieldLimits();
    void loginFields();
    void snackBars();
    void overlaysCloseOnEscape_data();
    void overlaysCloseOnEscape();
    void overlaysKeepTheFocus_data();
    void overlaysKeepTheFocus();
    void snackBarDurations();
    void snackBarDock();
    void uriHelper_data();
    void uriHelper();
    void popupPlacement_data();
    void popupPlacement();
    void menuKeptInWindow_data();
    void menuKeptInWindow();

    void standardPagesLayout_data();
    void standardPagesLayout();
    void errorPageReloadsWhenShownAndItsHostsReturn();
    void coveredErrorPageReloadsOnItsOwnHosts_data();
    void coveredErrorPageReloadsOnItsOwnHosts();
    void twoColumnsColours();
    void translationsFollowLanguage();

private:
    // Resizes the shared window and lets pending events run, so widgets that follow its size are
    // restyled before the caller checks them. Asking for the size the window already has sends no
    // resize event, and then nothing is restyled.
    void resizeWindow(int w, int h) {
        _window->resize(w, h);
        QCoreApplication::processEvents();
    }
    // Parent of most test widgets. It stays alive between tests, so whatever a test leaves on it
    // (a child, a snack bar, an overlay) is still there for the next one.
    std::unique_ptr<QWidget> _window;
    QList<QUrl> _opened;
    bool _openResult = true;
};

// Order matters here: the window is registered with the display metrics before it is shown and
// resized, and the translations are awaited before any test compares a text.
void UiKitTest::initTestCase() {
    _window = std::make_unique<QWidget>();
    DisplayMetrics::instance().setWindow(_window.get());
    // Resize events reach only shown windows.
    _window->show();
    // Replaces the system's link handler for the whole run, so a test that launches a link records
    // it in _opened and no browser starts. The lambda captures this, which holds as long as tests
    // run inside this object.
    UriHelper::setOpener([this](const QUrl& url) {
        _opened << url;
        return _openResult;
    });
    softdesk::test::await(appTranslations().ensureInitialized());
    FocusRing::install();
}

// Qt Test calls this before each row as well as before each plain test. 400 wide is the size many
// expected numbers start from: a multiplier of 0.1 gives 40 there.
void UiKitTest::init() {
    resizeWindow(400, 710);
    _opened.clear();
    _openResult = true;
}

// These factors are multiplied by the window's width: 0.02 at 400 gives 8. Neighbouring names can
// share one factor (8px and 10px are both 0.02), so switching between such names changes no size.
// The numbers are written out here because a small change to one would move everything sized by
// it.
void UiKitTest::multipliers() {
    QCOMPARE(styles::multiplier8px, 0.02);
    QCOMPARE(styles::multiplier10px, 0.02);
    QCOMPARE(styles::multiplier12px, 0.03);
    QCOMPARE(styles::multiplier14px, 0.03);
    QCOMPARE(styles::multiplier16px, 0.04);
    QCOMPARE(styles::multiplier18px, 0.04);
    QCOMPARE(styles::multiplier20px, 0.05);
    QCOMPARE(styles::multiplier22px, 0.05);
    QCOMPARE(styles::multiplier24px, 0.06);
    QCOMPARE(styles::multiplier30px, 0.08);
    QCOMPARE(styles::multiplier32px, 0.08);
    QCOMPARE(styles::multiplier36px, 0.09);
    QCOMPARE(styles::multiplier40px, 0.1);
    QCOMPARE(styles::multiplier56px, 0.14);
    QCOMPARE(styles::multiplier87px, 0.2);
    QCOMPARE(styles::multiplier315px, 0.84);
}

// Each row names a getter, a window width and the size expected there. The widths are picked
// around the points where a size stops following the window: a lower bound, an upper bound or a
// step.
void UiKitTest::responsiveSizes_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("getter");
    QTest::addColumn<double>("expected");
    // The tag joins getter and width, for example "getFontSizeLarge@320", so a failing row says by
    // itself what was measured.
    auto row = [](int w, const char* g, double v) { QTest::addRow("%s@%d", g, w) << w << QString(g) << v; };
    row(400, "getFontSizeSmall", 12);
    row(400, "getFontSizeMedium", 12);
    row(400, "getFontSizeLarge", 16);
    row(400, "getSizeCallingBtn", 40);
    row(500, "getFontSizeMedium", 14);
    row(500, "getSizeCallingBtn", 50);
    row(320, "getFontSizeSmall", 9.6);
    row(320, "getFontSizeLarge", 12.8);
    // A lower bound at work: 320 x 0.2 would be 64, yet 66 is expected. The rows for 350 and 440
    // lie inside the bounds and give the plain product, 70 and 88.
    row(320, "getButtonSizeDialPad", 66);
    // The row width does not follow the 0.84 factor at this width: 320 x 0.84 would be 268.8,
    // while 350 gives 294 and 375 gives 315 by that factor.
    row(320, "getDialPadRowWidth", 244);
    row(320, "getEllipsisFullName", 19);
    // 430 x 0.03 = 12.9 is between the bounds and comes through unrounded. The next row would give
    // 14.1 and is held at 14.
    row(430, "getFontSizeMedium", 12.9);
    row(470, "getFontSizeMedium", 14);
    row(440, "getButtonSizeDialPad", 88);
    row(350, "getButtonSizeDialPad", 70);
    row(350, "getDialPadRowWidth", 294);
    row(375, "getDialPadRowWidth", 315);
    // One pixel below the upper bound: 449 x 0.04 = 17.96, while 450 x 0.04 is exactly the 18 of
    // the next row.
    row(449, "getFontSizeExtraLarge", 17.96);
    row(450, "getFontSizeExtraLarge", 18);
    // A step and no slope: 8 on the narrow window, and 16 already at 376.
    row(320, "getDividerHeight", 8);
    row(376, "getDividerHeight", 16);
    row(600, "getDialerWidth", 480);
    // At 389 the dialer takes the full width, while at 600 it takes 480, which is 0.8 of the
    // window.
    row(389, "getDialerWidth", 389);
    row(600, "getEllipsisLengthFile", 36);
    row(500, "getEllipsisLengthFile", 15);
    row(600, "getModalHeight", 800 * 0.6 - 50);  // height follows the width in this table's windows
    row(320, "getDialPadTextFontSize", 320 * 0.02 * 1.3);
}

// Looks the getter up by the name in the row, so one body serves the whole table. The getters with
// whole-number results are wrapped in lambdas that turn them into double, which keeps one function
// type for the map.
void UiKitTest::responsiveSizes() {
    QFETCH(int, width);
    QFETCH(QString, getter);
    QFETCH(double, expected);
    // Only the 600 rows use the 800 height. The modal height row depends on it: 800 x 0.6 - 50 =
    // 430.
    resizeWindow(width, width == 600 ? 800 : 710);
    static const QHash<QString, std::function<double()>> getters{
        {"getFontSizeSmall", styles::getFontSizeSmall},
        {"getFontSizeMedium", styles::getFontSizeMedium},
        {"getFontSizeLarge", styles::getFontSizeLarge},
        {"getFontSizeExtraLarge", styles::getFontSizeExtraLarge},
        {"getSizeCallingBtn", styles::getSizeCallingBtn},
        {"getButtonSizeDialPad", styles::getButtonSizeDialPad},
        {"getDialPadRowWidth", styles::getDialPadRowWidth},
        {"getDialPadTextFontSize", styles::getDialPadTextFontSize},
        {"getDividerHeight", styles::getDividerHeight},
        {"getDialerWidth", styles::getDialerWidth},
        {"getModalHeight", styles::getModalHeight},
        {"getEllipsisFullName", [] { return double(styles::getEllipsisFullName()); }},
        {"getEllipsisLengthFile", [] { return double(styles::getEllipsisLengthFile()); }},
    };
    // A misspelt name in the table stops here with a clear failure. Without this check the lookup
    // would yield an empty std::function, and calling that throws.
    QVERIFY(getters.contains(getter));
    // Compared with a small tolerance, because products such as 320 x 0.03 have no exact binary
    // value and may differ from the literal in the last digits.
    QVERIFY2(qAbs(getters[getter]() - expected) < 1e-9,
             qPrintable(QString("%1 gave %2").arg(getter).arg(getters[getter]())));
}

// followDisplay() runs the callback once at once and then once per resize, and lets go when the
// widget dies. The counter proves all three: 1 after the call, 2 and 3 after two resizes, still 3
// after the deletion.
void UiKitTest::stylesFollowResize() {
    // Held by a unique_ptr although the window is its parent: deleting a child takes it off the
    // parent's list, so the window will not delete it a second time.
    auto owned = std::make_unique<QLabel>("x", _window.get());
    QLabel* label = owned.get();
    int restyled = 0;
    followDisplay(label, [&] {
        ++restyled;
        label->setFont(styles::font("Open Sans", styles::getFontSizeLarge()));
    });
    QCOMPARE(restyled, 1);
    resizeWindow(320, 568);
    QCOMPARE(restyled, 2);
    // 320 x 0.04 = 12.8 px. The font stores points, so px() converts 9.6 pt back. At 600 the
    // product would be 24, and the upper bound of 16 applies.
    QCOMPARE(px(label->font()), 12.8);
    resizeWindow(600, 800);
    QCOMPARE(px(label->font()), 16.0);
    owned.reset();
    resizeWindow(500, 700);  // a deleted widget is no longer restyled
    // The callback captures the raw label pointer, so a call after the deletion would write to
    // freed memory as well as raise the count.
    QCOMPARE(restyled, 3);
}

// Colours are compared as 0xAARRGGBB numbers, so the alpha byte counts too. An empty status has no
// colour of its own and gives white.
void UiKitTest::colours() {
    QCOMPARE(styles::getScreenBgColor("progress").rgba(), 0xFF59B75Cu);
    QCOMPARE(styles::getScreenBgColor("connecting").rgba(), 0xFF2F80EDu);
    QCOMPARE(styles::getScreenBgColor("init").rgba(), 0xFF2F80EDu);
    QCOMPARE(styles::getScreenBgColor("busy").rgba(), 0xFF4FA352u);
    QCOMPARE(styles::getScreenBgColor("").rgba(), 0xFFFFFFFFu);
    // The icon number is the last digit of the phone number, 7 here, which picks one of the ten
    // user pictures. A number without digits gives an empty string, not 0.
    QCOMPARE(styles::getUserIconNumber("+380441234567"), QString("7"));
    QCOMPARE(styles::getUserIconNumber(""), QString());
}

// Pairs the free text that arrives for a browser, system, call status, country, messenger or
// device with the picture expected for it. Several rows fix choices that are easy to take for
// slips, so change one only along with the map itself.
void UiKitTest::iconMaps_data() {
    QTest::addColumn<QString>("map");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("asset");
    // clang-format off
    QTest::newRow("firefox shows chrome") << "browser" << "Firefox 120" << "assets/images/chrome.svg";
    // The spelled-out name gets the neutral picture, while the next row's "IE 11" gets the one for
    // ie: the short form is what the map knows.
    QTest::newRow("internet explorer") << "browser" << "Internet Explorer" << "assets/images/na.svg";
    QTest::newRow("ie") << "browser" << "IE 11" << "assets/images/ie.svg";
    QTest::newRow("os x") << "os" << "OS X 10.15" << "assets/images/mac.svg";
    QTest::newRow("windows") << "os" << "Windows 11" << "assets/images/windows.svg";
    QTest::newRow("unknown os") << "os" << "Haiku" << "assets/images/na.svg";
    QTest::newRow("no-answer") << "callStatus" << "No-Answer" << "assets/images/call_statuses_and_types/no_answer.svg";
    // Letter case, hyphens and repeated blanks do not matter: "client - no  answer" comes out as
    // client_no_answer, with one underscore for each run of separators.
    QTest::newRow("runs of blanks") << "callStatus" << "client - no  answer"
                                    << "assets/images/call_statuses_and_types/client_no_answer.svg";
    // There is no picture named after this status; it borrows the one for a wrong extension.
    QTest::newRow("transferred") << "callStatus" << "Transferred"
                                 << "assets/images/call_statuses_and_types/wrong_extension.svg";
    QTest::newRow("flag empty") << "flag" << "" << "assets/images/na.svg";
    QTest::newRow("flag n/a") << "flag" << "n/a" << "assets/images/na.svg";
    QTest::newRow("flag UA") << "flag" << "UA" << "assets/images/flags/ua.svg";
    QTest::newRow("messenger fb") << "messenger" << "FacebookMessenger" << "assets/images/facebook_messenger.svg";
    QTest::newRow("messenger other") << "messenger" << "whatsapp" << "assets/images/chat.svg";
    QTest::newRow("device") << "device" << "Tablet" << "assets/images/tablet.svg";
    QTest::newRow("device other") << "device" << "tv" << "assets/images/na.svg";
    // clang-format on
}

// The picture factories return raw pointers, and the test takes ownership of the result. A picture
// can name the right path and still not load, so path and validity are checked apart.
void UiKitTest::iconMaps() {
    QFETCH(QString, map);
    QFETCH(QString, input);
    QFETCH(QString, asset);
    std::unique_ptr<SvgPicture> picture;
    if (map == "browser") picture.reset(AppIcons::browser(input, 20));
    if (map == "os") picture.reset(AppIcons::os(input, 20));
    if (map == "callStatus") picture.reset(AppIcons::callStatus(input, 20));
    if (map == "flag") picture.reset(AppIcons::flag(input));
    if (map == "messenger") picture.reset(AppIcons::messenger(input));
    if (map == "device") picture.reset(AppIcons::device(input, 20));
    // Still empty when the row's map name matched none of the branches above, so a typing error in
    // the table fails here and not as a null access.
    QVERIFY(picture);
    QCOMPARE(picture->assetPath(), asset);
    QVERIFY2(picture->isValidPicture(), qPrintable(asset));
    // The flag and messenger factories were called without a size, so these are their default
    // sizes.
    if (map == "flag") QCOMPARE(picture->size(), QSize(20, 14));
    if (map == "messenger") QCOMPARE(picture->size(), QSize(56, 56));
}

// Collects paths mostly by calling the mapping functions and then looks for each file. A picture
// renamed on one side only, in the map or on disk, is caught even if no other test draws it.
// Inputs like "x" and "other" lead to the fallback pictures.
void UiKitTest::everyMappedPictureExists() {
    const QStringList statuses{"answered",
                               "busy",
                               "calling",
                               "client_no_answer",
                               "failed",
                               "failed_forbidden_destination",
                               "in_progress",
                               "incoming",
                               "internal",
                               "no_answer",
                               "no_extension",
                               "no_forward",
                               "outgoing",
                               "proper",
                               "repeated",
                               "voicemail",
                               "x"};
    QStringList assets;
    for (const QString& s : statuses)
        assets << AppIcons::callStatusAsset(s);
    for (const char* s : {"facebookmessenger", "viber", "telegram", "sms", "other"})
        assets << AppIcons::messengerAsset(s);
    for (const char* s : {"desktop", "mobile", "tablet", "other"})
        assets << AppIcons::deviceAsset(s);
    for (const char* s : {"windows", "mac", "android", "ios", "linux", "x"})
        assets << AppIcons::osAsset(s);
    for (const char* s : {"chrome", "opera", "safari", "edge", "ie", "x"})
        assets << AppIcons::browserAsset(s);
    for (const char* s : {"contact_information", "edit", "send_message", "scout_info", "copy", "add_contact",
                          "add_to_contact", "delete", "call", "transfer_call", "transfer_dialog", "exit_core",
                          "about_us_core", "support_core", "settings_core"})
        assets << "assets/images/popup_menu_icons/" + QString(s) + ".svg";
    for (int i = 0; i <= 9; ++i)
        assets << QString("assets/images/user/user_%1.svg").arg(i);
    assets << "assets/images/icons_settings/settings.svg"
           << "assets/images/logo/logo_big.svg"
           << "assets/images/google.svg" << kEmptyIllustration << kErrorIllustration << kNoDataIllustration;
    // The message carries the asset path, because a bare false would not tell which of the many
    // files is absent.
    for (const QString& a : assets)
        QVERIFY2(QFile::exists(assetResource(a)), qPrintable(a));
}

// Renders the icon and reads its pixels back: the tint has to reach the picture itself, and a
// colour property that merely holds the right value would not show that.
void UiKitTest::tintedPicture() {
    std::unique_ptr<SvgPicture> icon(AppIcons::getPopupMenuIcon("edit"));
    QCOMPARE(icon->height(), 28);
    QCOMPARE(icon->color()->rgba(), 0xFF979797u);
    const QImage image = icon->render({28, 28});
    int opaque = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Only fully opaque pixels are compared. The softened ones at the edges carry partial
            // alpha, and their colour may be rounded on the way.
            if (c.alpha() == 255) {
                ++opaque;
                QCOMPARE(c.rgb() & 0xFFFFFF, 0x979797u);
            }
        }
    // Without a minimum count an empty rendering would pass, since the loop would have compared
    // nothing.
    QVERIFY(opaque > 20);
    std::unique_ptr<SvgPicture> settings(AppIcons::settingsIcon("settings"));
    QCOMPARE(settings->height(), 40);
    QCOMPARE(settings->color()->rgba(), 0xFF000000u);
}

// The numbers come with and without the plus sign and blanks, because both forms must find the
// same country. Text that is no phone number gets the neutral picture and not an error.
void UiKitTest::flagByPhone_data() {
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("asset");
    // clang-format off
    QTest::newRow("Ukraine") << "+380 67 123 4567" << "assets/images/flags/ua.svg";
    QTest::newRow("digits only") << "380671234567" << "assets/images/flags/ua.svg";
    QTest::newRow("United States") << "+1 650 253 0000" << "assets/images/flags/us.svg";
    QTest::newRow("Russia") << "79123456789" << "assets/images/flags/ru.svg";
    QTest::newRow("no country") << "999123" << "assets/images/na.svg";
    QTest::newRow("empty") << "" << "assets/images/na.svg";
    QTest::newRow("a SIP name") << "demouser" << "assets/images/na.svg";
    // clang-format on
    // A country we have no flag for: the neutral picture, not a missing one.
    // clang-format off
    QTest::newRow("Brazil, not drawn") << "+55 11 91234 5678" << "assets/images/na.svg";
    // clang-format on
}

// Checks the built-in resolver first, then swaps in two others to test what happens to their
// answers: the row's number no longer matters while one of them is set.
void UiKitTest::flagByPhone() {
    QFETCH(QString, number);
    QFETCH(QString, asset);
    QCOMPARE(AppIcons::flagAssetByPhone(number), asset);
    std::unique_ptr<SvgPicture> flag(AppIcons::getFlagByPhone(number));
    QCOMPARE(flag->assetPath(), asset);
    QVERIFY(flag->isValidPicture());
    QCOMPARE(flag->size(), QSize(20, 14));
    QCOMPARE(flag->fit(), PictureFit::fill);
    // Another resolver may stand in; what it says is checked the same way.
    AppIcons::setCountryCodeResolver([](const QString&) { return QString("../../etc"); });
    // The answer becomes part of a file path, so text that is not a country code must not get into
    // it; the neutral picture is used in its place.
    QCOMPARE(AppIcons::flagAssetByPhone(number), QString("assets/images/na.svg"));
    AppIcons::setCountryCodeResolver([](const QString&) { return QString("DE"); });
    // The resolver answered in capitals and the file name is in small letters, so the code is
    // lowered before the path is built.
    QCOMPARE(AppIcons::flagAssetByPhone(number), QString("assets/images/flags/de.svg"));
    // An empty function brings the built-in resolver back. It is shared by the whole process, so
    // later rows and tests depend on this step, and the next line confirms it.
    AppIcons::setCountryCodeResolver({});
    QCOMPARE(AppIcons::flagAssetByPhone(number), asset);
}

// A press runs the action at once and locks the button for its delay, 200 ms here (the last
// argument), so a double click cannot start the same action twice.
void UiKitTest::delayButtonLocks() {
    int presses = 0;
    DelayButton button(
        "Take a dialog", Qt::white, styles::kGreen, styles::kGrey, [&] { ++presses; }, 160, 48, true, 14, 400,
        200);
    const QString look = button.styleSheet();
    button.click();
    // 60 ms is well within the 200 ms lock, so the second click arrives as a separate press and
    // still has to be dropped.
    QTest::qWait(60);
    button.click();  // within the delay: ignored
    QCOMPARE(presses, 1);
    QVERIFY(button.isLocked());
    QCOMPARE(button.styleSheet(), look);  // the look does not change while locked
    // Polls for the end of the lock instead of sleeping for exactly 200 ms, which would fail on a
    // slow machine.
    QTRY_VERIFY_WITH_TIMEOUT(!button.isLocked(), 2000);
    button.click();
    QCOMPARE(presses, 2);
    // The preset is built with no action and is never pressed; only its default delay and size are
    // of interest.
    PrimaryDelayButton preset("Take a dialog", {});
    QCOMPARE(preset.delayMs(), 700);
    QCOMPARE(preset.minimumSize(), QSize(160, 48));
}

// Tries both ways in, a mouse event and click(), because they take different paths through Qt. One
// counter serves both buttons, so a single stray press from either shows up.
void UiKitTest::disabledButtonsIgnorePresses() {
    int presses = 0;
    DelayButton delay(
        "x", Qt::white, styles::kGreen, styles::kGrey, [&] { ++presses; }, 160, 48, false, 14, 400, 700);
    QTest::mouseClick(&delay, Qt::LeftButton);
    delay.click();
    CancelButtonWithoutBg text(
        "Cancel", [&] { ++presses; }, false);
    text.click();
    QTest::mouseClick(&text, Qt::LeftButton);
    QCOMPARE(presses, 0);
    QCOMPARE(text.currentTextColor(), QColor(Qt::white));
    QVERIFY(delay.styleSheet().contains(styles::css(styles::kGrey)));
    // Enabling must bring back both the colour and the action. The counter going from 0 to 1 also
    // shows that the presses made while disabled were dropped, not stored.
    text.setEnabled(true);
    QCOMPARE(text.currentTextColor().rgba(), 0xFFEB5757u);
    text.click();
    QCOMPARE(presses, 1);
}

void UiKitTest::buttonPresets_data() {
    QTest::addColumn<QString>("kind");
    // Qt Test compares the type of each value with its column, so this column and the QFETCH below
    // both have to be uint, the type the colour literals have.
    QTest::addColumn<uint>("background");
    // clang-format off
    QTest::newRow("primary") << "primary" << 0xFF4BAE50u;
    QTest::newRow("warning") << "warning" << 0xFFF2994Au;
    QTest::newRow("cancel") << "cancel" << 0xFF979797u;
    // clang-format on
}

// The three presets share one base class, so the checks can run through a CustomButton pointer
// whatever the row built.
void UiKitTest::buttonPresets() {
    QFETCH(QString, kind);
    QFETCH(uint, background);
    int presses = 0;
    std::unique_ptr<CustomButton> b;
    if (kind == "primary") b = std::make_unique<PrimaryButton>("Reload", [&] { ++presses; });
    if (kind == "warning") b = std::make_unique<WarningButton>("Apply changes now", [&] { ++presses; });
    if (kind == "cancel") b = std::make_unique<CancelButton>("No", [&] { ++presses; });
    QCOMPARE(b->backgroundColor().rgba(), background);
    QCOMPARE(b->textColor(), QColor(Qt::white));
    // A minimum and not an exact size, since a long label such as "Apply changes now" may need
    // more than 160.
    QVERIFY(b->minimumWidth() >= 160 && b->minimumHeight() >= 48);
    QTest::mouseClick(b.get(), Qt::LeftButton);
    QCOMPARE(presses, 1);
}

// Builds one row per supported language and window width, named like "en, 320". A language added
// to the supported list is covered without touching this table.
void UiKitTest::buttonTextFits_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<QSize>("window");
    for (const QString& language : AppTranslations::supportedLanguages())
        for (const QSize size : {QSize(320, 568), QSize(400, 710), QSize(600, 800)})
            QTest::newRow(qPrintable(QString("%1, %2").arg(language).arg(size.width()))) << language << size;
}

// A filled button is as wide as its text needs, in every language and at
// every width (its inner spacing grows with the window): asked for a
// smaller width, squeezed by a narrow dialog or given a fixed one.
void UiKitTest::buttonTextFits() {
    QFETCH(QString, language);
    QFETCH(QSize, window);
    QVERIFY(appTranslations().setLanguage(language));
    resizeWindow(window.width(), window.height());
    // On the stack with the window as parent: it is destroyed at the end of the function, before
    // the window, and takes itself off the parent's child list.
    QWidget dialog(_window.get());
    // Keeps the dialog at 300 even in the 600 window, so two buttons with long words have to share
    // little room while the wide window asks for large padding.
    dialog.setMaximumWidth(300);
    auto* row = new QHBoxLayout(&dialog);
    auto* cancel = new CancelButton(trKey("Cancel"), {}, 110, 40, true, 18, 400, &dialog);
    auto* replace = new PrimaryButton(trKey("Replace"), {}, 110, 40, true, 18, 400, &dialog);
    row->addWidget(cancel);
    row->addWidget(replace);
    PrimaryDelayButton take(trKey("Take a dialog"), {}, true, 14, _window.get());
    // A fixed width is both minimum and maximum for a widget. The button still has to grow past
    // 160 when its translated text needs more, while the height stays at 48.
    take.setFixedSize(160, 48);
    dialog.show();
    take.show();
    // The window's width reaches the buttons as it does on a resize.
    resizeWindow(window.width() + 1, window.height());
    // The window already had the wanted size before the buttons were made, and setting the same
    // size again sends no event. Going one pixel wider and back makes two real resizes, the last
    // one at the row's width.
    resizeWindow(window.width(), window.height());
    QCoreApplication::processEvents();
    const int pad = qRound(styles::getCrmBtnPadding());
    // The casts give the list a single element type, without which the loop over an initializer
    // list does not compile.
    for (QPushButton* b : {static_cast<QPushButton*>(cancel), static_cast<QPushButton*>(replace),
                           static_cast<QPushButton*>(&take)}) {
        // Text width plus the padding on both sides: a text of 120 with a padding of 16 needs 120
        // + 2 x 16 = 152, so a button of 110 would cut it off.
        const int needs = QFontMetrics(b->font()).horizontalAdvance(b->text()) + 2 * pad;
        QVERIFY2(
            b->width() >= needs,
            qPrintable(
                QString("\"%1\" is %2 wide, its text needs %3").arg(b->text()).arg(b->width()).arg(needs)));
        // Growing for the text is allowed, shrinking below the asked width is not, even if the
        // text is short.
        QVERIFY(b->width() >= (b == &take ? 160 : 110));
    }
    QCOMPARE(take.height(), 48);
    // The language is shared by the whole process, and later tests compare English texts.
    appTranslations().setLanguage("en");
}

// The round buttons follow the window between two bounds. The small one takes 0.1 of the width: 40
// at 400, 60 at 600, and 40 again at 320 where the product would be 32. The big one takes 0.2,
// held between 66 and 88.
void UiKitTest::phoneButtonsScale() {
    PickUpPhone small({});
    PutDownPhoneBig big({});
    DialpadButton header({}, 24);
    QCOMPARE(small.size(), QSize(40, 40));
    QCOMPARE(small.iconColor().rgba(), 0xFF4BAE50u);
    QCOMPARE(small.backgroundColor(), QColor(Qt::white));
    QCOMPARE(big.size(), QSize(80, 80));  // 400 x 0.2
    QCOMPARE(big.backgroundColor().rgba(), 0xFFB3261Eu);
    QCOMPARE(header.size(), QSize(24, 24));
    resizeWindow(600, 800);
    QCOMPARE(small.size(), QSize(60, 60));
    // 600 x 0.2 would be 120, so the upper bound shows here. At 320 the product of 64 is raised to
    // 66.
    QCOMPARE(big.size(), QSize(88, 88));
    resizeWindow(320, 568);
    QCOMPARE(small.size(), QSize(40, 40));
    QCOMPARE(big.size(), QSize(66, 66));
    int pressed = 0;
    NewCallButton add([&] { ++pressed; });
    QCOMPARE(add.size(), QSize(58, 58));
    QTest::mouseClick(&add, Qt::LeftButton);
    QCOMPARE(pressed, 1);
}

// A call screen repaints its round buttons on every tick: the pixmaps the
// toolkit caches for their icons are drawn once, not once per paint.
void UiKitTest::repaintsKeepTheirPixmaps() {
    PickUpPhoneBig button({});
    // Warm-up: the first paints fill the caches for good, and that memory must not count as
    // growth.
    for (int i = 0; i < 20; ++i)
        (void)button.grab();
    // Bytes in use on the glibc heap for the whole process, so this test runs only where glibc
    // supplies mallinfo2().
    const size_t before = mallinfo2().uordblks;
    for (int i = 0; i < 300; ++i)
        (void)button.grab();
    // Both values are unsigned. Converting before the subtraction keeps the result negative when
    // memory was given back, where an unsigned difference would wrap to a huge number.
    const qint64 grown = qint64(mallinfo2().uordblks) - qint64(before);
    // 64 KiB over 300 paints leaves about 218 bytes for each. That allows for some noise in the
    // heap, but a pixmap kept per paint would go far beyond it.
    QVERIFY2(grown < 64 * 1024, qPrintable(QString("%1 bytes more after 300 paints").arg(grown)));
}

// The table of drawn icons keeps the newest, never more than its bound.
void UiKitTest::drawnIconsBounded() {
    const QIcon first = kitIcon("call", Qt::white, 400);
    // Equal cache keys mean that both calls returned the same icon data and nothing was drawn
    // again.
    QCOMPARE(kitIcon("call", Qt::white, 400).cacheKey(), first.cacheKey());
    // Each size is a separate entry, so this asks for 50 more than the table may hold and forces
    // it to drop some.
    for (int size = 1; size <= kKitIconsKept + 50; ++size)
        (void)kitIcon("call", Qt::red, size);
    QVERIFY2(kitIconsHeld() <= kKitIconsKept, qPrintable(QString::number(kitIconsHeld())));
    // After the overflow the table must still work: two requests for the newest size share one
    // drawing.
    QCOMPARE(kitIcon("call", Qt::red, kKitIconsKept + 50).cacheKey(),
             kitIcon("call", Qt::red, kKitIconsKept + 50).cacheKey());
}

// Style pieces of closed screens fill the toolkit's pixmap cache only to
// the application's bound.
void UiKitTest::pixmapCacheBounded() {
    // Comes before the inserts because the cache has to be under the application's limit by then;
    // with another limit the count below would measure something else.
    styles::applyAppTheme();
    // A 256 x 256 pixmap at 4 bytes a pixel takes 256 KiB, so the 64 pieces together come to 16
    // MiB.
    constexpr int kPieces = 64, kPieceKiB = 256;
    for (int i = 0; i < kPieces; ++i) {
        QPixmap piece(256, 256);
        piece.fill(QColor::fromRgb(i, 0, 0));
        QPixmapCache::insert(QStringLiteral("closed-screen-%1").arg(i), piece);
    }
    int kept = 0;
    for (int i = 0; i < kPieces; ++i) {
        QPixmap found;
        // find() returns a bool, which adds 1 for a piece still cached and 0 for one that was
        // dropped.
        kept += QPixmapCache::find(QStringLiteral("closed-screen-%1").arg(i), &found);
    }
    QVERIFY2(kept * kPieceKiB <= styles::kPixmapCacheKiB, qPrintable(QString("%1 pieces kept").arg(kept)));
    // Staying under the limit is not enough, as a cache that refused new entries would also pass.
    // The piece inserted last must be there.
    QVERIFY(QPixmapCache::find(QStringLiteral("closed-screen-%1").arg(kPieces - 1), nullptr));
    // The pieces have no use beyond this test, and the cache is shared with the rest of the run.
    QPixmapCache::clear();
}

// Pairs each kind of button with both ways of getting the focus, eight rows in all.
void UiKitTest::focusRing_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("byKeyboard");
    for (const char* kind : {"round", "primary", "tool", "round tool"}) {
        QTest::newRow(qPrintable(QString("%1, Tab").arg(kind))) << QString(kind) << true;
        QTest::newRow(qPrintable(QString("%1, mouse").arg(kind))) << QString(kind) << false;
    }
}

// The control reached by Tab shows a ring at its edge (round on a round
// button, clear of its corners); one the mouse focused shows none.
void UiKitTest::focusRing() {
    QFETCH(QString, kind);
    QFETCH(bool, byKeyboard);
    QWidget host(_window.get());
    auto* row = new QHBoxLayout(&host);
    auto* before = new QPushButton("Before", &host);
    QAbstractButton* b = nullptr;
    if (kind == "round") b = new PutDownPhoneBig({}, &host);
    if (kind == "primary") b = new PrimaryButton("Reload", {}, 160, 48, true, 18, 400, &host);
    if (kind == "tool") {
        auto* tool = new QToolButton(&host);
        tool->setIcon(kitIcon("arrow_back", styles::kText, 24));
        tool->setFixedSize(40, 40);
        // A tool button takes the focus by Tab alone unless told otherwise. StrongFocus adds the
        // click, which the mouse rows need.
        tool->setFocusPolicy(Qt::StrongFocus);
        b = tool;
    }
    if (kind == "round tool") {
        // A tool button drawn round by its style sheet, as the pages make them.
        auto* tool = new QToolButton(&host);
        tool->setIcon(kitIcon("call", Qt::white, 18));
        tool->setFixedSize(42, 42);
        // 21 is half of 42, so the sheet draws a full circle. The corners of the widget lie
        // outside it, and that is where the test later looks for leftovers of a square frame.
        tool->setStyleSheet("QToolButton { background: #4BAE50; border: none; border-radius: 21px; }");
        tool->setProperty("focusShape", QStringLiteral("round"));
        b = tool;
    }
    row->addWidget(before);
    row->addWidget(b);
    host.resize(400, 120);
    host.show();
    // Key events and focus behave as for a user only in the active window, and a test run may
    // start without one.
    QApplication::setActiveWindow(_window.get());
    QCoreApplication::processEvents();
    // Taken before anything has the focus, as the picture to compare the later one with.
    const QImage unfocused = b->grab().toImage();
    if (byKeyboard) {
        before->setFocus();
        // The Tab key is sent to the button in front, so the focus moves on through Qt's own chain
        // and arrives with the keyboard as its reason. Calling setFocus() on the target would not
        // test that.
        QTest::keyClick(before, Qt::Key_Tab);
    } else {
        QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
        // Covers buttons that do not take the focus from a click. The reason is passed along
        // because the ring depends on how the focus arrived, not on the focus alone.
        b->setFocus(Qt::MouseFocusReason);
        // The pointer leaves: what stays is the focus alone.
        QTest::mouseMove(before, before->rect().center());
    }
    QCOMPARE(_window->focusWidget(), b);
    QCOMPARE(FocusRing::shows(b), byKeyboard);
    QCOMPARE(FocusRing::shows(before), false);
    const QImage shot = b->grab().toImage();
    const QColor ring = QColor::fromRgba(0xFF1A73E8);
    // Adds up the differences in red, green and blue and allows less than 60, since smoothing can
    // shift the ring's colour a little. The button colours stay far away: white differs by 229 +
    // 140 + 23 = 392, and the green 4BAE50 by 49 + 59 + 152 = 260.
    auto near = [&](QPoint at) {
        const QColor c = shot.pixelColor(at);
        return qAbs(c.red() - ring.red()) + qAbs(c.green() - ring.green()) + qAbs(c.blue() - ring.blue()) <
               60;
    };
    // Where the ring runs: the middle of the left edge, 2 px in.
    const QPoint edge(2, shot.height() / 2);
    // Comparing with the flag tests both directions: the ring's colour must be there after Tab and
    // must be absent after the mouse.
    QCOMPARE(near(edge), byKeyboard);
    // A round ring leaves the corners alone: no square frame of the style's
    // own either.
    if (kind.startsWith("round")) {
        for (const QPoint corner : {QPoint(1, 1), QPoint(3, 3), QPoint(shot.width() - 3, shot.height() - 3)})
            QCOMPARE(shot.pixelColor(corner), unfocused.pixelColor(corner));
    }
    // Focused by the mouse, a kit button looks as it did without the focus
    // (a plain tool button keeps the style's own look of the focus).
    if (!byKeyboard && kind != "tool") QCOMPARE(shot, unfocused);
    // A mouse press hides it again.
    if (byKeyboard) {
        // Press and release are sent apart so the ring can be checked while the button is down.
        // The release then leaves the button up again.
        QTest::mousePress(b, Qt::LeftButton, {}, b->rect().center());
        QVERIFY(!FocusRing::shows(b));
        QTest::mouseRelease(b, Qt::LeftButton, {}, b->rect().center());
    }
}

// Shows that the length limits hold for typed text and for text set by code, and that an error
// text is separate from the validator's verdict.
void UiKitTest::fieldLimits() {
    QStringList changes;
    Search search([&](const QString& t) { changes << t; });
    QTest::keyClicks(search.field(), QString(60, 'a'));
    QCOMPARE(search.text().size(), 50);
    // Of 60 keys typed, 50 fit. The other 10 change nothing and so must not be reported as changes
    // either.
    QCOMPARE(changes.size(), 50);
    QCOMPARE(search.field()->placeholderText(), QString("Search"));
    QCOMPARE(search.field()->width(), 260);
    QCOMPARE(search.height(), 56);

    STUNServerField stun("stun.example.org:3478", "stun.example.org:3478", "STUN server", 253,
                         [](const QString& t) -> std::optional<QString> {
                             // An empty result means that the text is fine; otherwise the value is
                             // the message to show.
                             return t.contains(' ') ? std::optional<QString>("Invalid") : std::nullopt;
                         });
    QCOMPARE(stun.field()->text(), QString("stun.example.org:3478"));
    stun.field()->setText(QString(300, 'b'));
    // The line edit cuts text set by code to its maximum length, so 300 letters end up as 253.
    QCOMPARE(stun.field()->text().size(), 253);
    QVERIFY(!stun.validate().has_value());
    // isHidden() and not isVisible(): the field itself is never shown, and a child of an unshown
    // widget is not visible in any case, so isVisible() would prove nothing.
    QVERIFY(stun.errorWidget()->isHidden());
    stun.setErrorText("Invalid");
    QVERIFY(!stun.errorWidget()->isHidden());
}

// Follows one field through its states, so the order counts: empty and unfocused, typed into,
// submitted, reset, with an error, and cleared again. Each block starts from what the one before
// it left.
void UiKitTest::loginFields() {
    QStringList changes;
    QStringList submits;
    LoginField login(
        "SIP account name / Email", "Username", 120, {}, [&](const QString& t) { changes << t; },
        [&](const QString& t) { submits << t; });
    login.resize(300, login.height());
    login.show();
    QCOMPARE(login.height(), 80);  // the box, the error line included
    QCOMPARE(login.findChild<QLabel*>("OutlinedFieldIcon")->pixmap().isNull(), false);
    QCOMPARE(login.field()->maxLength(), 120);
    QCOMPARE(px(login.field()->font()), 16.0);
    // Unfocused and empty the label stands inside and no hint shows; it
    // floats (with the hint) once the field has focus or text.
    QVERIFY(!login.isFloating());
    QCOMPARE(login.labelColor(), QColor(0, 0, 0, 153));
    QVERIFY(login.field()->placeholderText().isEmpty());
    QTest::keyClicks(login.field(), "demo");
    QVERIFY(login.isFloating());
    QCOMPARE(login.labelColor(), styles::kGreen);
    QCOMPARE(login.field()->placeholderText(), QString("SIP account name / Email"));
    // One report per key with the full text so far, not just the added letter.
    QCOMPARE(changes, (QStringList{"d", "de", "dem", "demo"}));
    QTest::keyClick(login.field(), Qt::Key_Return);
    QCOMPARE(submits, (QStringList{"demo"}));
    // A reset does not count as an edit.
    login.setTextSilently({});
    // Still the four reports from typing, so code can clear the field without the change handler
    // taking it for the user's input.
    QCOMPARE(changes.size(), 4);
    QVERIFY(login.errorText().isEmpty());
    login.setErrorText("Username is empty");
    QCOMPARE(login.errorText(), QString("Username is empty"));
    QVERIFY(login.errorWidget()->isVisible());
    // The same 80 as without an error: the line for the message is always reserved, so a form does
    // not jump when one appears.
    QCOMPARE(login.height(), 80);
    QCOMPARE(login.errorWidget()->palette().color(QPalette::WindowText), styles::kDarkRed);
    QCOMPARE(login.labelColor(), styles::kDarkRed);
    login.setErrorText({});
    QVERIFY(!login.errorWidget()->isVisible());
    QVERIFY(!login.validate());  // no validator: nothing to say

    // A validator that asks for 8 characters; the 7 typed further down are just one short.
    PasswordField password("Password", "Password", 120, [](const QString& t) -> std::optional<QString> {
        return t.size() < 8 ? std::optional<QString>("Password too short") : std::nullopt;
    });
    password.show();
    QVERIFY(password.isTextHidden());
    QCOMPARE(password.field()->echoMode(), QLineEdit::Password);
    QCOMPARE(password.eyeIconName(), QString("visibility"));  // an open eye while hidden
    // The eye flips between hidden and plain text on each press. Starting hidden, the first press
    // reveals and the second hides again, and the icon changes along with it.
    password.eyeButton()->click();
    QCOMPARE(password.field()->echoMode(), QLineEdit::Normal);
    QCOMPARE(password.eyeIconName(), QString("visibility_off"));
    password.eyeButton()->click();
    QVERIFY(password.isTextHidden());
    QTest::keyClicks(password.field(), "1234567");
    // value_or() turns a missing message into an empty string, so a validator that found nothing
    // fails the comparison instead of reading an empty optional.
    QCOMPARE(password.validate().value_or(QString()), QString("Password too short"));
}

// Shows one bar after another from the same page, each replacing the one before. A pointer to an
// earlier bar must not be used once the next is up; what is needed from it is checked first or
// held in a QPointer.
void UiKitTest::snackBars() {
    _window->show();
    QWidget* page = new QWidget(_window.get());
    SnackBar* alert = SnackBarAlert::show(page, "Failed");
    QVERIFY(alert);
    QCOMPARE(alert->spec().background.rgba(), 0xFF78261Eu);
    QCOMPARE(alert->spec().action->label, QString("Dismiss"));
    QCOMPARE(alert->shownText(), QString("Failed"));
    // The bar is shown for a child page but lies along the bottom of the whole window, over its
    // full width.
    QCOMPARE(alert->geometry().bottom(), _window->rect().bottom());
    QCOMPARE(alert->width(), _window->width());

    QPointer<SnackBar> shownAlert = alert;
    SnackBar* info = SnackBarInfo::show(page, "Copied");
    QCOMPARE(info->spec().background.rgba(), 0xFFC1E4C2u);
    QCOMPARE(info->spec().textColor.rgba(), 0xFF1D221Du);
    QVERIFY(!info->spec().action.has_value());
    // Two outcomes are fine: the old bar is already deleted, or it still exists but is hidden. The
    // QPointer makes asking safe in both cases.
    QVERIFY(!shownAlert || !shownAlert->isVisible());  // replaced at once
    QCOMPARE(SnackBarHost::of(page)->current(), info);

    SnackBar* linked =
        SnackBarAlert::show(page, "Contact ", std::nullopt, "https://support.example/", "support.");
    // The link's text is appended to the message, "Contact " plus "support.", and shownText()
    // gives what the reader sees, without the markup behind it.
    QCOMPARE(linked->shownText(), QString("Contact support."));
    auto* text = linked->findChild<QLabel*>("SnackBarText");
    QVERIFY(text->text().contains("text-decoration:underline"));
    linked->activateLink();
    QCOMPARE(_opened, QList<QUrl>{QUrl("https://support.example/")});

    SnackBar* unlinked = SnackBarAlert::show(page, "Contact <b>", std::nullopt, "", "support.");
    // With an empty address there is nothing to link to, so the link's text is left out as well.
    // The message is then shown as plain text, and "<b>" appears as typed instead of being read as
    // markup.
    QCOMPARE(unlinked->shownText(), QString("Contact <b>"));
    QCOMPARE(unlinked->findChild<QLabel*>("SnackBarText")->textFormat(), Qt::PlainText);

    int disabled = 0;
    SnackBar* dnd = SnackBarAlert::show(page, "Do not disturb is on",
                                        SnackBarAction{"Disable", [&] { ++disabled; }}, {}, {}, true);
    QVERIFY(dnd->findChild<QWidget*>("SnackBarClose"));
    // Pressing the action does two things: it runs the callback and takes the bar away, so the
    // host has no current bar afterwards.
    dnd->findChild<QPushButton*>("SnackBarAction")->click();
    QCOMPARE(disabled, 1);
    QVERIFY(!SnackBarHost::of(page)->current());
    delete page;
}

// Covers the cases that decide who gets the Esc key: whether the overlay may be dismissed, whether
// it holds a control that can take the keyboard, and whether another overlay lies below.
void UiKitTest::overlaysCloseOnEscape_data() {
    QTest::addColumn<bool>("sheet");
    QTest::addColumn<bool>("dismissible");
    QTest::addColumn<QString>("inside");  // what the content holds
    QTest::addColumn<bool>("stacked");    // over another dismissible overlay
    QTest::newRow("sheet with a field") << true << true << "field" << false;
    QTest::newRow("sheet with a button") << true << true << "button" << false;
    QTest::newRow("dialog with a button") << false << true << "button" << false;
    QTest::newRow("dialog of text only") << false << true << "text" << false;
    QTest::newRow("sheet over a sheet") << true << true << "field" << true;
    QTest::newRow("dialog over a sheet") << false << true << "button" << true;
    QTest::newRow("dialog that must be answered") << false << false << "button" << false;
    QTest::newRow("sheet that must be answered over a sheet") << true << false << "field" << true;
}

// Esc closes the top overlay wherever the keyboard is inside it, one at a
// time, and hands the keyboard back; one that must be answered stays.
void UiKitTest::overlaysCloseOnEscape() {
    QFETCH(bool, sheet);
    const auto placement = sheet ? ModalOverlay::Placement::sheet : ModalOverlay::Placement::dialog;
    QFETCH(bool, dismissible);
    QFETCH(QString, inside);
    QFETCH(bool, stacked);
    auto* behind = new QLineEdit(_window.get());
    behind->show();
    behind->setFocus();
    QCOMPARE(_window->focusWidget(), behind);
    // Builds the content without a parent; the focus checks below rely on open() putting it inside
    // the overlay. For "text" there is a label alone, so no control can take the keyboard.
    auto content = [](const QString& kind) {
        auto* w = new QWidget();
        auto* column = new QVBoxLayout(w);
        column->addWidget(new QLabel("Title"));
        if (kind == "field") column->addWidget(new QLineEdit());
        if (kind == "button") column->addWidget(new QPushButton("OK"));
        return w;
    };
    // QPointer, because a closed overlay may be deleted at any moment from then on, and the
    // cleanup below has to know which ones still exist.
    QPointer<ModalOverlay> below;
    if (stacked)
        below = ModalOverlay::open(_window.get(), content("field"), ModalOverlay::Placement::sheet, true);
    QPointer<ModalOverlay> top = ModalOverlay::open(_window.get(), content(inside), placement, dismissible);
    // Connected before the key is sent. The spy keeps its own record, so the count can be read
    // even if the overlay is gone by then.
    QSignalSpy closed(top.data(), &ModalOverlay::closed);
    // The keyboard is in the top overlay: on its first control, or on it.
    QWidget* focused = _window->focusWidget();
    QVERIFY(focused == top || top->isAncestorOf(focused));
    // With a field or a button inside, the overlay must pass the keyboard on to it. Only the text
    // row leaves it on the overlay itself.
    if (inside != "text") QVERIFY(focused != top);

    QTest::keyClick(focused, Qt::Key_Escape);
    QCOMPARE(closed.size(), dismissible ? 1 : 0);
    // The one below plus the top if it had to stay: a dismissed sheet over a sheet leaves 1 + 0,
    // one that must be answered leaves 1 + 1.
    QCOMPARE(ModalOverlay::openOverlays(_window.get()).size(), (stacked ? 1 : 0) + (dismissible ? 0 : 1));
    if (dismissible) {
        // Back to the overlay below, else where it was before.
        QWidget* now = _window->focusWidget();
        if (stacked)
            QVERIFY(below && below->isAncestorOf(now));
        else
            QCOMPARE(now, behind);
    }
    // Another Esc closes the one below (after the top when that stayed).
    if (stacked && dismissible) {
        QTest::keyClick(_window->focusWidget(), Qt::Key_Escape);
        QVERIFY(ModalOverlay::openOverlays(_window.get()).isEmpty());
        QCOMPARE(_window->focusWidget(), behind);
    }
    // Code may close an overlay that Esc may not, so this clears up the rows that stayed open. The
    // shared window must be free of overlays for the next row.
    if (top) top->close();
    if (below) below->close();
    delete behind;
    // Runs the event loop once, so deletions that were put off happen now and not during the next
    // test.
    QTest::qWait(0);
}

void UiKitTest::overlaysKeepTheFocus_data() {
    QTest::addColumn<QString>("move");
    QTest::addColumn<bool>("stacked");  // over another sheet, whose controls are as out of reach
    QTest::newRow("Tab") << "tab" << false;
    QTest::newRow("Shift+Tab") << "backtab" << false;
    QTest::newRow("Tab over a sheet") << "tab" << true;
    QTest::newRow("Shift+Tab over a sheet") << "backtab" << true;
    QTest::newRow("a control under asks for it") << "under" << false;
    QTest::newRow("the focused control hides") << "hide" << false;
    QTest::newRow("the focused control goes") << "delete" << true;
}

// The keyboard stays in the top overlay until it closes: Tab goes round its
// controls, and nothing under it (a control there pressed by Space) is
// reached however the focus tries to leave.
void UiKitTest::overlaysKeepTheFocus() {
    QFETCH(QString, move);
    QFETCH(bool, stacked);
    QApplication::setActiveWindow(_window.get());
    auto* behind = new QPushButton("Hang up", _window.get());
    int hungUp = 0;
    connect(behind, &QPushButton::clicked, this, [&hungUp] { ++hungUp; });
    behind->show();
    behind->setFocus();
    auto content = [] {
        auto* w = new QWidget();
        auto* column = new QVBoxLayout(w);
        column->addWidget(new QLabel("Title"));
        column->addWidget(new QLineEdit());
        column->addWidget(new QPushButton("One"));
        column->addWidget(new QPushButton("Two"));
        return w;
    };
    QPointer<ModalOverlay> below;
    if (stacked) below = ModalOverlay::open(_window.get(), content(), ModalOverlay::Placement::sheet, true);
    QPointer<ModalOverlay> top =
        ModalOverlay::open(_window.get(), content(), ModalOverlay::Placement::sheet, true);
    // Asks the window for its focus widget each time, because the moves below replace, hide or
    // delete it.
    const auto inTop = [&] {
        QWidget* focused = _window->focusWidget();
        return focused && top && top->isAncestorOf(focused);
    };
    QVERIFY(inTop());

    if (move == "tab" || move == "backtab") {
        QSet<QWidget*> visited;
        // Nine steps are three full rounds of three controls, so a focus that slips out only on
        // wrapping round is caught as well.
        for (int i = 0; i < 9; ++i) {
            QTest::keyClick(_window->focusWidget(), Qt::Key_Tab,
                            move == "backtab" ? Qt::ShiftModifier : Qt::NoModifier);
            QVERIFY2(inTop(), qPrintable(QString("Tab %1 left the overlay").arg(i + 1)));
            visited << _window->focusWidget();
        }
        // Staying inside is not enough, as a focus stuck on one control would do that too. Each of
        // the three must have had its turn.
        QCOMPARE(visited.size(), 3);  // its field and its two buttons, round and round
    } else if (move == "under") {
        behind->setFocus();
        QVERIFY(inTop());
    } else if (move == "hide") {
        QWidget* focused = _window->focusWidget();
        focused->hide();
        QVERIFY(inTop());
        // A hidden control must also give the focus up, since keys sent to it would otherwise go
        // nowhere the user can see.
        QVERIFY(_window->focusWidget() != focused);
    } else {
        delete _window->focusWidget();
        // Retried, because the focus may be moved on only after the deletion, when the event loop
        // runs.
        QTRY_VERIFY(inTop());
    }
    // The final proof for each row: Space presses whatever button has the focus, so if the
    // keyboard had slipped through to the control below, the counter would show it.
    QTest::keyClick(_window->focusWidget(), Qt::Key_Space);
    QCOMPARE(hungUp, 0);

    top->close();
    if (below) below->close();
    delete behind;
    QTest::qWait(0);
}

// A page's dock gives a snack bar room of its own, so it covers none of the
// page's controls; a bar shown from a sheet over the page lies over the
// sheet; with the dock's page hidden the bar lies at the bottom.
void UiKitTest::snackBarDock() {
    auto* page = new QWidget(_window.get());
    page->setGeometry(_window->rect());
    auto* column = new QVBoxLayout(page);
    // Without margins the dock ends exactly at the window's lower edge, which the position checks
    // below rely on.
    column->setContentsMargins(0, 0, 0, 0);
    column->addStretch(1);
    auto* call = new QPushButton("Call", page);
    column->addWidget(call);
    auto* dock = new QWidget(page);
    // The dock takes no room while there is no bar. Its height is what the snack bar host raises
    // and sets back.
    dock->setFixedHeight(0);
    column->addWidget(dock);
    page->show();
    SnackBarHost::setDock(dock);
    // Brings widgets with different parents into the window's coordinates, so their rectangles can
    // be compared.
    const auto inWindow = [this](QWidget* w) {
        return QRect(w->mapTo(_window.get(), QPoint(0, 0)), w->size());
    };
    // childAt() returns the innermost visible widget at a point, often a label inside the bar, so
    // a hit on a descendant counts as well. A widget covered by another fails here even though
    // isVisible() is still true.
    const auto onTop = [this, inWindow](QWidget* w) {
        QWidget* hit = _window->childAt(inWindow(w).center());
        return hit && (hit == w || w->isAncestorOf(hit));
    };

    QPointer<SnackBar> bar = SnackBarAlert::show(page, "You are in Do Not Disturb mode");
    QVERIFY(bar);
    // Once the page is laid out again, the dock holds the bar inside it.
    QTRY_VERIFY(dock->height() > 0 && inWindow(dock).bottom() == _window->height() - 1);
    QTRY_COMPARE(inWindow(bar), inWindow(dock));
    // The page's button has moved up by the height of the dock, so bar and button share no pixel.
    QVERIFY(!inWindow(call).intersects(inWindow(bar)));
    QVERIFY(onTop(call) && onTop(bar));

    auto* sheetText = new QLabel("Sheet");
    QPointer<ModalOverlay> sheet =
        ModalOverlay::open(_window.get(), sheetText, ModalOverlay::Placement::sheet, true);
    // Shown from inside the sheet, yet expected at the same place as before. What differs is the
    // stacking: the bar has to be raised above the sheet.
    bar = SnackBarInfo::show(sheetText, "Transfer to 102");
    QTRY_COMPARE(inWindow(bar), inWindow(dock));
    QVERIFY(onTop(bar));
    sheet->close();

    dock->hide();
    // Checked at once, without waiting: hiding the dock must not take the bar with it.
    QVERIFY(bar->isVisible() && onTop(bar));
    QCOMPARE(inWindow(bar).bottom(), _window->height() - 1);
    dock->show();
    SnackBarHost::of(_window.get())->hideCurrent();
    // Once the bar is gone the room goes back to the page; a dock that kept its height would leave
    // an empty strip.
    QCOMPARE(dock->height(), 0);
    delete page;
    QTest::qWait(0);
}

// Shortens the waiting times so that real timers can be tested. A QPointer that has turned null is
// the sign that the bar was not just hidden but deleted.
void UiKitTest::snackBarDurations() {
    _window->show();
    SnackBarHost::setTimeScale(0.005);  // 20 s -> 100 ms, 4 s -> 20 ms
    QPointer<SnackBar> alert = SnackBarAlert::show(_window.get(), "Failed");
    // Half of the alert's scaled 100 ms, and longer than the 20 ms of an info bar, so the two
    // durations cannot be mixed up unnoticed.
    QTest::qWait(50);
    QVERIFY(alert && alert->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(!alert, 3000);
    QPointer<SnackBar> info = SnackBarInfo::show(_window.get(), "Copied");
    QTRY_VERIFY_WITH_TIMEOUT(!info, 3000);
    QPointer<SnackBar> stays =
        SnackBarAlert::show(_window.get(), "Signed out", std::nullopt, {}, {}, false, true);
    // Twice the scaled time of an ordinary alert. The last argument of show() asked for a bar
    // without a time limit, so it must still be there.
    QTest::qWait(200);
    QVERIFY(stays && stays->isVisible());
    SnackBarHost::of(_window.get())->hideCurrent();
    // The scale is shared by all snack bars of the process; left at 0.005, bars in later tests
    // would vanish within milliseconds.
    SnackBarHost::setTimeScale(1);
}

// Web links need a host and mail links are accepted too; the other schemes are refused. The row
// with "http:foo" shows that the right scheme alone does not do.
void UiKitTest::uriHelper_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("opens");
    // clang-format off
    QTest::newRow("https") << "https://example.com/privacy" << true;
    QTest::newRow("http") << "http://127.0.0.1:18080/pages/support" << true;
    QTest::newRow("mailto") << "mailto:privacy@vexmoor.com" << true;
    QTest::newRow("file") << "file:///etc/passwd" << false;
    QTest::newRow("javascript") << "javascript:alert(1)" << false;
    QTest::newRow("tel") << "tel:+123456" << false;
    QTest::newRow("custom handler") << "vxspy://spy?number=1&spyId=2" << false;
    QTest::newRow("http without host") << "http:foo" << false;
    // clang-format on
}

// A refused link and a failed opening end in the same alert. A link that opens is therefore
// launched twice, the second time with the opener answering false.
void UiKitTest::uriHelper() {
    QFETCH(QString, url);
    QFETCH(bool, opens);
    _window->show();
    UriHelper::launch(_window.get(), url);
    // For a refused link the opener must not be called at all; an alert shown after the attempt
    // would not be enough.
    QCOMPARE(_opened.size(), opens ? 1 : 0);
    SnackBar* bar = SnackBarHost::of(_window.get())->current();
    if (opens) {
        QVERIFY(!bar);
        _openResult = false;  // a failed opening becomes the alert too
        UriHelper::launch(_window.get(), url);
        bar = SnackBarHost::of(_window.get())->current();
    }
    QVERIFY(bar);
    QCOMPARE(bar->shownText(), "Could not launch " + url);
    // The bar would otherwise still be up in the next row, where a link that opens expects none.
    SnackBarHost::of(_window.get())->hideCurrent();
}

void UiKitTest::popupPlacement_data() {
    QTest::addColumn<QRect>("window");
    QTest::addColumn<QRect>("opener");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPoint>("expected");
    // Opened under the opener's left edge, as a tool button opens its menu.
    // clang-format off
    QTest::newRow("fits") << QRect(0, 0, 320, 568) << QRect(10, 4, 48, 48) << QSize(180, 150) << QPoint(10, 52);
    // Under the button, 272 + 180 = 452 would pass the window's edge at 320. The right edges are
    // lined up instead: 272 + 48 - 180 = 140.
    QTest::newRow("right edge, 320") << QRect(0, 0, 320, 568) << QRect(272, 4, 48, 48) << QSize(180, 150) << QPoint(140, 52);
    QTest::newRow("right edge, 400") << QRect(0, 0, 400, 710) << QRect(352, 4, 48, 48) << QSize(180, 150) << QPoint(220, 52);
    QTest::newRow("right edge, 600") << QRect(0, 0, 600, 800) << QRect(552, 4, 48, 48) << QSize(180, 150) << QPoint(420, 52);
    // The window does not start at 0, so the result has to be in the same coordinates as the
    // window: 372 + 48 - 180 = 240, not 140.
    QTest::newRow("window elsewhere") << QRect(100, 50, 320, 568) << QRect(372, 54, 48, 48) << QSize(180, 150) << QPoint(240, 102);
    // Neither edge of the opener works: from its left edge the popup ends at 100 + 250 = 350, and
    // from its right edge it starts at 148 - 250 = -102. It is pushed against the window's right
    // edge: 320 - 250 = 70.
    QTest::newRow("wider than the opener's room") << QRect(0, 0, 320, 568) << QRect(100, 4, 48, 48) << QSize(250, 150) << QPoint(70, 52);
    // Nothing fits, so the left edge wins and the beginning of the entries stays readable.
    QTest::newRow("wider than the window") << QRect(0, 0, 320, 568) << QRect(272, 4, 48, 48) << QSize(400, 150) << QPoint(0, 52);
    // Below the opener it would end at 548 + 150 = 698, past 568, so it goes above: 500 - 150 =
    // 350.
    QTest::newRow("bottom edge") << QRect(0, 0, 320, 568) << QRect(10, 500, 48, 48) << QSize(180, 150) << QPoint(10, 350);
    // Going above would start at 500 - 700 = -200, so the top is held at the window's edge.
    QTest::newRow("taller than the window") << QRect(0, 0, 320, 568) << QRect(10, 500, 48, 48) << QSize(180, 700) << QPoint(10, 0);
    // clang-format on
}

void UiKitTest::popupPlacement() {
    QFETCH(QRect, window);
    QFETCH(QRect, opener);
    QFETCH(QSize, size);
    QFETCH(QPoint, expected);
    // QRect::bottomLeft() is the last row inside the rectangle, so one is added to start just
    // below it: 4 + 48 - 1 + 1 = 52.
    const QPoint at = opener.bottomLeft() + QPoint(0, 1);
    QCOMPARE(softdesk::popupPlacement(at, size, opener, window), expected);
}

void UiKitTest::menuKeptInWindow_data() {
    QTest::addColumn<int>("width");
    QTest::newRow("320") << 320;
    QTest::newRow("400") << 400;
    QTest::newRow("600") << 600;
}

// A tool button at the window's right edge opens its menu inside the window
// (Qt itself keeps it inside the screen only), the menu's right edge on the
// button's.
void UiKitTest::menuKeptInWindow() {
    QFETCH(int, width);
    QWidget window;
    auto* row = new QHBoxLayout(&window);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(1);
    auto* button = new QToolButton(&window);
    button->setFixedSize(48, 48);
    button->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(button);
    menu->addAction("Edit contact");
    menu->addAction("A rather longer entry of the menu");
    // Makes the menu wide enough to cross the edge if left alone: in the 320 window the button
    // starts at 272, and 272 + 200 = 472.
    menu->setMinimumWidth(200);
    keepMenuInWindow(menu);
    keepMenuInWindow(menu);  // once is enough; twice changes nothing
    button->setMenu(menu);
    row->addWidget(button, 0, Qt::AlignTop);
    window.resize(width, 400);
    window.show();
    // Before the window is exposed its place on the screen may still change, and the global
    // rectangles below would be wrong.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QRect frame(window.mapToGlobal(QPoint(0, 0)), window.size());
    const QRect anchor(button->mapToGlobal(QPoint(0, 0)), button->size());
    const QRect shown = test::shownMenuRect(button);
    QVERIFY(!shown.isEmpty());
    QVERIFY2(frame.contains(shown), qPrintable(QString("menu from %1 to %2, window to %3")
                                                   .arg(shown.left())
                                                   .arg(shown.right())
                                                   .arg(frame.right())));
    QCOMPARE(shown.right(), anchor.right());
    // The helper was called twice but may leave just one filter on the menu; two would both try to
    // place it.
    QCOMPARE(menu->findChildren<QObject*>("MenuPlacementFilter").size(), 1);
}

// The smallest and largest windows sit at the bounds: at 600 the small font is held at 12, where
// 0.03 of the width would be 18, and at 320 the medium font is held at 12.
void UiKitTest::standardPagesLayout_data() {
    QTest::addColumn<QSize>("window");
    QTest::addColumn<double>("medium");
    QTest::addColumn<double>("small");
    // clang-format off
    QTest::newRow("320x568") << QSize(320, 568) << 12.0 << 9.6;
    QTest::newRow("600x800") << QSize(600, 800) << 14.0 << 12.0;
    // clang-format on
}

// First puts each page into a window-sized host and checks where its children land, then builds
// some of them again to read fonts, links and colours.
void UiKitTest::standardPagesLayout() {
    QFETCH(QSize, window);
    QFETCH(double, medium);
    QFETCH(double, small);
    resizeWindow(window.width(), window.height());
    const QString errorKey =
        "An error occurred while retrieving data. Please reload your data using the button below.";
    int reloads = 0;
    // Created without parents. Adding a page to its host's layout makes the host its parent, so
    // deleting the host further down deletes the page too.
    QList<QWidget*> pages{new ErrorPage(errorKey, [&] { ++reloads; }),
                          new EmptyPage("No clients"),
                          new NoDataView("No data"),
                          new LoadingView(),
                          new ComingSoon(),
                          new SimplePage(new QLabel("About"), "About"),
                          new PrivacyPolicy(),
                          new TopNotification("Unable to establish connection with PBX servers", "signal_off",
                                              QColor::fromRgba(0xFFCC561E))};
    for (QWidget* page : pages) {
        auto* host = new QWidget(_window.get());
        auto* layout = new QVBoxLayout(host);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(page);
        host->setGeometry(_window->rect());
        _window->show();
        host->show();
        QCoreApplication::processEvents();
        // Nothing sticks out of the window.
        for (QWidget* child : page->findChildren<QWidget*>()) {
            // Hidden children have no settled place, and a scroll area's viewport is Qt's own
            // inner widget, so both are left out.
            if (!child->isVisibleTo(page) || child->objectName() == "qt_scrollarea_viewport") continue;
            const QRect r(child->mapTo(host, QPoint(0, 0)), child->size());
            // The whole rectangle must be inside, mapped into the host's coordinates. The message
            // names page, class and object, because the check runs over many children.
            QVERIFY2(host->rect().contains(r),
                     qPrintable(page->objectName() + "/" + child->metaObject()->className() + " " +
                                child->objectName()));
        }
        delete host;
    }
    // Texts scale with the window.
    ErrorPage error(errorKey, [&] { ++reloads; });
    QCOMPARE(px(error.text()->font()), medium);
    // The button's text stays at 18 in both windows, unlike the message above it.
    QCOMPARE(px(error.reloadButton()->font()), 18.0);
    QCOMPARE(error.reloadButton()->text(), QString("Reload"));
    error.reloadButton()->click();
    QCOMPARE(reloads, 1);
    QVERIFY(error.text()->textInteractionFlags().testFlag(Qt::TextSelectableByMouse));
    PrivacyPolicy policy;
    QCOMPARE(px(policy.findChild<TrLabel*>()->font()), small);
    QCOMPARE(policy.policyLink()->url(), Env::privacyPolicy());
    QCOMPARE(policy.mailLink()->url(), QString("mailto:") + kDataProtectionEmail);
    QCOMPARE(policy.policyLink()->palette().color(QPalette::WindowText).rgba(), 0xFF4BAE50u);
    ListSeparator separator;
    // The same step as in the size table: 16 above 375 and 8 up to it, so 600 gives 16 and 320
    // gives 8.
    QCOMPARE(separator.height(), window.width() > 375 ? 16 : 8);
    QCOMPARE(separator.contentsMargins().left(), qRound(styles::getSizeTileTitle()));
    LoadingView loading;
    QCOMPARE(loading.indicator()->color().rgba(), 0xFF4BAE50u);
    QCOMPARE(loading.indicator()->strokeWidth(), 4.0);
}

// An error page reloads by itself only while it is shown, once every host
// that did not answer as it was shown answers again; another host's return
// does nothing, and an error page kept out of view in a stack never reloads.
void UiKitTest::errorPageReloadsWhenShownAndItsHostsReturn() {
    // No probe goes out: the hosts return by the answers reported here.
    serviceAvailability().setTiming(std::chrono::hours(1), std::chrono::seconds(1));
    // Runs on every way out, also when a failed check returns early, so the long interval does not
    // stay behind in the shared service.
    const auto restore = qScopeGuard([] {
        serviceAvailability().setTiming(ServiceAvailability::kProbeInterval,
                                        ServiceAvailability::kProbeTimeout);
    });
    // Same address, different ports: a host is told apart by its port as well, while the path
    // plays no part.
    const QUrl api("http://127.0.0.1:1/api/v3"), crm("http://127.0.0.1:2/minicrm/contacts");
    const QUrl calls("http://127.0.0.1:3/api/calls/list");
    const QString key = QString::fromLatin1(ErrorPage::kLoadErrorText);
    int shownReloads = 0;
    int keptReloads = 0;
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* stack = new QStackedWidget();
    auto* kept = new ErrorPage(key, [&] { ++keptReloads; });
    auto* conversation = new QLabel("conversation");
    stack->addWidget(kept);
    stack->addWidget(conversation);
    stack->setCurrentWidget(conversation);
    column->addWidget(stack);
    // Reported before the page is shown, because the page notes which hosts are down at that
    // moment.
    serviceAvailability().reportUnavailable(api);
    serviceAvailability().reportUnavailable(crm);
    auto* shown = new ErrorPage(key, [&] { ++shownReloads; });
    column->addWidget(shown);
    window.show();
    QCoreApplication::processEvents();
    QCOMPARE(shown->waitingFor().size(), 2);
    // Another host goes and comes back: not what the page waits for.
    serviceAvailability().reportUnavailable(calls);
    serviceAvailability().reportAnswered(calls);
    serviceAvailability().reportAnswered(crm);
    // Gives a wrong reload time to happen; checking straight away could miss one that is still
    // queued. One host is back here but the other is still down.
    QTest::qWait(20);
    QCOMPARE(shownReloads, 0);
    serviceAvailability().reportAnswered(api);
    QTRY_COMPARE(shownReloads, 1);
    QVERIFY(serviceAvailability().isAvailable());
    // The page kept out of view reloads at no return.
    stack->setCurrentWidget(kept);
    // The kept page is in view for a moment while all hosts answer, so it has nothing to wait for.
    // The outage that follows starts after it was covered again.
    QCoreApplication::processEvents();
    stack->setCurrentWidget(conversation);
    serviceAvailability().reportUnavailable(api);
    serviceAvailability().reportAnswered(api);
    QTest::qWait(20);
    QCOMPARE(keptReloads, 0);
    // The visible page does not reload a second time either: this outage began after it was shown,
    // and its own wait ended with the first reload.
    QCOMPARE(shownReloads, 1);
}

// Combines being covered with having hosts of its own. In the last row the page was given none, so
// it waits for whatever was down when it was shown.
void UiKitTest::coveredErrorPageReloadsOnItsOwnHosts_data() {
    QTest::addColumn<bool>("covered");
    QTest::addColumn<bool>("ownHosts");
    // clang-format off
    QTest::newRow("shown, its own hosts")       << false << true;
    QTest::newRow("covered, its own hosts")     << true  << true;
    QTest::newRow("covered, every host")        << true  << false;
    // clang-format on
}

// An error page whose own hosts are given waits for those alone, not for
// another host that was down when it was shown; one covered by another
// page while they return reloads once it is shown again, not before.
void UiKitTest::coveredErrorPageReloadsOnItsOwnHosts() {
    QFETCH(bool, covered);
    QFETCH(bool, ownHosts);
    serviceAvailability().setTiming(std::chrono::hours(1), std::chrono::seconds(1));
    const auto restore = qScopeGuard([] {
        serviceAvailability().setTiming(ServiceAvailability::kProbeInterval,
                                        ServiceAvailability::kProbeTimeout);
    });
    const QUrl crm("http://127.0.0.1:2/minicrm/contacts"), chat("http://127.0.0.1:4/tarn");
    int reloads = 0;
    // A navigator's stack: the book with its error page, a page pushed over it.
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* stack = new QStackedWidget();
    auto* book = new QWidget();
    auto* error = new ErrorPage(QString::fromLatin1(ErrorPage::kLoadErrorText), [&] { ++reloads; });
    (new QVBoxLayout(book))->addWidget(error);
    auto* call = new QLabel("call");
    stack->addWidget(book);
    stack->addWidget(call);
    column->addWidget(stack);
    if (ownHosts) error->setHosts({crm.toString()});
    // Given a full address, the page keeps only scheme, host and port: the path /minicrm/contacts
    // is cut off.
    QCOMPARE(error->hosts(), ownHosts ? QStringList{"http://127.0.0.1:2"} : QStringList());
    serviceAvailability().reportUnavailable(chat);
    serviceAvailability().reportUnavailable(crm);
    window.show();
    QTRY_VERIFY(error->isVisible());
    // Two hosts are down. With hosts of its own the page waits for one of them, otherwise for
    // both.
    QCOMPARE(error->waitingFor().size(), ownHosts ? 1 : 2);
    if (covered) {
        stack->setCurrentWidget(call);
        // Covering the page must not end its wait: the hosts return while it is hidden, and the
        // reload is due later.
        QTRY_VERIFY(!error->isVisible());
    }
    serviceAvailability().reportAnswered(crm);
    // In the rows with own hosts the second host is left down here, and the reload must come all
    // the same.
    if (!ownHosts) serviceAvailability().reportAnswered(chat);
    QTest::qWait(20);
    QCOMPARE(reloads, covered ? 0 : 1);
    if (covered) {
        stack->setCurrentWidget(book);
        QTRY_COMPARE(reloads, 1);
    }
    QTest::qWait(20);
    // Once more after a pause: being shown again and the return of the hosts must together lead to
    // one reload, not two.
    QCOMPARE(reloads, 1);
}

// Two cards in the first column and one in the second make three. The colours are read from each
// card's style sheet, and the title "Unknown" still gets a colour.
void UiKitTest::twoColumnsColours() {
    TwoColumns columns({{"Visits", "3"}, {"Unknown", "x"}}, {{"Source", "google"}});
    QStringList sheets;
    for (QWidget* card : columns.findChildren<QWidget*>("TwoColumnsCard"))
        sheets << card->styleSheet();
    QCOMPARE(sheets.size(), 3);
    QVERIFY(sheets[0].contains(styles::css(QColor::fromRgba(0xFFCBEFFF))));
    QVERIFY(sheets[1].contains(styles::css(QColor::fromRgba(0xFFBCED95))));
    QVERIFY(sheets[2].contains(styles::css(QColor::fromRgba(0xFFFFCBF0))));
}

// The widgets are built while the language is English and have to change their texts by themselves
// when it is switched; building them anew would hide a missing update.
void UiKitTest::translationsFollowLanguage() {
    ErrorPage error(
        "An error occurred while retrieving data. Please reload your data using the button below.", {});
    Search search({});
    TrLabel soon("coming_soon");
    QCOMPARE(soon.text(), QString("Coming soon"));
    for (const QString& lang : AppTranslations::supportedLanguages())
        QVERIFY(appTranslations().setLanguage(lang));
    QVERIFY(appTranslations().setLanguage("ru"));
    // Widgets learn of a new language through events, so these have to be delivered before the
    // texts are read.
    QCoreApplication::processEvents();
    QCOMPARE(error.reloadButton()->text(), QString("Обновить"));
    QCOMPARE(search.field()->placeholderText(), QString("Поиск"));
    QCOMPARE(soon.text(), QString("Скоро будет"));
    // A class's own tr() finds the key table too.
    QCOMPARE(QObject::tr("Log in"), QString("Войти"));
    // An unknown code still counts as success and selects English, which also leaves the process
    // in the language other tests expect.
    QVERIFY(appTranslations().setLanguage("xx"));  // unknown: English
    QCOMPARE(appTranslations().language(), QString("en"));
    QCoreApplication::processEvents();
    QCOMPARE(error.reloadButton()->text(), QString("Reload"));
}

}  // namespace softdesk

SOFTDESK_TEST_MAIN(softdesk::UiKitTest)
#include "ui_kit_test.moc"
