#pragma once

#include "models/client_on_site.h"
#include "models/user/user.h"

#include <QFrame>
#include <QPointer>
#include <QScrollArea>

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
class ClientsOnSiteRow : public QFrame {
    Q_OBJECT
public:
    ClientsOnSiteRow(int index, const ClientOnSite& client, const User& user, VoIPBloc* voip,
                     ClientsOnSiteBloc* bloc, QWidget* hostContext, QWidget* parent = nullptr);

    int index() const { return _index; }
    bool isExpanded() const { return _expanded; }
    // Changes the expansion without telling the list.
    void setExpanded(bool expanded);
    void toggle();

    SvgPicture* avatar() const { return _avatar; }
    QLabel* title() const { return _title; }
    // A HyperlinkButton for an address that opens, else a plain label.
    QWidget* page() const { return _page; }
    QLabel* duration() const { return _duration; }
    TileCallButton* callButton() const { return _call; }
    MenuTile* menu() const { return _menu; }

signals:
    void expansionChanged(int index, bool expanded);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int _index;
    bool _expanded = false;
    SvgPicture* _avatar = nullptr;
    QLabel* _title = nullptr;
    QWidget* _page = nullptr;
    QLabel* _duration = nullptr;
    TileCallButton* _call = nullptr;
    MenuTile* _menu = nullptr;
};

// The visitors in the server's order, in a scroll view; one row expanded at most.
class ClientsOnSiteList : public QScrollArea {
    Q_OBJECT
public:
    ClientsOnSiteList(const std::vector<ClientOnSite>& clients, const User& user, ClientsOnSiteBloc* bloc,
                      QWidget* hostContext, VoIPBloc* voip, QWidget* parent = nullptr);

    std::optional<int> expandedIndex() const { return _expandedIndex; }
    // Opens that row (none: closes the open one), as a rebuilt list keeps it.
    void setExpandedIndex(std::optional<int> index);
    const QList<ClientsOnSiteRow*>& rows() const { return _rows; }

private:
    void onExpansionChanged(int index, bool expanded);

    std::optional<int> _expandedIndex;
    QList<ClientsOnSiteRow*> _rows;
};

}  // namespace softdesk
