/*
 * Keeps the visitor list as one of three states, loading, loaded or error, and serves it in two
 * steps. A load emits the loading state, waits for the repository's list and pairs it with the
 * signed-in user. The repository also gets a callback, whose later list comes back as an event of
 * its own and replaces the loaded one without a loading state. Coming back online starts a full
 * load.
 */
#include "bloc/clients_on_site/clients_on_site_bloc.h"

#include "repositories/clients_on_site_repository.h"
#include "repositories/user_repository.h"

#include <QPointer>

#include <stdexcept>

namespace softdesk {

ClientsOnSiteBloc::ClientsOnSiteBloc(ClientsOnSiteRepository* clientsOnSiteRepository,
                                     UserRepository* userRepository)
    : AbstractInternetBloc<ClientsOnSiteState>(QStringLiteral("ClientsOnSiteBloc"),
                                               ClientsOnSiteLoadingState{}),
      _clientsOnSiteRepository(clientsOnSiteRepository),
      _userRepository(userRepository) {
    on<ClientsOnSiteLoadEvent>(&ClientsOnSiteBloc::_onClientsOnSiteLoadEvent);
    on<ClientsOnSiteDeferredUpdateEvent>(&ClientsOnSiteBloc::_onClientsOnSiteDeferredUpdateEvent);
}

void ClientsOnSiteBloc::onInternetOnline() {
    AbstractInternetBloc<ClientsOnSiteState>::onInternetOnline();
    add(ClientsOnSiteLoadEvent{});
}

QCoro::Task<> ClientsOnSiteBloc::_onClientsOnSiteLoadEvent(ClientsOnSiteLoadEvent,
                                                           Emitter<ClientsOnSiteState> emitter) {
    log.d("ClientsOnSiteBloc:_onClientsOnSiteLoadEvent");
    emitter(ClientsOnSiteLoadingState{});
    // The repository's callback may run after this handler has ended, so it holds the controller
    // weakly and adds nothing once that is gone or closed.
    QPointer<ClientsOnSiteBloc> self(this);
    std::vector<ClientOnSite> clients;
    // Empty means success further down, so an exception without text falls back on its type and
    // still ends in the error state.
    QString failure;
    try {
        if (!_clientsOnSiteRepository) throw std::runtime_error("no visitor list");
        QCoro::Task<std::vector<ClientOnSite>> fetch =
            _clientsOnSiteRepository->getCachedClientsOnSite([self](const std::vector<ClientOnSite>& list) {
                if (self && !self->isClosed()) self->add(ClientsOnSiteDeferredUpdateEvent{list});
            });
        clients = co_await std::move(fetch);
    } catch (...) {
        const ErrorInfo error = ErrorInfo::fromCurrentException();
        log.e("ClientsOnSiteBloc:_onClientsOnSiteLoadEvent", error);
        failure = error.text.isEmpty() ? error.type : error.text;
    }
    if (emitter.isDone()) co_return;
    if (failure.isEmpty()) {
        // A list without a signed-in user counts as a failure, since the loaded state needs both.
        std::optional<User> user = _userRepository ? _userRepository->getUser() : std::nullopt;
        if (user) {
            emitter(ClientsOnSiteLoadedState{std::move(clients), std::move(*user)});
            co_return;
        }
        failure = QStringLiteral("Nobody is signed in");
        log.e("ClientsOnSiteBloc:_onClientsOnSiteLoadEvent", failure);
    }
    emitter(ClientsOnSiteErrorState{failure});
}

QCoro::Task<> ClientsOnSiteBloc::_onClientsOnSiteDeferredUpdateEvent(ClientsOnSiteDeferredUpdateEvent e,
                                                                     Emitter<ClientsOnSiteState> emitter) {
    log.d("ClientsOnSiteBloc:_onClientsOnSiteDeferredUpdateEvent");
    const auto* loaded = std::get_if<ClientsOnSiteLoadedState>(&state());
    // Fresh visitors replace only a list already loaded: during loading or after an error they are
    // dropped, and with no user the shown list stays.
    if (!loaded) co_return;
    std::optional<User> user = _userRepository ? _userRepository->getUser() : std::nullopt;
    if (!user) co_return;
    emitter(loaded->copyWith(std::move(e.clients), std::move(*user)));
}

}  // namespace softdesk
