/*
 * Shows one page at a time for the contact book's state and swaps it when the state changes. A
 * change of state goes through onState, which remembers it and either passes a loaded book to the
 * tabs already there or has rebuild make a new page. A change of the display's sizes goes straight
 * to rebuild, which works from the remembered state and does not ask the controller. Which page is
 * up is told from the type of the one content widget.
 */
#include "bloc/contact_book/components/inner_view.h"

#include "base/app_logs.h"
#include "bloc/contact_book/components/contact_book_tabs_view.h"
#include "bloc/contact_book/contact_book_bloc.h"
#include "ui/indicators/circular_indicator.h"
#include "ui/notifications/snack_bar.h"
#include "ui/painting/styles.h"
#include "ui/widgets/standard_pages.h"

#include <QTimer>
#include <QVBoxLayout>

namespace softdesk {

namespace {}  // namespace

ContactBookInnerView::ContactBookInnerView(ContactBookBloc* bloc, ContactBookViewOptions options,
                                           SearchTextController* search, VoIPBloc* voip, QWidget* parent)
    : QWidget(parent), _bloc(bloc), _options(std::move(options)), _search(search), _voip(voip) {
    setObjectName(QStringLiteral("ContactBookInnerView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    connect(_bloc.data(), &BlocBase::stateChanged, this, [this] { onState(); });
    // The signal only tells of later changes, so the present state is taken here. The layout must
    // exist by now, as rebuild puts the page into it.
    onState();
    // A new window size: the same state again in the new sizes.
    QObject::connect(&DisplayMetrics::instance(), &DisplayMetrics::changed, this, [this] { rebuild(); });
}

ContactBookInnerView::~ContactBookInnerView() {
    // Cut here, while the members still exist: QObject's own destructor would drop the connection
    // only after they are gone.
    if (_bloc) _bloc->disconnect(this);
}

void ContactBookInnerView::onState() {
    if (!_bloc) return;
    const ContactBookState state = _bloc->state();
    if (_shown && *_shown == state) return;
    // Kept before it is overwritten, for the alert below. An error, a loading state and the same
    // error again raise two alerts, as the second error follows a different state.
    const std::optional<ContactBookState> previous = _shown;
    _shown = state;
    // A loaded book after a loaded one goes to the tabs that are there.
    if (const auto* loaded = std::get_if<ContactBookLoadedState>(&state)) {
        if (ContactBookTabsView* tabs = tabsView()) {
            tabs->setState(*loaded);
            return;
        }
    }
    rebuild();
    // One alert for each new error: not again for the same error, nor on a
    // rebuild for a new window size.
    if (const auto* error = std::get_if<ContactBookErrorState>(&state);
        error && (!previous || !(*previous == state))) {
        const QString text = error->message;
        QPointer<ContactBookInnerView> self(this);
        // Put off by a turn of the event loop because onState also runs inside the constructor,
        // before this widget can be on screen. The text is copied since the local state is gone by
        // then.
        QTimer::singleShot(0, this, [self, text] {
            if (self) SnackBarAlert::show(self, text);
        });
    }
}

void ContactBookInnerView::rebuild() {
    if (!_shown) return;
    const ContactBookState& state = *_shown;
    if (std::holds_alternative<ContactBookLoadedState>(state)) {
        // The tabs keep their fields, lists and trays; only the frame's sizes
        // follow the window.
        if (ContactBookTabsView* tabs = tabsView()) {
            // Reached only for a new window size: onState has already returned when a loaded book
            // finds its tabs in place.
            tabs->restyle();
            return;
        }
    }
    // Later: the old page may be the sender of this rebuild (Reload).
    if (_content) {
        // Deletion waits for the event loop, so the old page is hidden and taken out of the layout
        // at once to leave the room to the new one.
        _content->hide();
        layout()->removeWidget(_content);
        _content->deleteLater();
    }
    if (const auto* loaded = std::get_if<ContactBookLoadedState>(&state)) {
        ContactBookTabArgs args;
        args.bloc = _bloc.data();
        args.searchController = _search;
        args.setHostState = _options.setHostState;
        args.hostContext = _options.hostContext;
        args.voip = _voip;
        args.hostBloc = _options.hostBloc;
        args.isAddToExistingContact = _options.isAddToExistingContact;
        args.isTransferCall = _options.isTransferCall;
        args.isNewCall = _options.isNewCall;
        args.isTransferDialog = _options.isTransferDialog;
        args.phone = _options.phone;
        args.dialogId = _options.dialogId;
        // The options are passed on without being moved from: the tabs are made anew when a book
        // loads after an error or a loading page.
        _content = new ContactBookTabsView(_options, std::move(args), *loaded);
    } else if (std::holds_alternative<ContactBookErrorState>(state)) {
        // The page may outlive the controller, so its callback holds a guarded pointer and not
        // this view.
        QPointer<ContactBookBloc> bloc = _bloc;
        auto* error = new ErrorPage(QString::fromLatin1(ErrorPage::kLoadErrorText), [bloc] {
            log.d("ContactBookInnerView:reload");
            if (bloc && !bloc->isClosed()) bloc->add(ContactBookLoadEvent{});
        });
        if (_bloc) error->setHosts(_bloc->addresses());
        _content = error;
    } else {
        _content = new LoadingView();
    }
    // The pages are made without a parent; the layout gives them this widget as theirs, which then
    // owns them.
    layout()->addWidget(_content);
    _content->show();
}

// Like the two below, null before the first page is made and while a page of another type is
// shown.
QWidget* ContactBookInnerView::loadingView() const { return qobject_cast<LoadingView*>(_content.data()); }

ErrorPage* ContactBookInnerView::errorPage() const { return qobject_cast<ErrorPage*>(_content.data()); }

ContactBookTabsView* ContactBookInnerView::tabsView() const {
    return qobject_cast<ContactBookTabsView*>(_content.data());
}

}  // namespace softdesk
