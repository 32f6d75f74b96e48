/*
 * Draws the bottom row of page buttons and keeps it in step with the core state. A click does not
 * change the selection itself: it adds NavigatePageCoreEvent to the bloc, and the highlight moves
 * when stateChanged leads onState to hand the items their icons, count and selected flag. Each
 * item caches its composed image, so a repaint just places that image. Without a core bloc the bar
 * shows a default CoreState.
 */
#include "bloc/core/view/core_navigation_bar.h"

#include "base/app_logs.h"
#include "bloc/core/core_bloc.h"
#include "bloc/core/view/core_navigation_menu.h"
#include "ui/notifications/snack_bar.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QShowEvent>

namespace softdesk {

CoreNavigationBarItem::CoreNavigationBarItem(int navigationIndex, QWidget* parent)
    : QAbstractButton(parent), _index(navigationIndex) {
    setObjectName(QStringLiteral("CoreNavigationBarItem%1").arg(navigationIndex));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QString CoreNavigationBarItem::iconAsset() const { return _selected ? _activeIcon : _icon; }

// The early return spares the SVG rendering when nothing changed. The fields are set before the
// image is made because iconAsset() reads them to choose between the two icons.
void CoreNavigationBarItem::update(const QString& icon, const QString& activeIcon, int count, bool selected) {
    if (icon == _icon && activeIcon == _activeIcon && count == _count && selected == _selected) return;
    _icon = icon;
    _activeIcon = activeIcon;
    _count = count;
    _selected = selected;
    _image = CoreNavigationItem::_getBottomNavigationBarItemIcon(iconAsset(), count);
    updateGeometry();
    // Qualified because this class's own update hides the QWidget one, which schedules the
    // repaint.
    QWidget::update();
}

QSize CoreNavigationBarItem::sizeHint() const {
    return {CoreNavigationMenu::kCanvasWidth + 8, CoreNavigationMenu::kCanvasHeight + 12};
}

// At a width of 100, x is 50 - 4 - 14 = 32, so the 28 px icon spans 36 to 64. The image's own
// width plays no part, so a long badge number does not shift the icon.
void CoreNavigationBarItem::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The icon itself is centred; the badge hangs off its corner.
    const int x = width() / 2 - CoreNavigationMenu::kIconOrigin - CoreNavigationMenu::kIconSize / 2;
    const int y = (height() - CoreNavigationMenu::kCanvasHeight) / 2;
    p.drawImage(x, y, _image);
}

CoreNavigationBar::CoreNavigationBar(CorePageContext context, QWidget* parent)
    : QWidget(parent), _context(context) {
    setObjectName(QStringLiteral("CoreNavigationBar"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // The loop position doubles as the navigation index: onState looks items up with
    // _items.at(navigationIndex), so the creation order must stay 0, 1, 2 and so on.
    for (int i = 0; i < CoreNavigationMenu::kItemCount; ++i) {
        auto* item = new CoreNavigationBarItem(i, this);
        _items << item;
        row->addWidget(item);
        // The selected entry sends the event again too.
        connect(item, &QAbstractButton::clicked, this, [this, i] {
            log.d("CoreNavigationBar:onTap " + QString::number(i));
            if (_context.core) _context.core->add(NavigatePageCoreEvent{i});
        });
    }
    if (_context.core) connect(_context.core, &BlocBase::stateChanged, this, [this] { onState(); });
    onState();
}

CoreNavigationBar::~CoreNavigationBar() {
    // Cuts the connection while the members still exist; QObject's own cleanup would come after
    // _items and _shown are destroyed.
    if (_context.core) _context.core->disconnect(this);
}

void CoreNavigationBar::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::LanguageChange) return;
    // A language switch leaves the state equal, so without the reset onState would return at its
    // comparison.
    _shown.reset();  // the tooltips are translated again
    onState();
}

void CoreNavigationBar::onState() {
    const CoreState state = _context.core ? _context.core->state() : CoreState{};
    if (_shown && *_shown == state) return;
    _shown = state;
    const auto entries = CoreNavigationMenu::getBottomNavigationBarMenu(state.navigationMenuNotifyValues);
    for (const CoreNavigationBarEntry& e : entries) {
        CoreNavigationBarItem* item = _items.at(e.navigationIndex);
        item->update(e.item.icon, e.item.activeIcon, e.count, e.navigationIndex == state.navigationIndex);
        item->setToolTip(e.item.tooltip);
    }
}

void CoreNavigationBar::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Messages sit above the navigation, never over it: its taps stay free.
    if (window() != this) SnackBarHost::keepClear(this);
}

}  // namespace softdesk
