/*
 * Builds the main page as a vertical column and passes the same CorePageContext to the views in
 * it, which take what they need from it; the page itself routes no state between them. It also
 * holds a DialerBloc, created on first request and closed when the page goes. A widget inside the
 * page can find it by walking up with CorePage::of and then asking for dialerBloc().
 */
#include "bloc/core/view/core_page.h"

#include "base/app_logs.h"
#include "base/task_helper.h"
#include "bloc/core/view/core_call_bars_view.h"
#include "bloc/core/view/core_close_app_dialog_view.h"
#include "bloc/core/view/core_header_view.h"
#include "bloc/core/view/core_navigation_bar.h"
#include "bloc/core/view/core_navigation_fragment.h"
#include "bloc/core/view/core_notifications_view.h"
#include "bloc/core/view/core_ringing_over_pages_bar.h"
#include "bloc/core/view/lost_connection_modal.h"
#include "bloc/core/view/need_to_update_notification_modal.h"
#include "bloc/dialer/dialer_bloc.h"
#include "bloc/power_dialer/power_dialer_view.h"
#include "ui/navigation/navigator.h"
#include "ui/notifications/snack_bar.h"

#include <QEvent>
#include <QPalette>
#include <QVBoxLayout>

namespace softdesk {

CorePage::CorePage(CorePageContext context, QWidget* parent) : QWidget(parent), _context(context) {
    log.d("CorePage:constructor");
    setObjectName(QStringLiteral("CorePage"));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    _closeWatcher = new CoreCloseAppDialogView(_context, this);
    _header = new CoreHeaderView(_context, this);
    _powerDialerSlot = new QWidget(this);
    _powerDialerSlot->setObjectName(QStringLiteral("PowerDialerSlot"));
    // Without a power dialer the slot remains as an empty row of no height; with one, this fixed
    // height is lifted again below.
    _powerDialerSlot->setFixedHeight(0);
    if (_context.powerDialer) {
        // The bar sizes the slot: 60 px while it shows something, else none.
        _powerDialerSlot->setMinimumHeight(0);
        _powerDialerSlot->setMaximumHeight(QWIDGETSIZE_MAX);
        _powerDialerSlot->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        auto* slotLayout = new QVBoxLayout(_powerDialerSlot);
        slotLayout->setContentsMargins(0, 0, 0, 0);
        slotLayout->addWidget(new PowerDialerView(_context, false, _powerDialerSlot));
    }
    _notifications = new CoreNotificationsView(_context, this);
    _callBars = new CoreWaitingCallListCallBarView(_context, this);
    _updateWatcher = new NeedToUpdateNotificationModal(_context, this);
    _lostConnection = new LostConnectionModal(_context, this);
    _fragment = new CoreNavigationFragment(_context, this);
    // A snack bar (the do-not-disturb notice stays 20 s) never lies over the
    // dial pad's keys or a list's last rows: the page gives it room.
    _snackBarDock = new QWidget(this);
    _snackBarDock->setObjectName(QStringLiteral("SnackBarDock"));
    _snackBarDock->setFixedHeight(0);
    _navigationBar = new CoreNavigationBar(_context, this);
    layout->addWidget(_closeWatcher);
    layout->addWidget(_header);
    layout->addWidget(_powerDialerSlot);
    layout->addWidget(_notifications);
    layout->addWidget(_callBars);
    layout->addWidget(_updateWatcher);
    layout->addWidget(_lostConnection);
    // The fragment alone has a stretch factor, so it takes the spare height and gives it up when
    // the dock or a banner grows.
    layout->addWidget(_fragment, 1);
    layout->addWidget(_snackBarDock);
    layout->addWidget(_navigationBar);
    // Not added to the column; event() attaches it to the navigator once the page is placed in
    // one.
    _ringingOverPages = new CoreRingingOverPagesBar(_context, this);
}

void CorePage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Skipped when the page is itself the top-level window.
    if (window() != this) SnackBarHost::setDock(_snackBarDock);
}

CorePage::~CorePage() {
    log.d("CorePage:destructor");
    // Once attached to a navigator the bar need not be a child of this page, so it is deleted
    // explicitly; if it is already gone the pointer is null and delete does nothing.
    delete _ringingOverPages.data();
    // The bloc exists only if dialerBloc() was called, and one already closed is not closed again.
    if (_dialerBloc && !_dialerBloc->isClosed())
        startTask(_dialerBloc->close(), QStringLiteral("CorePage:destructor"));
}

CoreRingingOverPagesBar* CorePage::ringingOverPages() const { return _ringingOverPages.data(); }

// Qt sends ParentChange after the new parent is set, so parentWidget() is already the new one
// here. A parent that is not a Navigator leaves the bar as it was.
bool CorePage::event(QEvent* event) {
    // Pushed, the page stands in a navigator: its ringing bar goes over the
    // pages pushed above it.
    if (event->type() == QEvent::ParentChange && _ringingOverPages)
        if (auto* navigator = qobject_cast<Navigator*>(parentWidget())) _ringingOverPages->attach(navigator);
    return QWidget::event(event);
}

// The search starts with the widget itself, so a CorePage finds itself. Null, or a widget with no
// CorePage above it, gives nullptr.
CorePage* CorePage::of(QWidget* widget) {
    for (QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto* page = qobject_cast<CorePage*>(w)) return page;
    }
    return nullptr;
}

// The page keeps ownership: callers must not delete the result or use it after the page is
// destroyed. Later calls return the same object.
DialerBloc* CorePage::dialerBloc() {
    if (!_dialerBloc) _dialerBloc = std::make_unique<DialerBloc>();
    return _dialerBloc.get();
}

}  // namespace softdesk
