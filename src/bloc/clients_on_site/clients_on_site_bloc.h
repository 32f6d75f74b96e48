#pragma once

// The site-visitors page's controller: the list from the repository's cache,
// refreshed in place by its background fetch, loaded again when
// connectivity returns.

#include "bloc/base/abstract_internet_bloc.h"
#include "bloc/clients_on_site/clients_on_site_event.h"
#include "bloc/clients_on_site/clients_on_site_state.h"

namespace softdesk {

class ClientsOnSiteRepository;
class UserRepository;

class ClientsOnSiteBloc : public AbstractInternetBloc<ClientsOnSiteState> {
public:
    ClientsOnSiteBloc(ClientsOnSiteRepository* clientsOnSiteRepository, UserRepository* userRepository);

    void onInternetOnline() override;

private:
    QCoro::Task<> _onClientsOnSiteLoadEvent(ClientsOnSiteLoadEvent e, Emitter<ClientsOnSiteState> emitter);
    QCoro::Task<> _onClientsOnSiteDeferredUpdateEvent(ClientsOnSiteDeferredUpdateEvent e,
                                                      Emitter<ClientsOnSiteState> emitter);

    ClientsOnSiteRepository* _clientsOnSiteRepository;
    UserRepository* _userRepository;
};

}  // namespace softdesk
