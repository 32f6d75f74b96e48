/*
 * Builds the visitor list, one row for each record and in the order given. A row lines up the
 * avatar, a text column and the call button, then hands an action tray to its `ExpandableRow`
 * base. The controller, the VoIP object and the host widget are passed through the list to the
 * buttons and trays that need them. Nothing here changes a row's texts after construction, so
 * other visitors mean a new list widget.
 */
#include "bloc/clients_on_site/components/clients_on_site_list_widget.h"

#include "bloc/clients_on_site/clients_on_site_bloc.h"
#include "bloc/contact_book/tile/menu_tile_widget.h"
#include "bloc/contact_book/tile/tile_call_button.h"
#include "bloc/scout_info/scout_link_widget.h"
#include "services/helpers/outside_text.h"
#include "services/helpers/str_helper.h"
#include "ui/painting/icons.h"
#include "ui/painting/styles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace softdesk {

// The layouts are made without a parent and get their owner when added to an outer layout; the
// widgets take the row as parent and are deleted with it.
ClientsOnSiteRow::ClientsOnSiteRow(int index, const ClientOnSite& client, const User& user, VoIPBloc* voip,
                                   ClientsOnSiteBloc* bloc, QWidget* hostContext, QWidget* parent)
    : ExpandableRow(QStringLiteral("ClientsOnSiteRow"), index, parent) {
    auto* line = new QHBoxLayout();
    line->setSpacing(padding());
    // A number without digits has no picture of its own: the neutral one.
    const QString cleared = client.getClearedPhoneNumber();
    _avatar = new SvgPicture(QStringLiteral("assets/images/user/user_") + styles::getUserIconNumber(cleared) +
                                 QStringLiteral(".svg"),
                             56, 56, PictureFit::contain, std::nullopt, this);
    line->addWidget(_avatar, 0, Qt::AlignVCenter);

    auto* column = new QVBoxLayout();
    column->setSpacing(3);
    _title = plainLabel(client.getClientTitle(),
                        styles::font(QStringLiteral("Open Sans"), styles::getFontSizeLarge(), 400, 0.15),
                        styles::kText, this);
    _title->setObjectName(QStringLiteral("clientTitle"));
    column->addWidget(_title);

    auto* pageLine = new QHBoxLayout();
    pageLine->setSpacing(4);
    pageLine->addWidget(new SvgPicture(QStringLiteral("assets/images/link.svg"), 16, 16, PictureFit::contain,
                                       styles::kGreen, this),
                        0, Qt::AlignVCenter);
    // The link opens the page as the visitor has it; its text is bounded and cleaned.
    _page =
        scoutLink(StrHelper::ellipsis(styles::getEllipsisLinkLength(),
                                      OutsideText::shown(client.currentPage, OutsideText::kMaxLinkLength)),
                  client.currentPage, styles::kGreen, styles::getFontSizeSmall(), this);
    pageLine->addWidget(_page);
    // The link is only as wide as its text: the stretch lets the text column
    // take the row's room, so rows with links of other lengths line up.
    pageLine->addStretch(1);
    column->addLayout(pageLine);

    _duration =
        plainLabel(client.getDuration(), styles::font(QStringLiteral("Roboto"), styles::getFontSizeSmall()),
                   styles::kGrey, this);
    _duration->setObjectName(QStringLiteral("clientDuration"));
    column->addWidget(_duration);
    // The stretch of 1 gives the text column the width that the avatar and the call button leave
    // over.
    line->addLayout(column, 1);

    // The button gets `userfield` as it stands; the cleared form only sets the flag after it,
    // which is true when no digits are left.
    _call = new TileCallButton(voip, client.clientId, client.userfield, cleared.isEmpty(), false, this);
    line->addWidget(_call, 0, Qt::AlignVCenter);
    rowLayout()->addLayout(line);

    // The tray works with the cleared number, unlike the call button, and takes the host widget
    // for what it opens.
    _menu = new MenuTile(client.vxmrContactId, client.clientId, client.name, cleared, user, bloc, hostContext,
                         this);
    setTray(_menu);
}

ClientsOnSiteList::ClientsOnSiteList(const std::vector<ClientOnSite>& clients, const User& user,
                                     ClientsOnSiteBloc* bloc, QWidget* hostContext, VoIPBloc* voip,
                                     QWidget* parent)
    : ExpandableList(QStringLiteral("ClientsOnSiteList"), QStringLiteral("ClientsOnSiteContent"),
                     Qt::ScrollBarAlwaysOn, parent) {
    setObjectName(QStringLiteral("ClientsOnSiteList"));
    // A row's index is its place in `clients`. The view reopens a row by that index after a
    // rebuild, so the numbering must keep following the vector.
    setRows(int(clients.size()), [&](int i, QWidget* content) {
        return new ClientsOnSiteRow(i, clients[std::size_t(i)], user, voip, bloc, hostContext, content);
    });
}

}  // namespace softdesk
