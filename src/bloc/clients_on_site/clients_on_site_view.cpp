/*
 * Shows the page that matches the controller's state and makes it anew when the state or the
 * display size changes. The constructor connects first and asks for a load last, so the states of
 * that load reach `build`. There the old content leaves the layout and a list, an empty page, an
 * error page or a loading view takes its place. At the end the controller is handed to a closing
 * task that outlives the view.
 */
#include "bloc/clients_on_site/clients_on_site_view.h"

#include "base/app_logs.h"
#include "base/task_helper.h"
#include "bloc/clients_on_site/clients_on_site_bloc.h"
#include "bloc/clients_on_site/components/clients_on_site_list_widget.h"
#include "ui/indicators/circular_indicator.h"
#include "ui/notifications/snack_bar.h"
#include "ui/painting/styles.h"
#include "ui/widgets/standard_pages.h"

#include <QTimer>
#include <QVBoxLayout>

namespace softdesk {

namespace {

const char* const kEmpty = QT_TRANSLATE_NOOP("softdesk", "Everyone is resting.");

QCoro::Task<> closeAndRelease(std::unique_ptr<ClientsOnSiteBloc> bloc) {
    // The controller lives until its close has run.
    auto closeTask = bloc->close();
    co_await std::move(closeTask);
}

}  // namespace

ClientsOnSiteView::ClientsOnSiteView(ClientsOnSiteRepository* clientsOnSiteRepository,
                                     UserRepository* userRepository, VoIPBloc* voip, QWidget* parent)
    : QWidget(parent),
      _bloc(std::make_unique<ClientsOnSiteBloc>(clientsOnSiteRepository, userRepository)),
      _voip(voip) {
    setObjectName(QStringLiteral("ClientsOnSiteView"));
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("#ClientsOnSiteView { background: white; }"));
    log.d("ClientsOnSiteView:constructor");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    connect(_bloc.get(), &BlocBase::stateChanged, this, [this] { build(); });
    // Sizes follow the window: the page is built again after a resize.
    followDisplay(this, [this] { build(); });
    _bloc->add(ClientsOnSiteLoadEvent{});
}

ClientsOnSiteView::~ClientsOnSiteView() {
    // Closing runs on after the view is gone; this cuts the signal so that a late state change
    // can't call `build`.
    _bloc->disconnect(this);
    startTask(closeAndRelease(std::move(_bloc)), QStringLiteral("ClientsOnSiteView:dispose"));
}

// The cast gives null for the empty, error and loading pages, and also before the first build.
ClientsOnSiteList* ClientsOnSiteView::list() const {
    return qobject_cast<ClientsOnSiteList*>(_content.data());
}

void ClientsOnSiteView::build() {
    if (!_bloc) return;
    const ClientsOnSiteState state = _bloc->state();
    const std::optional<ClientsOnSiteState> previous = _previousState;
    _previousState = state;
    // The open row stays open in a list rebuilt for a new size or a refresh.
    std::optional<int> expanded;
    if (ClientsOnSiteList* old = list()) expanded = old->expandedIndex();
    // Later: the old page may be the sender of this rebuild (the reload button).
    if (_content) {
        // Deletion waits for the event loop, so the old page is hidden and leaves the layout now,
        // before the new one comes in.
        _content->hide();
        layout()->removeWidget(_content);
        _content->deleteLater();
    }
    if (const auto* loaded = std::get_if<ClientsOnSiteLoadedState>(&state)) {
        if (loaded->clients.empty()) {
            auto* empty = new EmptyPage(QString::fromUtf8(kEmpty));
            empty->setStyleSheet(QStringLiteral("background: white; border: none;"));
            _content = empty;
        } else {
            // The rows get the view as their host, since it stays while a rebuild replaces the
            // rows themselves.
            auto* rows = new ClientsOnSiteList(loaded->clients, loaded->user, _bloc.get(), this, _voip);
            rows->setExpandedIndex(expanded);
            _content = rows;
        }
    } else if (const auto* error = std::get_if<ClientsOnSiteErrorState>(&state)) {
        ClientsOnSiteBloc* bloc = _bloc.get();
        _content = new ErrorPage(QString::fromLatin1(ErrorPage::kLoadErrorText), [bloc] {
            if (!bloc->isClosed()) bloc->add(ClientsOnSiteLoadEvent{});
        });
        // One alert per failure shown; a resize rebuilds the page without one.
        if (!previous || !(*previous == state)) {
            // A reload that fails with the same text alerts again: the loading state came between,
            // so `previous` is not this error.
            const QString text = error->message;
            QPointer<ClientsOnSiteView> self(this);
            // The alert waits until the new page is in the layout, and takes a copy of the text
            // because `state` ends with this call.
            QTimer::singleShot(0, this, [self, text] {
                if (self) SnackBarAlert::show(self, text);
            });
        }
    } else {
        _content = new LoadingView();
    }
    layout()->addWidget(_content);
    _content->show();
}

}  // namespace softdesk
