#pragma once

#include "models/client_on_site.h"
#include "models/user/user.h"
#include "ui/widgets/expandable_list.h"

#include <QPointer>

#include <optional>
#include <vector>

class QLabel;

namespace softdesk {

class ClientsOnSiteBloc;
class MenuTile;
class SvgPicture;
class TileCallButton;
class VoIPBloc;

// One visitor: avatar, title, the visited page, the time on the site and the
// call button; expanded, the contact action tray under it.
class ClientsOnSiteRow : public ExpandableRow {
    Q_OBJECT
public:
    ClientsOnSiteRow(int index, const ClientOnSite& client, const User& user, VoIPBloc* voip,
                     ClientsOnSiteBloc* bloc, QWidget* hostContext, QWidget* parent = nullptr);

    SvgPicture* avatar() const { return _avatar; }
    QLabel* title() const { return _title; }
    // A HyperlinkButton for an address that opens, else a plain label.
    QWidget* page() const { return _page; }
    QLabel* duration() const { return _duration; }
    TileCallButton* callButton() const { return _call; }
    MenuTile* menu() const { return _menu; }

private:
    SvgPicture* _avatar = nullptr;
    QLabel* _title = nullptr;
    QWidget* _page = nullptr;
    QLabel* _duration = nullptr;
    TileCallButton* _call = nullptr;
    MenuTile* _menu = nullptr;
};

// The visitors in the server's order, in a scroll view; one row expanded at most.
class ClientsOnSiteList : public ExpandableList {
    Q_OBJECT
public:
    ClientsOnSiteList(const std::vector<ClientOnSite>& clients, const User& user, ClientsOnSiteBloc* bloc,
                      QWidget* hostContext, VoIPBloc* voip, QWidget* parent = nullptr);

    QList<ClientsOnSiteRow*> rows() const { return rowsAs<ClientsOnSiteRow>(); }
};

}  // namespace softdesk
