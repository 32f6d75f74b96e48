/*
 * Keeps one page widget alive, the one for the core state's navigationIndex. onState runs once
 * from the constructor and then on stateChanged, and it swaps the page when the index differs or
 * the page is gone. pageFor picks the view and falls back to ComingSoon when a bloc that it checks
 * for is absent.
 */
#include "bloc/core/view/core_navigation_fragment.h"

#include "base/app_logs.h"
#include "bloc/call_history/call_history_view.h"
#include "bloc/clients_on_site/clients_on_site_view.h"
#include "bloc/contact_book/contact_book_view.h"
#include "bloc/core/core_bloc.h"
#include "bloc/dialer/dialer_view.h"
#include "bloc/messenger/messenger_view.h"
#include "ui/notifications/snack_bar.h"
#include "ui/widgets/standard_pages.h"

#include <QVBoxLayout>

namespace softdesk {

CoreNavigationFragment::CoreNavigationFragment(CorePageContext context, QWidget* parent)
    : QWidget(parent), _context(context) {
    setObjectName(QStringLiteral("CoreNavigationFragment"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (_context.core) connect(_context.core, &BlocBase::stateChanged, this, [this] { onState(); });
    onState();
}

CoreNavigationFragment::~CoreNavigationFragment() {
    if (_context.core) _context.core->disconnect(this);
}

void CoreNavigationFragment::onState() {
    // Without a core bloc the index is 2, the dialer.
    const int index = _context.core ? _context.core->state().navigationIndex : 2;
    // _page is a QPointer, so a page deleted elsewhere reads as null and is built again even for
    // the same index.
    if (index == _shownIndex && _page) return;
    log.d("CoreNavigationFragment:onState " + QString::number(index));
    // Deleted at once rather than with deleteLater, so the old page's destructor has finished
    // before pageFor builds the next page.
    if (_page) delete _page.data();
    _shownIndex = index;
    _page = pageFor(index);
    SnackBarHost::markPage(_page);
    layout()->addWidget(_page);
}

// The one place where each navigation page is plugged in.
QWidget* CoreNavigationFragment::pageFor(int navigationIndex) {
    // For example, index 1 without callHistory or user gives ComingSoon, and so does an index
    // outside 0 to 4.
    switch (navigationIndex) {
    case 0:
        if (!_context.messenger || !_context.user) return new ComingSoon(this);
        return new MessengerView(_context, this);
    case 1:
        if (!_context.callHistory || !_context.user) return new ComingSoon(this);
        return new CallHistoryView(_context.callHistory, _context.user, _context.voip, this);
    case 2: return new DialerView(this, false, this);
    case 3:
        if (!_context.clientsOnSite || !_context.user) return new ComingSoon(this);
        return new ClientsOnSiteView(_context.clientsOnSite, _context.user, _context.voip, this);
    case 4: {
        if (!_context.contactBook || !_context.user) return new ComingSoon(this);
        ContactBookViewOptions options;
        options.isMainPage = true;
        return new ContactBookView(std::move(options), _context, this);
    }
    default: return new ComingSoon(this);
    }
}

}  // namespace softdesk
