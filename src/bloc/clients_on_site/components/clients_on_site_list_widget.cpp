#include "bloc/clients_on_site/components/clients_on_site_list_widget.h"

#include "base/app_logs.h"
#include "bloc/clients_on_site/clients_on_site_bloc.h"
#include "bloc/contact_book/tile/menu_tile_widget.h"
#include "bloc/contact_book/tile/tile_call_button.h"
#include "bloc/scout_info/scout_link_widget.h"
#include "services/helpers/str_helper.h"
#include "ui/elements/list_separator.h"
#include "ui/painting/icons.h"
#include "ui/painting/styles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace softdesk {

namespace {

QLabel* plainLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

}  // namespace

ClientsOnSiteRow::ClientsOnSiteRow(int index, const ClientOnSite& client, const User& user, VoIPBloc* voip,
                                   ClientsOnSiteBloc* bloc, QWidget* hostContext, QWidget* parent)
    : QFrame(parent), _index(index) {
    setObjectName(QStringLiteral("ClientsOnSiteRow%1").arg(index));
    setAttribute(Qt::WA_StyledBackground, true);
    setCursor(Qt::PointingHandCursor);
    auto* outer = new QVBoxLayout(this);
    const int pad = qRound(styles::displayWidth() * styles::multiplier8px);
    outer->setContentsMargins(pad, pad / 2, pad / 2, pad / 2);
    outer->setSpacing(pad / 2);

    auto* line = new QHBoxLayout();
    line->setSpacing(pad);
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
    _page = scoutLink(StrHelper::ellipsis(styles::getEllipsisLinkLength(), client.currentPage),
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
    line->addLayout(column, 1);

    _call = new TileCallButton(voip, client.clientId, client.userfield, cleared.isEmpty(), false, this);
    line->addWidget(_call, 0, Qt::AlignVCenter);
    outer->addLayout(line);

    _menu = new MenuTile(client.vxmrContactId, client.clientId, client.name, cleared, user, bloc, hostContext,
                         this);
    _menu->setVisible(false);
    outer->addWidget(_menu);
    setExpanded(false);
}

void ClientsOnSiteRow::setExpanded(bool expanded) {
    _expanded = expanded;
    _menu->setVisible(expanded);
    const QString tint = expanded ? styles::css(QColor::fromRgba(0x144BAE50)) : QStringLiteral("transparent");
    setStyleSheet(QStringLiteral("#%1 { background: %2; border-radius: 8px; }").arg(objectName(), tint));
}

void ClientsOnSiteRow::toggle() {
    setExpanded(!_expanded);
    emit expansionChanged(_index, _expanded);
}

void ClientsOnSiteRow::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) toggle();
    QFrame::mouseReleaseEvent(event);
}

ClientsOnSiteList::ClientsOnSiteList(const std::vector<ClientOnSite>& clients, const User& user,
                                     ClientsOnSiteBloc* bloc, QWidget* hostContext, VoIPBloc* voip,
                                     QWidget* parent)
    : QScrollArea(parent) {
    setObjectName(QStringLiteral("ClientsOnSiteList"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* content = new QWidget(this);
    content->setObjectName(QStringLiteral("ClientsOnSiteContent"));
    content->setStyleSheet(QStringLiteral("#ClientsOnSiteContent { background: white; }"));
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (int i = 0; i < int(clients.size()); ++i) {
        if (i > 0) layout->addWidget(new ListSeparator(content));
        auto* row = new ClientsOnSiteRow(i, clients[std::size_t(i)], user, voip, bloc, hostContext, content);
        connect(row, &ClientsOnSiteRow::expansionChanged, this,
                [this](int index, bool expanded) { onExpansionChanged(index, expanded); });
        layout->addWidget(row);
        _rows << row;
    }
    layout->addStretch(1);
    setWidget(content);
}

void ClientsOnSiteList::onExpansionChanged(int index, bool) {
    log.d("ClientsOnSiteList:onExpansionChanged " + QString::number(index));
    if (_expandedIndex && *_expandedIndex != index && *_expandedIndex < _rows.size())
        _rows[*_expandedIndex]->setExpanded(false);
    _expandedIndex = _expandedIndex == index ? std::nullopt : std::optional<int>(index);
}

void ClientsOnSiteList::setExpandedIndex(std::optional<int> index) {
    if (index && (*index < 0 || *index >= _rows.size())) index.reset();
    for (ClientsOnSiteRow* row : _rows)
        row->setExpanded(index && row->index() == *index);
    _expandedIndex = index;
}

}  // namespace softdesk
