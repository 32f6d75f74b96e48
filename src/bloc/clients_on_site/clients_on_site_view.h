#pragma once

#include "bloc/clients_on_site/clients_on_site_state.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

namespace softdesk {

class ClientsOnSiteBloc;
class ClientsOnSiteList;
class ClientsOnSiteRepository;
class UserRepository;
class VoIPBloc;

// Page 3 of the main navigation, the web-site visitors on line: loading,
// the list, "Everyone is resting." or the error page with its reload. Owns
// its controller for as long as it is shown.
class ClientsOnSiteView : public QWidget {
    Q_OBJECT
public:
    ClientsOnSiteView(ClientsOnSiteRepository* clientsOnSiteRepository, UserRepository* userRepository,
                      VoIPBloc* voip, QWidget* parent = nullptr);
    ~ClientsOnSiteView() override;

    ClientsOnSiteBloc* bloc() const { return _bloc.get(); }
    QWidget* content() const { return _content; }
    // The list, none unless visitors are shown.
    ClientsOnSiteList* list() const;

private:
    void build();

    std::unique_ptr<ClientsOnSiteBloc> _bloc;
    VoIPBloc* _voip;
    std::optional<ClientsOnSiteState> _previousState;
    QPointer<QWidget> _content;
};

}  // namespace softdesk
