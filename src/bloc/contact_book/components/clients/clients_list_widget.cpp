/*
 * Shows the contact book's clients as rows of which one at most is open, and asks for further
 * pages at the end of the scroll. The list holds the book and the open index; its base calls back
 * to make a row when one is needed, so a row carries copies of what it shows. A tap on a row's
 * header travels to the list as a signal, and the list then opens or closes rows in place. A new
 * state compares the old book with the new one to keep the rows that still fit. While more pages
 * exist, a progress row stands after the last client.
 */
#include "bloc/contact_book/components/clients/clients_list_widget.h"

#include "app/translations/app_translations.h"
#include "base/app_logs.h"
#include "bloc/contact_book/components/avatar_button.h"
#include "bloc/contact_book/contact_book_bloc.h"
#include "bloc/contact_book/tile/menu_tile_children_widget.h"
#include "bloc/contact_book/tile/tile_add_button.h"
#include "bloc/contact_book/tile/tile_call_button.h"
#include "bloc/contact_book/tile/tile_menu_button.h"
#include "bloc/contact_book/tile/tile_routes_view.h"
#include "services/helpers/str_helper.h"
#include "services/helpers/transformer_helper.h"
#include "ui/elements/elided_label.h"
#include "ui/helpers/plain_tool_tip.h"
#include "ui/indicators/circular_indicator.h"
#include "ui/painting/icons.h"
#include "ui/painting/styles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace softdesk {

namespace {

constexpr const char* kProgressRowName = "ClientsListProgress";

// Gives an empty text for a client without a main contact; the rows and the editor arguments take
// that as it is.
QString prettyMainContact(const Client& client) {
    const std::optional<ClientContact> main = client.mainContact();
    return main ? TransformerHelper::prettyDirectionTransformer(main->value) : QString();
}

// The value is returned as stored, not prettified, because it goes to the chat and the caller
// information and is not shown here.
QString firstPhone(const Client& client) {
    const std::optional<ClientContact> phone = client.getMainPhone();
    return phone ? phone->value : QString();
}

// `active` changes the colour only. The caller must also pass an empty action, or a greyed button
// would still react.
SvgPicture* trayPicture(const QString& name, bool active) {
    return AppIcons::popupMenuIcon(name, active ? styles::kBodyText : kTileInactive);
}

// Plain text keeps a name that contains markup from being rendered as such. The label given is
// also the one returned, so a call can wrap its construction.
QLabel* textLabel(QLabel* label, double px, const QColor& color) {
    label->setTextFormat(Qt::PlainText);
    label->setFont(styles::font(QStringLiteral("Roboto"), px));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

}  // namespace

// Builds the header only, and leaves the tray to `setExpanded`. The client is copied in, so the
// row doesn't depend on the book it came from.
ClientsListRow::ClientsListRow(int index, const Client& client, const ContactBookTabArgs& args,
                               const ContactBookLoadedState& state, bool expanded, QWidget* parent)
    : QFrame(parent), _index(index) {
    setObjectName(QStringLiteral("ClientsListRow%1").arg(index));
    setCursor(Qt::PointingHandCursor);
    const bool crm = state.crmIntegrationExists;
    const QString prettyName = TransformerHelper::prettyDirectionTransformer(client.fullName);
    const QString mainContact = prettyMainContact(client);
    // A weak pointer, because the host can be destroyed before a tap comes; the actions below test
    // it each time.
    QPointer<QWidget> context = args.hostContext;

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* header = new QWidget(this);
    header->setFixedHeight(kHeaderHeight);
    auto* line = new QHBoxLayout(header);
    line->setContentsMargins(16, 0, 4, 0);
    line->setSpacing(12);

    // The client page needs the client as shown, taken now: the row may be
    // gone when a later tap happens.
    const ContactPageClientArgs pageArgs{client, crm};
    // In the picker a row is there to receive a number, so its avatar is a plain picture and
    // doesn't lead to the client page.
    const bool avatarActs = !args.isAddToExistingContact;
    _avatar = new AvatarButton(StrHelper::getInitials(client.fullName), styles::kGreen, avatarActs, header);
    if (avatarActs) {
        connect(_avatar, &QAbstractButton::clicked, this, [context, pageArgs] {
            log.d("ClientsListRow:onAvatarPressed");
            // The opener (a call screen under its sheet) may be gone.
            if (context) tile_routes::openClientPage(context, pageArgs);
        });
    }
    line->addWidget(_avatar, 0, Qt::AlignVCenter);

    auto* column = new QWidget(header);
    setPlainToolTip(column, prettyName);
    auto* texts = new QVBoxLayout(column);
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(2);
    auto* name = textLabel(new ElidedLabel(prettyName, column), styles::getFontSizeLarge(), styles::kText);
    name->setObjectName(QStringLiteral("clientName"));
    // Equal stretches above and below keep the texts centred in the header, whether there are two
    // lines or the name alone.
    texts->addStretch(1);
    texts->addWidget(name);
    if (client.hasAnyContact()) {
        _contact =
            textLabel(new ElidedLabel(mainContact, column), styles::getFontSizeMedium(), styles::kGrey);
        _contact->setObjectName(QStringLiteral("mainContact"));
        texts->addWidget(_contact);
    }
    texts->addStretch(1);
    line->addWidget(column, 1);

    // The picker adds the number it was opened with, or the client's own main contact if it got
    // none; the ordinary book calls the main contact instead.
    if (args.isAddToExistingContact) {
        const QString number = args.phone ? *args.phone : mainContact;
        _action = new TileAddButton(number, crm, client, args.hostBloc, context, header);
    } else {
        _action = new TileCallButton(args.voip, client.googleClientId, mainContact, !client.hasPhone(), false,
                                     header);
    }
    line->addWidget(_action, 0, Qt::AlignVCenter);
    outer->addWidget(header);

    // Takes up the height below the header so that the header stays at the top; the tray is later
    // put in between.
    outer->addStretch(1);
    // Kept to make the tray when the row is first opened: most rows never
    // are, and a tray costs more than the rest of the row.
    _client = client;
    _args = args;
    _crm = crm;
    // Must come after the three fields above: an open row makes its tray at once, and `makeTray`
    // reads them.
    setExpanded(expanded);
}

// Runs once per row, at its first opening, and works only from the copies kept by the constructor.
// The actions capture values and weak pointers, because a page opened from the tray can outlast
// the row.
void ClientsListRow::makeTray() {
    const Client& client = _client;
    const bool crm = _crm;
    QPointer<QWidget> context = _args.hostContext;
    const QString mainContact = prettyMainContact(client);
    const ContactPageClientArgs pageArgs{client, crm};
    // The tray: Info, Edit contact (without an external CRM), Message and
    // the caller information.
    QPointer<ClientsListRow> self(this);
    // Looks the row up at the tap, not now, and gives null if it has been deleted since. The
    // editor and the chat open from the row, the client page and the caller information from the
    // host.
    auto here = [self]() -> QWidget* { return self ? static_cast<QWidget*>(self.data()) : nullptr; };
    QList<QWidget*> buttons;
    buttons << new TileMenuButton(trayPicture(QStringLiteral("contact_information"), true),
                                  trKey("Info") + "\n", [context, pageArgs] {
                                      if (context) tile_routes::openClientPage(context, pageArgs);
                                  });
    // The editor needs the client's id, so a client without one gets no edit button even when no
    // external CRM is in use.
    if (!crm && client.id) {
        EditContactPageClientActionArgs edit;
        edit.contactId = *client.id;
        edit.number = mainContact;
        edit.crmIntegrationExists = crm;
        edit.openerBloc = _args.hostBloc;
        // The save tells every open book (the repository's announcement):
        // this one reloads with it, keeping its pages.
        edit.isDisabledSave = false;
        buttons << new TileMenuButton(trayPicture(QStringLiteral("edit"), true), trKey("Edit \ncontact"),
                                      [here, edit] {
                                          if (QWidget* row = here()) tile_routes::openClientEditor(row, edit);
                                      });
    }
    // Both conditions must hold: a client with only a non-phone contact keeps the button, but
    // greyed and without an action.
    const bool canMessage = client.hasMainContact() && client.hasPhone();
    const SMSMessengerDialogChatArgs sms{firstPhone(client), client.googleClientId.value_or(QString())};
    buttons << new TileMenuButton(trayPicture(QStringLiteral("send_message"), canMessage),
                                  trKey("Message") + "\n",
                                  canMessage ? std::function<void()>([here, sms] {
                                      if (QWidget* row = here()) tile_routes::openSmsChat(row, sms);
                                  })
                                             : std::function<void()>());
    const QString clientId = client.googleClientId.value_or(QString());
    const bool hasScout = !clientId.isEmpty();
    // The caller information hangs on the client id alone; the phone is an extra and stays empty
    // when messaging isn't possible.
    const ScoutInfoArgs scout{clientId, canMessage ? firstPhone(client) : QString()};
    buttons << new TileMenuButton(trayPicture(QStringLiteral("scout_info"), hasScout),
                                  hasScout ? trKey("Scout\ninfo") : trKey("Scout is\nempty"),
                                  hasScout ? std::function<void()>([context, scout] {
                                      if (context) tile_routes::openScoutInfo(context, scout);
                                  })
                                           : std::function<void()>());
    _tray = new MenuTileChildren(buttons, this);
    // The cast relies on the constructor having set a `QVBoxLayout` on the row; another layout
    // type there would break it.
    auto* outer = static_cast<QVBoxLayout*>(layout());
    auto* trayLine = new QHBoxLayout();
    trayLine->setContentsMargins(12, 0, 12, 0);
    trayLine->addWidget(_tray);
    // Index 1 is the place between the header at 0 and the stretch, which moves to 2.
    outer->insertLayout(1, trayLine);
}

bool ClientsListRow::isExpanded() const { return _expanded; }

// Safe to repeat with the same value: the tray is made at most once, then only shown or hidden.
// Closing a row that was never open makes none.
void ClientsListRow::setExpanded(bool expanded) {
    _expanded = expanded;
    if (expanded && !_tray) makeTray();
    if (_tray) _tray->setVisible(expanded);
    update();
}

void ClientsListRow::paintEvent(QPaintEvent* event) {
    if (_expanded) {
        QPainter p(this);
        // The colour is ARGB: alpha 0x14 is 20 of 255, about 8 percent, a light green tint.
        // `fromRgba` is needed, as the plain `QRgb` constructor would ignore the alpha.
        p.fillRect(rect(), QColor::fromRgba(0x144BAE50));
    }
    QFrame::paintEvent(event);
}

QList<TileMenuButton*> ClientsListRow::trayButtons() const {
    QList<TileMenuButton*> out;
    if (!_tray) return out;
    for (QWidget* w : _tray->buttons())
        if (auto* b = qobject_cast<TileMenuButton*>(w)) out << b;
    return out;
}

// Only a left release inside the header counts, so the tray's area doesn't close the row and a
// press dragged off the row does nothing.
void ClientsListRow::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && event->position().y() < kHeaderHeight &&
        rect().contains(event->position().toPoint()))
        emit headerTapped(_index);
    QFrame::mouseReleaseEvent(event);
}

// The base gets a factory that calls `makeRow`, which reads the current `_state` and
// `_expandedIndex`; both must be up to date before the base is told to make rows.
ClientsList::ClientsList(ContactBookTabArgs args, QWidget* parent)
    : ContactBookListWidget(
          ClientsListRow::kHeaderHeight, [this](int index, QWidget* p) { return makeRow(index, p); }, parent),
      _args(std::move(args)) {
    setObjectName(QStringLiteral("ClientsList"));
    connect(this, &ContactBookListWidget::scrolledToEnd, this, &ClientsList::onScrolledToEnd);
}

int ClientsList::clientCount() const {
    return _state.contactBook ? int(_state.contactBook->clientsData.clients.size()) : 0;
}

bool ClientsList::hasProgressRow() const {
    return _state.contactBook && _state.contactBook->clientsData.hasNextPage();
}

// Takes over a new book. The open client is copied out of the old state first, since the index
// alone can't tell whether the same client is still in that row.
void ClientsList::setState(const ContactBookLoadedState& state) {
    std::optional<Client> open;
    if (_expandedIndex && *_expandedIndex < clientCount())
        open = _state.contactBook->clientsData.clients[std::size_t(*_expandedIndex)];
    // Keeps hold of the old book, which the comparison below needs after `_state` has been
    // replaced.
    const ContactBookPtr before = _state.contactBook;
    const bool sameFlags = _state.crmIntegrationExists == state.crmIntegrationExists;
    _state = state;
    // Any new state ends the wait for a page, so the next scroll to the end can ask again.
    _isFetching = false;
    // An open tray stays open while its client is still in that row (an
    // update, a further page, the client saved with other details); another
    // list closes it.
    const int count = clientCount();
    // Ids decide when both clients have one, so an edited name still counts as the same client;
    // without them the whole records must match.
    const auto sameClient = [](const Client& a, const Client& b) {
        return a.id && b.id ? a.id == b.id : a == b;
    };
    if (!open || *_expandedIndex >= count ||
        !sameClient(_state.contactBook->clientsData.clients[std::size_t(*_expandedIndex)], *open))
        _expandedIndex.reset();
    // A row still showing the same client stays (a page appended below it).
    const auto unchanged = [&](int i) {
        // A changed CRM flag alters the trays of all rows, so none is kept. An index past either
        // book can't be compared, which also makes the progress row new.
        if (!before || !sameFlags || i >= count || i >= int(before->clientsData.clients.size())) return false;
        // The open row is made again even for an equal client, and `makeRow` opens the new one.
        if (_expandedIndex == i) return false;
        const std::size_t at = std::size_t(i);
        // The same book object needs no comparison of its clients.
        return before.get() == _state.contactBook.get() ||
               before->clientsData.clients[at] == _state.contactBook->clientsData.clients[at];
    };
    // With 50 clients and a next page this asks for 51 rows, index 50 being the progress row; on
    // the last page it asks for 50.
    reset(count + (hasProgressRow() ? 1 : 0), unchanged);
    // An index of -1 stands for no tall row; otherwise the open row's height is the header plus
    // the tray.
    setTallRow(_expandedIndex.value_or(-1), ClientsListRow::kHeaderHeight + ClientsListRow::kTrayHeight);
}

// Called by the base for one index at a time. Indexes from the client count upwards are the
// progress row, so `clients` is never read past its end.
QWidget* ClientsList::makeRow(int index, QWidget* parent) {
    if (index >= clientCount()) {
        auto* progress = new QWidget(parent);
        progress->setObjectName(QString::fromLatin1(kProgressRowName));
        auto* layout = new QHBoxLayout(progress);
        layout->addWidget(new CircularIndicator(styles::kGreen, 4, progress), 0, Qt::AlignCenter);
        return progress;
    }
    const Client& client = _state.contactBook->clientsData.clients[std::size_t(index)];
    // The row starts open if it is the expanded one, so a row made again shows its tray without a
    // further tap.
    auto* row = new ClientsListRow(index, client, _args, _state, _expandedIndex == index, parent);
    connect(row, &ClientsListRow::headerTapped, this, &ClientsList::onHeaderTapped);
    return row;
}

ClientsListRow* ClientsList::row(int index) const { return qobject_cast<ClientsListRow*>(rowWidget(index)); }

QWidget* ClientsList::progressRow() const {
    QWidget* w = hasProgressRow() ? rowWidget(clientCount()) : nullptr;
    // The name is checked because the widget at that index may be of another kind; null means that
    // no progress row is there now.
    return w && w->objectName() == QLatin1String(kProgressRowName) ? w : nullptr;
}

// Tapping the open row closes it, and tapping another moves the opening. With row 2 open, a tap on
// 5 closes 2 and opens 5; a second tap on 5 leaves none open.
void ClientsList::onHeaderTapped(int index) {
    log.d("ClientsList:onHeaderTapped " + QString::number(index));
    const std::optional<int> before = _expandedIndex;
    _expandedIndex = before == index ? std::nullopt : std::optional<int>(index);
    // The tapped row is the sender: it changes in place, never made anew here.
    if (before && before != _expandedIndex)
        if (ClientsListRow* shown = row(*before)) shown->setExpanded(false);
    // `row` can give null for an index without a client row. The index is stored either way, so a
    // row made later comes out right.
    if (_expandedIndex)
        if (ClientsListRow* shown = row(*_expandedIndex)) shown->setExpanded(true);
    setTallRow(_expandedIndex.value_or(-1), ClientsListRow::kHeaderHeight + ClientsListRow::kTrayHeight);
}

void ClientsList::onScrolledToEnd() {
    if (_isFetching || !_state.contactBook) return;
    // Set before the event goes out, so that repeated scroll signals don't ask for the same page
    // again until `setState` clears it.
    _isFetching = true;
    const ContactBook& book = *_state.contactBook;
    if (!book.clientsData.hasNextPage() || !_args.bloc) return;
    log.d("ClientsList:onScrolledToEnd: page " + QString::number(book.clientsData.nextPage));
    ContactBookLoadEvent e;
    // The loading state would take the list off the screen; the progress row already shows the
    // wait.
    e.showLoading = false;
    e.page = int(book.clientsData.nextPage);
    // The event carries the clients so far, along with the departments and employees, so the book
    // on show goes with the request for its next page.
    e.currentClientsData = book.clientsData;
    e.departmentsFromStore = book.departments;
    e.employeesFromStore = book.employees;
    _args.bloc->add(std::move(e));
}

}  // namespace softdesk
