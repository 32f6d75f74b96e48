#include "bloc/contact_book/contact_book_view.h"

#include "base/app_logs.h"
#include "base/task_helper.h"
#include "bloc/call/call_view.h"
#include "bloc/contact_book/components/contact_book_tab_view.h"
#include "bloc/contact_book/components/inner_view.h"
#include "bloc/contact_book/contact_book_bloc.h"
#include "bloc/contact_page/contact_page_client_view.h"
#include "ui/widgets/standard_pages.h"

#include <QPalette>
#include <QVBoxLayout>

namespace softdesk {

namespace {

QCoro::Task<> closeAndRelease(std::unique_ptr<ContactBookBloc> bloc) {
    // The controller lives until its close has run.
    auto closeTask = bloc->close();
    co_await std::move(closeTask);
}

}  // namespace

ContactBookView::ContactBookView(ContactBookViewOptions options, std::optional<CorePageContext> scope,
                                 QWidget* parent)
    : QWidget(parent), _options(std::move(options)) {
    setObjectName(QStringLiteral("ContactBookView"));
    log.d("ContactBookView:constructor");
    // The book lies on white, on the shell's page as in the sheets.
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (!scope) scope = CallView::contextOf(_options.hostContext ? _options.hostContext.data() : parent);
    if (!_options.hostContext) _options.hostContext = this;
    const CorePageContext context = scope.value_or(CorePageContext{});
    ContactBookBloc* shared = _options.bloc;
    if (!shared && (!context.user || !context.contactBook)) {
        // Only a shell without the root's repositories (a test of another
        // part) gets here.
        log.w("ContactBookView:constructor", "no contact book repositories: nothing to show");
        layout->addWidget(new ComingSoon(this));
        return;
    }
    _search = _options.searchController;
    if (!_search) _search = new SearchTextController(this);
    if (!shared) _bloc = std::make_unique<ContactBookBloc>(context.user, context.contactBook);
    ContactBookBloc* shown = bloc();
    // Pages opened from this book's rows find its controller here (the
    // client page removes a client through it).
    setProperty(ContactPageClientView::kContactBookBlocProperty, QVariant::fromValue<QObject*>(shown));
    _inner = new ContactBookInnerView(shown, _options, _search, context.voip, this);
    layout->addWidget(_inner);
    if (_bloc) {
        _bloc->add(ContactBookLoadEvent{});
    } else if (const auto* loaded = std::get_if<ContactBookLoadedState>(&shared->state());
               loaded && !loaded->search.isEmpty() && !shared->isClosed()) {
        // The opener's book as it is, with the empty search of this opening.
        shared->add(ContactBookClientsSearchEvent{QString()});
    }
}

ContactBookBloc* ContactBookView::bloc() const { return _bloc ? _bloc.get() : _options.bloc.data(); }

ContactBookView::~ContactBookView() {
    if (!_inner) return;
    setProperty(ContactPageClientView::kContactBookBlocProperty, QVariant());
    // The body goes first: it listens to the controller until it is gone.
    delete _inner;
    _inner = nullptr;
    if (_bloc) startTask(closeAndRelease(std::move(_bloc)), QStringLiteral("ContactBookView:dispose"));
}

}  // namespace softdesk
