/*
 * Shows the settings menu and opens the page behind each row. One static table gives the rows
 * their order, icon, title and name, and both the menu and rows() are built from it. A click on a
 * row emits chosen, open() asks routeFor() for that page's route, and the built page is pushed on
 * the navigator the menu stands in. The pages share one return handler, made by the menu, which
 * requests the upload and pops the page. The version label below the rows copies its text when
 * clicked, through an event filter.
 */
#include "bloc/settings/view/settings_view.h"

#include "app/translations/app_translations.h"
#include "base/app_logs.h"
#include "base/app_version.h"
#include "bloc/settings/view/application_settings_view.h"
#include "bloc/settings/view/call_history_settings_view.h"
#include "bloc/settings/view/notifications_and_sounds_settings_view.h"
#include "bloc/settings/view/power_dialer_settings_view.h"
#include "bloc/settings/view/scout_settings_view.h"
#include "bloc/settings/view/voip_settings_view.h"
#include "ui/elements/tr_label.h"
#include "ui/navigation/navigator.h"
#include "ui/notifications/snack_bar.h"
#include "ui/painting/icons.h"
#include "ui/painting/styles.h"

#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace softdesk {

namespace {

// One line of the menu's table. The title is a translation key, not finished text. The route name
// serves the log and the placeholder page; a page with its own route brings its own name.
struct MenuRow {
    SettingsRow row;
    const char* icon;
    const char* title;
    const char* routeName;
};

// Built on the first call and kept for the whole run, so references to its entries stay valid. The
// list order is the order on screen.
const QList<MenuRow>& menuRows() {
    static const QList<MenuRow> entries{
        {SettingsRow::application, "settings", QT_TRANSLATE_NOOP("softdesk", "Application settings"),
         "ApplicationSettingsView"},
        {SettingsRow::notificationsAndSounds, "notification",
         QT_TRANSLATE_NOOP("softdesk", "Notifications and sounds"), "NotificationsAndSoundsSettingsView"},
        {SettingsRow::scout, "scout", QT_TRANSLATE_NOOP("softdesk", "Scout settings"), "ScoutSettingsView"},
        {SettingsRow::callHistory, "call_history", QT_TRANSLATE_NOOP("softdesk", "Call history settings"),
         "CallHistorySettingsView"},
        {SettingsRow::voip, "phone", QT_TRANSLATE_NOOP("softdesk", "VoIP settings"), "VoIPSettingsView"},
        {SettingsRow::powerDialer, "powerDialer", QT_TRANSLATE_NOOP("softdesk", "Power Dialer settings"),
         "PowerDialerSettingsView"},
    };
    return entries;
}

// A row that isn't in the table gets the first entry, so the result is a valid reference in every
// case. item() differs here: it answers null.
const MenuRow& menuRowOf(SettingsRow row) {
    for (const MenuRow& entry : menuRows())
        if (entry.row == row) return entry;
    return menuRows().front();
}

// A page not built yet: the frame with the kit's placeholder, left through
// the same return handler as the real pages.
SettingsPageRoute placeholderRoute(const MenuRow& entry, const ReturnButtonHandler& returnButtonHandler) {
    // The title is copied into the lambda because the builder may run after this call has ended.
    // The placeholder widget is made inside the builder, since each page takes its sections for
    // itself.
    const QString title = QString::fromUtf8(entry.title);
    return {QString::fromUtf8(entry.routeName), [returnButtonHandler, title] {
                return new SettingsPage({new ComingSoon}, returnButtonHandler, title);
            }};
}

// The version text; empty before the version service has started.
QString versionText() {
    // A failure to read the version is logged and turned into empty text, so it can't stop the
    // menu from being built.
    try {
        return appVersion().fullName();
    } catch (...) {
        log.e("SettingsView:versionText", ErrorInfo::fromCurrentException());
        return {};
    }
}

}  // namespace

// ---- a row

SettingsMenuItem::SettingsMenuItem(SettingsRow row, const QString& iconName, const QString& titleKey,
                                   QWidget* parent)
    : QWidget(parent), _row(row), _titleKey(titleKey) {
    setObjectName(QStringLiteral("SettingsMenuItem_") + iconName);
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(48);
    auto* layout = new QHBoxLayout(this);
    // The one pixel at the bottom keeps the icon and title off the line that paintEvent() draws
    // there.
    layout->setContentsMargins(0, 0, 0, 1);
    layout->setSpacing(0);
    auto* iconCell = new QWidget(this);
    auto* iconLayout = new QHBoxLayout(iconCell);
    iconLayout->setContentsMargins(0, 0, 0, 0);
    iconLayout->addWidget(AppIcons::settingsIcon(iconName), 0, Qt::AlignCenter);
    auto* title = new TrLabel(titleKey, this);
    title->setObjectName(QStringLiteral("SettingsMenuItemTitle"));
    title->setWordWrap(true);
    followDisplay(title, [title] {
        title->setFont(styles::font("Open Sans", styles::getFontSizeMedium()));
        title->setStyleSheet(QStringLiteral("color: %1;").arg(styles::css(styles::kText)));
    });
    // The stretches 2, 8 and 2 keep the title column in the middle: a row 360 wide gives 60, 240
    // and 60 if the contents allow it. The empty widget at the end balances the icon.
    layout->addWidget(iconCell, 2);
    layout->addWidget(title, 8);
    layout->addWidget(new QWidget(this), 2);
}

// QWidget's own handler would ignore the press and let it go on to the parent. The row takes it,
// but acts only on release.
void SettingsMenuItem::mousePressEvent(QMouseEvent* event) { event->accept(); }

void SettingsMenuItem::mouseReleaseEvent(QMouseEvent* event) {
    // The row under the press also gets the release, so sliding off before letting go cancels the
    // click: in a row 48 high, a release at y = 60 is outside. The slot runs inside this emit and
    // the row is used again afterwards, so a slot must not delete the row directly.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit chosen();
    QWidget::mouseReleaseEvent(event);
}

void SettingsMenuItem::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Fills the last pixel row, y = 47 in a row 48 high.
    p.fillRect(QRect(0, height() - 1, width(), 1), QColor(0xE0, 0xE0, 0xE0));
}

// ---- the menu

const QList<SettingsRow>& SettingsView::rows() {
    static const QList<SettingsRow> order = [] {
        QList<SettingsRow> out;
        for (const MenuRow& entry : menuRows())
            out.push_back(entry.row);
        return out;
    }();
    return order;
}

void SettingsView::route(QWidget* context, CorePageContext shell) {
    log.d("SettingsView:route");
    Navigator* navigator = context ? Navigator::of(context) : nullptr;
    // Checked before the menu is made, so a missing context or navigator leaves no widget behind
    // without an owner.
    if (!navigator) {
        log.w("SettingsView:route no navigator");
        return;
    }
    auto* menu = new SettingsView(shell);
    navigator->push(QString::fromUtf8(kRouteName), menu);
    // Keys go to the page, not to its back arrow.
    menu->setFocus(Qt::OtherFocusReason);
}

SettingsView::SettingsView(CorePageContext shell, QWidget* parent)
    : SimplePage(new QWidget, QT_TRANSLATE_NOOP("softdesk", "Settings"), {}, parent), _shell(shell) {
    // One handler can serve page after page, because each SettingsPage wraps it in its own
    // run-once guard. It's made for this menu, whose navigator it pops; the menu itself passes an
    // empty handler to its base.
    _returnButtonHandler = settingsReturnButtonHandler(_shell, this);
    setFocusPolicy(Qt::ClickFocus);
    auto* column = new QVBoxLayout(body());
    column->setContentsMargins(0, 0, 0, 8);
    column->setSpacing(0);
    for (const MenuRow& entry : menuRows()) {
        auto* item = new SettingsMenuItem(entry.row, QString::fromUtf8(entry.icon),
                                          QString::fromUtf8(entry.title), body());
        connect(item, &SettingsMenuItem::chosen, this, [this, row = entry.row] { open(row); });
        _items.push_back(item);
        // Equal stretch makes the rows share the free height evenly.
        column->addWidget(item, 1);
    }
    _version = new QLabel(versionText(), body());
    _version->setObjectName(QStringLiteral("SettingsVersion"));
    _version->setTextFormat(Qt::PlainText);
    _version->setAlignment(Qt::AlignCenter);
    // A long build name wraps rather than widening the window.
    _version->setWordWrap(true);
    _version->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    _version->setCursor(Qt::PointingHandCursor);
    // QLabel has no signal for a plain click, so eventFilter() watches the label for one.
    _version->installEventFilter(this);
    followDisplay(_version,
                  [this] { _version->setFont(styles::font("Open Sans", styles::getFontSizeSmall())); });
    column->addSpacing(8);
    column->addWidget(_version, 0, Qt::AlignBottom);
}

SettingsMenuItem* SettingsView::item(SettingsRow row) const {
    for (SettingsMenuItem* i : _items)
        if (i->row() == row) return i;
    return nullptr;
}

SettingsPageRoute SettingsView::routeFor(SettingsRow row, CorePageContext shell,
                                         const ReturnButtonHandler& returnButtonHandler) {
    const MenuRow& entry = menuRowOf(row);
    // A new row needs an entry in the table and a case here. With the entry alone it still opens,
    // as a placeholder under its own title.
    switch (row) {
    // Each page plugs in here with its own route; a row without one opens
    // the placeholder.
    case SettingsRow::application: return ApplicationSettingsView::route(shell, returnButtonHandler);
    case SettingsRow::notificationsAndSounds:
        return NotificationsAndSoundsSettingsView::route(shell, returnButtonHandler);
    case SettingsRow::scout: return ScoutSettingsView::route(shell, returnButtonHandler);
    case SettingsRow::callHistory: return CallHistorySettingsView::route(shell, returnButtonHandler);
    case SettingsRow::voip: return VoIPSettingsView::route(shell, returnButtonHandler);
    case SettingsRow::powerDialer: return PowerDialerSettingsView::route(shell, returnButtonHandler);
    default: break;
    }
    return placeholderRoute(entry, returnButtonHandler);
}

void SettingsView::open(SettingsRow row) {
    log.d("SettingsView:open " + QString::fromUtf8(menuRowOf(row).routeName));
    Navigator* navigator = Navigator::of(this);
    if (!navigator) return;
    SettingsPageRoute route = routeFor(row, _shell, _returnButtonHandler);
    // Calling an empty std::function would throw, so a route without a builder opens nothing.
    if (!route.build) return;
    navigator->push(route.name, route.build());
}

void SettingsView::copyVersion() {
    log.d("SettingsView:copyVersion");
    // Read afresh rather than taken from the label, which keeps the text from when the menu was
    // built.
    const QString fullName = versionText();
    if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(fullName);
    QPointer<SettingsView> self(this);
    // The message waits for the next turn of the event loop, after the mouse event is done. With
    // the menu as context, the timer's call is dropped if the menu is deleted first.
    QTimer::singleShot(0, this, [self] {
        if (self) SnackBarInfo::show(self, trKey("Version copied to clipboard"));
    });
}

bool SettingsView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _version && event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton && _version->rect().contains(mouse->position().toPoint()))
            copyVersion();
        // A release on the label ends here whatever the button or position; only a left release
        // inside it copies. Other events go on to the base class.
        return true;
    }
    return SimplePage::eventFilter(watched, event);
}

}  // namespace softdesk
