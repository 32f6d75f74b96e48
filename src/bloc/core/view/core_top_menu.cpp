/*
 * Draws the round presence button and runs the drop-down it opens. State changes of the core, call
 * and authentication controllers all lead to getMenu(), which refreshes the button and rebuilds an
 * open drop-down only if its snapshot of presence, name and debug mode differs. The popup is a
 * child of the window, not of the button, and owns its rows; it keeps one highlight for pointer
 * and keys alike. A chosen row first closes the popup and then passes its entry to onChanged(),
 * which posts an event or opens a page.
 */
#include "bloc/core/view/core_top_menu.h"

#include "app/translations/app_translations.h"
#include "base/app_debug.h"
#include "base/app_logs.h"
#include "bloc/about/about_view.h"
#include "bloc/authentication/authentication_bloc.h"
#include "bloc/core/core_bloc.h"
#include "bloc/debug/debug_view.h"
#include "bloc/settings/view/settings_view.h"
#include "bloc/voip/voip_bloc.h"
#include "env/env.h"
#include "ui/elements/elided_label.h"
#include "ui/elements/list_separator.h"
#include "ui/elements/tr_label.h"
#include "ui/helpers/uri_helper.h"
#include "ui/indicators/circular_indicator.h"
#include "ui/navigation/navigator.h"
#include "ui/notifications/snack_bar.h"
#include "ui/painting/icons.h"
#include "ui/painting/styles.h"
#include "ui/widgets/modal_overlay.h"
#include "ui/widgets/standard_pages.h"

#include <QApplication>
#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace softdesk {

namespace {

// Must stay defined above the CoreTopMenu entries: statics of one file are initialised in order,
// and presenceItem() copies this colour while they are built.
const QColor kDotGrey = QColor::fromRgba(0xFF979797);
// Only marked for translation here; trKey() translates it at each use, which lets changeEvent()
// renew the tooltip in a new language.
const char* const kTopMenuSigningOutText = QT_TRANSLATE_NOOP("softdesk", "Signing out…");

// The key has to come from corePresenceKey(), because _buildItem() finds the current presence by
// comparing the two. The label stays untranslated in the item.
CoreTopMenuSwitchItem presenceItem(const char* label, AppStatus status) {
    CoreTopMenuSwitchItem item;
    item.label = QString::fromUtf8(label);
    item.key = corePresenceKey(status);
    item.glyph = true;
    item.color = kDotGrey;
    item.status = status;
    return item;
}

CoreTopMenuBasicItem basicItem(const char* label, const char* key, const char* picture) {
    CoreTopMenuBasicItem item;
    item.label = QString::fromUtf8(label);
    item.key = QString::fromUtf8(key);
    item.picture = QString::fromUtf8(picture);
    return item;
}

// The filled circle of a presence entry.
class Dot : public QWidget {
public:
    explicit Dot(QWidget* parent) : QWidget(parent) { setFixedSize(15, 15); }
    QColor color;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
};

// The user picture in a 40 x 40 circle, with the profile row's ring.
class Avatar : public QWidget {
public:
    explicit Avatar(QWidget* parent) : QWidget(parent) {
        setFixedSize(CoreTopMenu::kSize, CoreTopMenu::kSize);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(DummyIcon(this), 0, Qt::AlignCenter);
    }
    // Empty means no ring. The pen is 2 wide on an ellipse inset by 1, so the ring covers pixels 0
    // to 2 from the edge and meets the grey disc, which is inset by 2.
    std::optional<QColor> ring;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xF2, 0xF2, 0xF2));
        p.drawEllipse(QRectF(rect()).adjusted(2, 2, -2, -2));
        if (!ring) return;
        p.setPen(QPen(*ring, 2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
};

}  // namespace

QColor corePresenceColor(AppStatus status) {
    switch (status) {
    case AppStatus::online: return styles::kGreen;
    case AppStatus::dnd1h:
    case AppStatus::dnd1d: return styles::kOrange;
    case AppStatus::dnd: return styles::kRed;
    }
    // Reached only by a value outside the enumerators. The switch has no default, so a compiler
    // can warn when a new status is left out.
    return styles::kGreen;
}

QString corePresenceKey(AppStatus status) {
    switch (status) {
    case AppStatus::online: return QStringLiteral("online");
    case AppStatus::dnd1h: return QStringLiteral("dnd1h");
    case AppStatus::dnd1d: return QStringLiteral("dnd1d");
    case AppStatus::dnd: return QStringLiteral("dnd");
    }
    return QStringLiteral("online");
}

// The two flags are independent: registered while the transport is still connecting gives both a
// ring and a spinner, and one good sign out of the two is enough for the ring.
CoreTopMenuIndicators coreTopMenuIndicatorsOf(const VoIPState& state) {
    return {state.kamailioRegistrationStatus == KamailioRegistrationStatus::registered ||
                state.kamailioTransportStatus == KamailioTransportStatus::connected,
            state.kamailioRegistrationStatus == KamailioRegistrationStatus::failed ||
                state.kamailioTransportStatus == KamailioTransportStatus::connecting};
}

// ---- the entries

const CoreTopMenuSwitchItem CoreTopMenu::online =
    presenceItem(QT_TRANSLATE_NOOP("softdesk", "Online"), AppStatus::online);
const CoreTopMenuSwitchItem CoreTopMenu::dnd1h =
    presenceItem(QT_TRANSLATE_NOOP("softdesk", "Do not disturb 1h"), AppStatus::dnd1h);
const CoreTopMenuSwitchItem CoreTopMenu::dnd1d =
    presenceItem(QT_TRANSLATE_NOOP("softdesk", "Do not disturb all day"), AppStatus::dnd1d);
const CoreTopMenuSwitchItem CoreTopMenu::dnd =
    presenceItem(QT_TRANSLATE_NOOP("softdesk", "Do not disturb"), AppStatus::dnd);
const CoreTopMenuBasicItem CoreTopMenu::setting =
    basicItem(QT_TRANSLATE_NOOP("softdesk", "Settings"), "Settings", "settings_core");
const CoreTopMenuBasicItem CoreTopMenu::support =
    basicItem(QT_TRANSLATE_NOOP("softdesk", "Support"), "Support", "support_core");
const CoreTopMenuBasicItem CoreTopMenu::about =
    basicItem(QT_TRANSLATE_NOOP("softdesk", "About"), "About", "about_us_core");
const CoreTopMenuBasicItem CoreTopMenu::logout =
    basicItem(QT_TRANSLATE_NOOP("softdesk", "Logout"), "Logout", "exit_core");
// Not part of _basicItems(): fillMenu() appends it only in debug mode.
const CoreTopMenuBasicItem CoreTopMenu::debug =
    basicItem(QT_TRANSLATE_NOOP("softdesk", "Debug"), "Debug", "settings_core");

// The order here is the order on screen. The list holds pointers to the static entries, not
// copies, because onChanged() recognises the plain ones by address.
const QList<const CoreTopMenuSwitchItem*>& CoreTopMenu::_getSwitchItems() {
    static const QList<const CoreTopMenuSwitchItem*> items{&online, &dnd1h, &dnd1d, &dnd};
    return items;
}

const QList<const CoreTopMenuBasicItem*>& CoreTopMenu::_basicItems() {
    static const QList<const CoreTopMenuBasicItem*> items{&setting, &support, &about, &logout};
    return items;
}

// ---- a row

CoreTopMenuRow::CoreTopMenuRow(Kind kind, const CoreTopMenuBasicItem* item, QWidget* parent)
    : QWidget(parent), _kind(kind), _item(item) {
    // An entry row is named after its key, for example "CoreTopMenuRow_dnd1h".
    setObjectName(item ? "CoreTopMenuRow_" + item->key
                       : QString(kind == Kind::profile ? "CoreTopMenuProfileRow" : "CoreTopMenuDivider"));
    // The profile row and the dividers are disabled, so they take no clicks. For this reason
    // _buildProfileItem() also sets the Disabled text colours.
    setEnabled(kind == Kind::entry);
    if (kind == Kind::entry) setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
}

// Rows with a picture, and dividers, have no glyph; both casts then give null and the colour is
// merely stored. Without a colour a dot turns grey and an avatar loses its ring.
void CoreTopMenuRow::setDotColor(std::optional<QColor> color) {
    _dot = color;
    if (auto* dot = dynamic_cast<Dot*>(_glyph)) {
        dot->color = color.value_or(kDotGrey);
        dot->update();
    } else if (auto* avatar = dynamic_cast<Avatar*>(_glyph)) {
        avatar->ring = color;
        avatar->update();
    }
}

void CoreTopMenuRow::setHighlighted(bool highlighted) {
    if (_highlighted == highlighted) return;
    _highlighted = highlighted;
    update();
}

void CoreTopMenuRow::mousePressEvent(QMouseEvent* event) {
    // Taken here, so the release comes back to this row.
    if (_kind == Kind::entry) event->accept();
}

void CoreTopMenuRow::mouseReleaseEvent(QMouseEvent* event) {
    // A press that is dragged off the row and released outside chooses nothing. The row must
    // outlive this signal, since the base class is called after it; the popup's close() therefore
    // uses deleteLater().
    if (_kind == Kind::entry && rect().contains(event->position().toPoint())) emit chosen();
    QWidget::mouseReleaseEvent(event);
}

void CoreTopMenuRow::paintEvent(QPaintEvent*) {
    if (_kind == Kind::entry && _highlighted) {
        QPainter p(this);
        p.fillRect(rect(), QColor(0, 0, 0, 0x0A));
    }
}

// The row only reports the pointer. The popup decides on the highlight, so that pointer and keys
// cannot light two rows at once.
void CoreTopMenuRow::enterEvent(QEnterEvent* event) {
    _hover = true;
    emit hovered(true);
    QWidget::enterEvent(event);
}

void CoreTopMenuRow::leaveEvent(QEvent* event) {
    _hover = false;
    emit hovered(false);
    QWidget::leaveEvent(event);
}

// ---- the drop-down

CoreTopMenuPopup::CoreTopMenuPopup(QWidget* window, QWidget* anchor)
    : QWidget(window), _window(window), _anchor(anchor) {
    setObjectName(QStringLiteral("CoreTopMenuPopup"));
    setFocusPolicy(Qt::StrongFocus);
    _panel = new QWidget(this);
    _panel->setObjectName(QStringLiteral("CoreTopMenuPanel"));
    _panel->setAttribute(Qt::WA_StyledBackground);
    _panel->setStyleSheet(QStringLiteral("#CoreTopMenuPanel { background: white; border-radius: 8px; }"));
    _panel->setFixedWidth(CoreTopMenu::kMenuWidth);
    auto* shadow = new QGraphicsDropShadowEffect(_panel);
    shadow->setBlurRadius(16);  // elevation 8
    shadow->setOffset(0, 4);
    shadow->setColor(QColor(0, 0, 0, 0x50));
    _panel->setGraphicsEffect(shadow);
    auto* column = new QVBoxLayout(_panel);
    column->setContentsMargins(0, 8, 0, 8);
    column->setSpacing(0);
    // The popup is a plain child covering the window, so it has to hear of the window's resizes to
    // follow them.
    _window->installEventFilter(this);
    if (_anchor) _anchor->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { onFocusChanged(now); });
    // It goes with the session: when the pages' overlays are closed (a
    // sign-out), and when its button can no longer be used.
    if (Navigator* navigator = Navigator::of(anchor ? anchor : window))
        connect(navigator, &Navigator::overlaysClosed, this, &CoreTopMenuPopup::close);
    place();
    show();
    raise();
    setFocus();
}

CoreTopMenuRow* CoreTopMenuPopup::row(const QString& key) const {
    for (CoreTopMenuRow* r : _rows)
        if (r->key() == key) return r;
    return nullptr;
}

void CoreTopMenuPopup::addRow(CoreTopMenuRow* row) {
    row->setParent(_panel);
    _rows << row;
    // The pointer moves the one highlight as the keys do.
    if (row->kind() == CoreTopMenuRow::Kind::entry) {
        // Leaving clears the highlight only if it is still on this row. If the keys have moved it
        // elsewhere meanwhile, the pointer's departure does not wipe it.
        connect(row, &CoreTopMenuRow::hovered, this, [this, row](bool inside) {
            if (inside)
                setCurrentRow(row->key());
            else if (currentRow() == row)
                setCurrentRow({});
        });
    }
    _panel->layout()->addWidget(row);
    row->show();  // the panel is already on screen
    // Activated at once so that place() measures the panel with the new row in it.
    _panel->layout()->activate();
    place();
}

// Rows are deleted immediately, not later, so the panel's layout is empty before new ones are
// added. It must therefore not run from within a signal of one of these rows.
void CoreTopMenuPopup::clearRows() {
    for (CoreTopMenuRow* row : std::as_const(_rows))
        delete row;
    _rows.clear();
    _current = -1;
}

CoreTopMenuRow* CoreTopMenuPopup::currentRow() const {
    return _current >= 0 && _current < _rows.size() ? _rows[_current] : nullptr;
}

// An empty or unknown key leaves nothing highlighted. The profile row and the dividers are passed
// over even if a key should match.
void CoreTopMenuPopup::setCurrentRow(const QString& key) {
    if (CoreTopMenuRow* old = currentRow()) old->setHighlighted(false);
    _current = -1;
    if (key.isEmpty()) return;
    for (qsizetype i = 0; i < _rows.size(); ++i) {
        if (_rows[i]->kind() == CoreTopMenuRow::Kind::entry && _rows[i]->key() == key) {
            _current = i;
            _rows[i]->setHighlighted(true);
            return;
        }
    }
}

// Steps to the next entry, wrapping at both ends and skipping other rows. Without Debug there are
// 11 rows: profile, divider, four presences at 2 to 5, divider, and Settings to Logout at 7 to 10.
// Down from 5 passes the divider at 6 and lands on 7.
void CoreTopMenuPopup::moveCurrent(int step) {
    const qsizetype n = _rows.size();
    if (n == 0) return;
    qsizetype i = _current;
    // From nothing chosen, Down starts at the first entry and Up at the last.
    if (i < 0) i = step > 0 ? -1 : n;
    // At most one full round, so a list without entries ends the search instead of looping for
    // ever.
    for (qsizetype tries = 0; tries < n; ++tries) {
        // The remainder of a negative number is negative in C++, hence the added n: Up from row 0
        // of 11 gives -1, then 10, which is the last row.
        i = ((i + step) % n + n) % n;
        if (_rows[i]->kind() == CoreTopMenuRow::Kind::entry) {
            // The row is chosen again by its key, so keys must be unique among the entries; with a
            // duplicate the first one would win.
            setCurrentRow(_rows[i]->key());
            return;
        }
    }
}

void CoreTopMenuPopup::close() {
    if (_closing) return;
    // Set before anything else, because hide() moves the focus and can hide or disable other parts
    // of the chain; the focus and anchor handlers test this flag and stay out.
    _closing = true;
    _window->removeEventFilter(this);
    if (_anchor) _anchor->removeEventFilter(this);
    hide();
    // Sent while the popup still exists, so the button forgets its pointer now and a click before
    // the deferred deletion opens a new menu.
    emit closed();
    deleteLater();
}

void CoreTopMenuPopup::place() {
    setGeometry(_window->rect());
    _panel->adjustSize();
    QPoint at(16, 50);
    // Four pixels below the button's left edge, in window coordinates; the fixed point above
    // serves when there is no button.
    if (_anchor) at = _anchor->mapTo(_window, QPoint(0, _anchor->height() + 4));
    // Kept inside the window when it is narrow.
    at.setX(std::max(4, std::min(at.x(), _window->width() - _panel->width() - 4)));
    _panel->move(at);
}

bool CoreTopMenuPopup::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _window && event->type() == QEvent::Resize) place();
    // A disabled or hidden button (its page disabled at a sign-out, or
    // replaced) leaves nothing the menu may act for.
    if (watched == _anchor && !_closing &&
        ((event->type() == QEvent::EnabledChange && !_anchor->isEnabled()) || event->type() == QEvent::Hide))
        close();
    return QWidget::eventFilter(watched, event);
}

// Presses on the panel's margins, dividers and profile row are passed up to here as well, hence
// the test. As the popup covers the window, the press that closes it does not also work the
// control beneath.
void CoreTopMenuPopup::mousePressEvent(QMouseEvent* event) {
    if (!_panel->geometry().contains(event->position().toPoint())) close();
}

bool CoreTopMenuPopup::focusNextPrevChild(bool next) {
    // Qt calls this itself when a focused widget is hidden. During close() the default must run,
    // or the focus would not move on to another widget.
    if (_closing) return QWidget::focusNextPrevChild(next);
    // Tab and Shift+Tab act as Down and Up; returning true reports the key as handled, so the
    // focus stays on the popup.
    moveCurrent(next ? 1 : -1);
    return true;
}

void CoreTopMenuPopup::onFocusChanged(QWidget* now) {
    // Nothing in the drop-down takes the focus but the drop-down itself: a
    // control under it that took the focus would leave the menu open and
    // deaf, so it comes back. A dialog opened over the menu keeps it (and
    // hands it back when it closes).
    if (_closing || !now || now == this || isAncestorOf(now) || now->window() != _window) return;
    // An overlay lives in the same window, so the window test above does not tell it apart; the
    // parents of the focused widget are searched for one.
    for (QWidget* w = now; w && w != _window; w = w->parentWidget())
        if (qobject_cast<ModalOverlay*>(w)) return;
    setFocus(Qt::OtherFocusReason);
}

void CoreTopMenuPopup::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Escape: close(); return;
    case Qt::Key_Down: moveCurrent(1); return;
    case Qt::Key_Up: moveCurrent(-1); return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // Emits the row's own signal, so keys and mouse share the handler connected in fillMenu().
        // With nothing highlighted the key is swallowed.
        if (CoreTopMenuRow* row = currentRow()) emit row->chosen();
        return;
    default: break;
    }
    QWidget::keyPressEvent(event);
}

// ---- the button

CoreTopMenu::CoreTopMenu(CorePageContext context, QWidget* parent)
    : QAbstractButton(parent), _context(context) {
    setObjectName(QStringLiteral("CoreTopMenu"));
    setFixedSize(kSize, kSize);
    setProperty("focusShape", QStringLiteral("round"));
    setCursor(Qt::PointingHandCursor);
    _spinner = new CircularIndicator(styles::kOrange, 2, this);
    _spinner->setGeometry(rect().adjusted(1, 1, -1, -1));
    // Spinner and picture lie over the button, so both let the mouse through to it.
    _spinner->setAttribute(Qt::WA_TransparentForMouseEvents);
    _picture = DummyIcon(this);
    _picture->setAttribute(Qt::WA_TransparentForMouseEvents);
    const QSize picture = _picture->sizeHint();
    // Centred by hand, as the button has no layout: a 24 pixel picture in the 40 pixel button
    // starts at 8.
    _picture->setGeometry(
        QRect(QPoint((kSize - picture.width()) / 2, (kSize - picture.height()) / 2), picture));
    connect(this, &QAbstractButton::clicked, this, [this] { openMenu(); });
    if (_context.core) connect(_context.core, &BlocBase::stateChanged, this, [this] { getMenu(); });
    if (_context.voip) connect(_context.voip, &BlocBase::stateChanged, this, [this] { getMenu(); });
    if (_context.authentication)
        connect(_context.authentication, &AuthenticationBloc::signingOutChanged, this, [this] { getMenu(); });
    // The signals report later changes only, so the first state is read here.
    getMenu();
}

// The base class would drop these connections only after the members are gone, so they are cut
// first. The popup belongs to the window and would outlive the button, so it is closed here, while
// its closed() handler can still clear _popup.
CoreTopMenu::~CoreTopMenu() {
    if (_context.core) _context.core->disconnect(this);
    if (_context.voip) _context.voip->disconnect(this);
    if (_context.authentication) _context.authentication->disconnect(this);
    if (_popup) _popup->close();
}

void CoreTopMenu::getMenu() {
    // Without a core controller the presence counts as online; without a call controller there is
    // neither ring nor spinner.
    _status = _context.core ? _context.core->state().appStatus : AppStatus::online;
    _indicators = _context.voip ? coreTopMenuIndicatorsOf(_context.voip->state()) : CoreTopMenuIndicators{};
    // A sign-out under way: the button spins and takes no input until the
    // shell goes.
    const bool signingOut = isSigningOut();
    _spinner->setVisible(_indicators.spinner || signingOut);
    // Disabling reaches an open popup's event filter at once and closes it, so _popup may have
    // become null before the check at the end.
    setEnabled(!signingOut);
    setCursor(signingOut ? Qt::BusyCursor : Qt::PointingHandCursor);
    setToolTip(signingOut ? trKey(kTopMenuSigningOutText) : QString());
    // Keeps the picture above the spinner.
    _picture->raise();
    update();
    // An open drop-down follows the presence and the name, and only them:
    // a row under the pointer stays while other states come and go.
    if (_popup && rowsNow() != _popupRows) fillMenu();
}

// The snapshot that decides whether an open drop-down is rebuilt. Whatever else fillMenu() comes
// to show must be added here, or an open menu will not follow it.
CoreTopMenu::Rows CoreTopMenu::rowsNow() const {
    return {_status, _context.core ? _context.core->state().username : trKey("Unknown"),
            appDebug().debugMode()};
}

// The call state decides whether there is a ring, the presence decides its colour.
std::optional<QColor> CoreTopMenu::ringColor() const {
    if (!_indicators.ring) return std::nullopt;
    return corePresenceColor(_status);
}

bool CoreTopMenu::isSpinnerShown() const { return _indicators.spinner || isSigningOut(); }

bool CoreTopMenu::isSigningOut() const {
    return _context.authentication && _context.authentication->isSigningOut();
}

// The tooltip was stored as translated text, so a language change during a sign-out has to set it
// again.
void CoreTopMenu::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange && isSigningOut()) setToolTip(trKey(kTopMenuSigningOutText));
    QAbstractButton::changeEvent(event);
}

void CoreTopMenu::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xF2, 0xF2, 0xF2));
    // Inset by 3 while the 2 wide ring covers 0 to 2, which leaves a gap of one pixel between disc
    // and ring.
    p.drawEllipse(QRectF(rect()).adjusted(3, 3, -3, -3));
    if (const auto ring = ringColor()) {
        p.setPen(QPen(*ring, 2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
}

CoreTopMenuPopup* CoreTopMenu::openMenu() {
    log.d("CoreTopMenu:openMenu");
    // A second call while the menu is open returns the same popup and leaves its rows alone.
    if (_popup) return _popup;
    _popup = new CoreTopMenuPopup(window(), this);
    connect(_popup, &CoreTopMenuPopup::closed, this, [this] { _popup = nullptr; });
    fillMenu();
    return _popup;
}

void CoreTopMenu::fillMenu() {
    // Rebuilt whole: the rows are few and read the state once.
    const CoreTopMenuRow* before = _popup->currentRow();
    // The key is copied now because clearRows() deletes the row it comes from.
    const QString current = before ? before->key() : QString();
    _popup->clearRows();
    // Stored before building, so that the next getMenu() compares against what is really on
    // screen.
    _popupRows = rowsNow();
    const QString username = _popupRows->username;
    QList<CoreTopMenuRow*> rows;
    rows << _buildProfileItem(_status, username);
    rows << new CoreTopMenuRow(CoreTopMenuRow::Kind::divider, nullptr);
    for (const CoreTopMenuSwitchItem* item : _getSwitchItems())
        rows << _buildItem(*item, _status);
    rows << new CoreTopMenuRow(CoreTopMenuRow::Kind::divider, nullptr);
    for (const CoreTopMenuBasicItem* item : _basicItems())
        rows << _buildItem(*item, _status);
    if (_popupRows->debug) rows << _buildItem(debug, _status);
    for (CoreTopMenuRow* row : rows) {
        if (row->kind() == CoreTopMenuRow::Kind::divider) {
            auto* layout = new QVBoxLayout(row);
            // With the line of 1 a divider takes 4 + 1 + 4 = 9 pixels.
            layout->setContentsMargins(0, 4, 0, 4);
            auto* line = new QWidget(row);
            line->setFixedHeight(1);
            line->setAutoFillBackground(true);
            QPalette pal = line->palette();
            pal.setColor(QPalette::Window, QColor(0xE0, 0xE0, 0xE0));
            line->setPalette(pal);
            layout->addWidget(line);
        }
        _popup->addRow(row);
        if (row->kind() != CoreTopMenuRow::Kind::entry) continue;
        const CoreTopMenuBasicItem* item = row->item();
        QPointer<CoreTopMenuPopup> popup = _popup;
        connect(row, &CoreTopMenuRow::chosen, this, [this, item, popup] {
            QWidget* context = window();
            // Closing comes before acting: closed() clears _popup, so a state change caused by
            // onChanged() cannot rebuild the menu and delete this row while it is still emitting.
            if (popup) popup->close();
            // Nothing is chosen for a session that is ending.
            if (!isEnabled()) return;
            onChanged(context, _context, *item);
        });
    }
    // Restores the highlight by key, as the row objects are new. If that entry is gone, such as
    // Debug after debug mode ends, nothing is highlighted.
    _popup->setCurrentRow(current);
}

CoreTopMenuRow* CoreTopMenu::_buildItem(const CoreTopMenuBasicItem& item, AppStatus current) {
    // Has no parent until addRow() puts it into the panel. The item is kept by address and must
    // outlive the row, which the static entries do.
    auto* row = new CoreTopMenuRow(CoreTopMenuRow::Kind::entry, &item);
    row->setFixedHeight(44);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(16, 0, 16, 0);
    layout->setSpacing(0);
    if (item.picture) layout->addWidget(AppIcons::getPopupMenuIcon(*item.picture));
    if (item.glyph) {
        row->_glyph = new Dot(row);
        layout->addWidget(row->_glyph);
        const bool isCurrent = item.key.toLower() == corePresenceKey(current).toLower();
        // With dnd1h current, its dot is orange and the other three keep their grey.
        row->setDotColor(isCurrent ? corePresenceColor(current) : item.color);
    }
    layout->addSpacing(10);
    auto* label = new TrLabel(item.label, row);
    label->setFont(styles::font("Open Sans", styles::getFontSizeMedium(), 400, 0.44));
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, Qt::black);
    label->setPalette(pal);
    row->_label = label;
    layout->addWidget(label, 1);
    return row;
}

CoreTopMenuRow* CoreTopMenu::_buildProfileItem(AppStatus current, const QString& username) {
    auto* row = new CoreTopMenuRow(CoreTopMenuRow::Kind::profile, nullptr);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(16, 8, 16, 8);
    layout->setSpacing(10);
    row->_glyph = new Avatar(row);
    layout->addWidget(row->_glyph);
    row->setDotColor(corePresenceColor(current));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* name = new ElidedLabel(username, row);
    name->setObjectName(QStringLiteral("CoreTopMenuUsername"));
    // Plain text, so a name containing markup characters is shown as it is written.
    name->setTextFormat(Qt::PlainText);
    name->setMaximumWidth(165);
    name->setFont(styles::font("Open Sans", styles::getFontSizeMedium(), 600));
    QPalette namePalette = name->palette();
    namePalette.setColor(QPalette::WindowText, Qt::black);
    namePalette.setColor(QPalette::Disabled, QPalette::WindowText, Qt::black);
    name->setPalette(namePalette);
    auto* presence = new TrLabel(appStatusText(current), row);
    presence->setObjectName(QStringLiteral("CoreTopMenuPresence"));
    presence->setFont(styles::font("Open Sans", styles::getFontSizeSmall()));
    QPalette presencePalette = presence->palette();
    presencePalette.setColor(QPalette::WindowText, corePresenceColor(current));
    presencePalette.setColor(QPalette::Disabled, QPalette::WindowText, corePresenceColor(current));
    presence->setPalette(presencePalette);
    texts->addWidget(name);
    texts->addWidget(presence);
    layout->addLayout(texts, 1);
    row->_label = name;
    row->_presence = presence;
    return row;
}

// ---- choosing

void CoreTopMenu::onChanged(QWidget* context, CorePageContext page, const CoreTopMenuBasicItem& item) {
    log.d("CoreTopMenu:onChanged " + item.key);
    if (const auto* presence = dynamic_cast<const CoreTopMenuSwitchItem*>(&item)) {
        // Only posts the request. The button and its menu change when the core's state does,
        // through getMenu().
        if (page.core) page.core->add(UserSetAppStatusCoreEvent{presence->status});
    } else if (&item == &setting) {
        SettingsView::route(context, page);
    } else if (&item == &support) {
        const QString url = Env::support();
        try {
            UriHelper::launch(context, url);
        } catch (...) {
            log.e("CoreTopMenu:onChanged support", ErrorInfo::fromCurrentException());
            // A failed launch is logged and also shown with the address, so the user can open it
            // by hand.
            if (context) SnackBarAlert::show(context, trKey("Could not launch ") + url);
        }
    } else if (&item == &about) {
        // Without a navigator no page is created, so none is left without an owner.
        if (Navigator* navigator = Navigator::of(context))
            navigator->push(AboutView::routeName(), new AboutView(context, page));
    } else if (&item == &debug) {
        if (Navigator* navigator = Navigator::of(context))
            navigator->push(
                DebugView::routeName(),
                new DebugView(
                    {page.appInfo, page.audioDevices, page.settings, page.tools, page.user, nullptr, {}}));
    } else if (&item == &logout) {
        if (page.authentication) page.authentication->add(AuthenticationLogoutRequested{});
    }
}

}  // namespace softdesk
