#pragma once

#include "bloc/core/view/core_page_context.h"

#include <QPointer>
#include <QWidget>

#include <memory>

namespace softdesk {

class CoreCloseAppDialogView;
class DialerBloc;
class CoreHeaderView;
class CoreNavigationBar;
class CoreNavigationFragment;
class CoreNotificationsView;
class CoreRingingOverPagesBar;
class CoreWaitingCallListCallBarView;
class LostConnectionModal;
class NeedToUpdateNotificationModal;

// The page of "/core": from top to bottom the close watcher, the header
// with the presence menu and the title, the power-dialer bar, the banners,
// the call bars, the update and lost-connection watchers, the current page
// of the navigation, the place of the snack bars and the bottom navigation
// bar under them.
class CorePage : public QWidget {
    Q_OBJECT
public:
    explicit CorePage(CorePageContext context, QWidget* parent = nullptr);
    ~CorePage() override;

    const CorePageContext& context() const { return _context; }
    // The shell page `widget` stands in (none outside one).
    static CorePage* of(QWidget* widget);
    // The one dial-pad controller of the page, made at first use and closed
    // with the page.
    DialerBloc* dialerBloc();

    CoreCloseAppDialogView* closeWatcher() const { return _closeWatcher; }
    CoreHeaderView* header() const { return _header; }
    // Empty until the power dialer lands.
    QWidget* powerDialerSlot() const { return _powerDialerSlot; }
    CoreNotificationsView* notifications() const { return _notifications; }
    CoreWaitingCallListCallBarView* callBars() const { return _callBars; }
    NeedToUpdateNotificationModal* updateWatcher() const { return _updateWatcher; }
    LostConnectionModal* lostConnectionWatcher() const { return _lostConnection; }
    CoreNavigationFragment* fragment() const { return _fragment; }
    CoreNavigationBar* navigationBar() const { return _navigationBar; }
    // The ringing bar over the pages pushed on this one.
    CoreRingingOverPagesBar* ringingOverPages() const;
    // Where the window's snack bars sit while the page is shown: above the
    // navigation bar, taking their room from the current page.
    QWidget* snackBarDock() const { return _snackBarDock; }

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    CorePageContext _context;
    std::unique_ptr<DialerBloc> _dialerBloc;
    CoreCloseAppDialogView* _closeWatcher;
    CoreHeaderView* _header;
    QWidget* _powerDialerSlot;
    CoreNotificationsView* _notifications;
    CoreWaitingCallListCallBarView* _callBars;
    NeedToUpdateNotificationModal* _updateWatcher;
    LostConnectionModal* _lostConnection;
    CoreNavigationFragment* _fragment;
    QWidget* _snackBarDock;
    CoreNavigationBar* _navigationBar;
    // The navigator's child while the page stands in one; goes with the page.
    QPointer<CoreRingingOverPagesBar> _ringingOverPages;
};

}  // namespace softdesk
