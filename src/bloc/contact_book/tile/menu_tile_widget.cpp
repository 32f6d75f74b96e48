/*
 * Fixes the variant once, in the constructor, from the user's CRM flag and the contact id, and
 * builds the buttons that belong to it. Each button or menu entry calls back into one private
 * method, which turns the stored number, name and ids into route arguments or clipboard text.
 * Nothing is rebuilt later, so a changed contact or user needs a new tile. Most routes open from
 * the tile itself; adding to an existing client opens from the host widget instead.
 */
#include "bloc/contact_book/tile/menu_tile_widget.h"

#include "app/translations/app_translations.h"
#include "base/app_logs.h"
#include "bloc/contact_book/tile/menu_tile_children_widget.h"
#include "bloc/contact_book/tile/tile_call_button.h"
#include "bloc/contact_book/tile/tile_menu_button.h"
#include "bloc/contact_book/tile/tile_routes_view.h"
#include "ui/helpers/popup_placement.h"
#include "ui/notifications/snack_bar.h"
#include "ui/painting/icons.h"
#include "ui/painting/styles.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QMenu>
#include <QToolButton>
#include <QTransform>

namespace softdesk {

namespace {

const QColor kDimmed = styles::kBodyText;

// Returns a raw pointer that needs an owner: the pop-up code below wraps it in a unique_ptr, while
// the tray buttons are handed it directly.
SvgPicture* picture(const QString& name, bool active = true) {
    return AppIcons::popupMenuIcon(name, active ? kDimmed : kTileInactive);
}

}  // namespace

// The CRM flag wins over the id: true with id 7 gives withoutMiniCrm, false with id 7 gives
// withContactId, false without an id gives withoutContactId. Presence is tested, not the value, so
// an id of 0 counts as linked.
MenuTile::Variant MenuTile::variantFor(bool crmIntegrationExists, std::optional<long long> contactId) {
    if (crmIntegrationExists) return Variant::withoutMiniCrm;
    return contactId ? Variant::withContactId : Variant::withoutContactId;
}

// The variant is computed from the members, not the parameters, because `user` has been moved from
// by then. This relies on `_variant` being declared after `_user` and `_contactId` in the class.
MenuTile::MenuTile(std::optional<long long> contactId, QString clientId, QString name, QString number,
                   User user, QObject* bloc, QWidget* hostContext, QWidget* parent)
    : QWidget(parent),
      _contactId(contactId),
      _clientId(std::move(clientId)),
      _name(std::move(name)),
      _number(std::move(number)),
      _user(std::move(user)),
      _bloc(bloc),
      _hostContext(hostContext),
      _variant(variantFor(_user.crmIntegrationExists, _contactId)) {
    setObjectName(QStringLiteral("MenuTile"));
    const bool hasScout = !_clientId.isEmpty();
    // Binds a private method to this tile as a button callback. It captures `this` and copies the
    // method pointer, so it stays valid after the constructor ends; the buttons become descendants
    // of the tile and go with it.
    auto act = [this](void (MenuTile::*f)()) { return std::function<void()>([this, f] { (this->*f)(); }); };
    // The trailing line break gives the one-word label the same two lines as its neighbours.
    auto messageButton = [&] {
        return new TileMenuButton(picture("send_message"), trKey("Message") + "\n", act(&MenuTile::message));
    };
    // With an empty client id the button gets the inactive picture, the `empty` label and an empty
    // callback.
    auto scoutButton = [&](const QString& label, const QString& empty) {
        return new TileMenuButton(picture("scout_info", hasScout), hasScout ? label : empty,
                                  hasScout ? act(&MenuTile::scoutInfo) : std::function<void()>());
    };
    auto copyButton = [&] {
        return new TileMenuButton(picture("copy"), trKey("Copy") + "\n", act(&MenuTile::copy));
    };
    // The buttons are made without a parent; the row built at the end adopts them.
    QList<QWidget*> buttons;
    switch (_variant) {
    case Variant::withoutMiniCrm:
        buttons = {messageButton(), scoutButton(trKey("Scout\ninfo"), trKey("Scout is empty")), copyButton()};
        break;
    case Variant::withContactId:
        buttons = {new TileMenuButton(picture("edit"), trKey("Edit \ncontact"), act(&MenuTile::editContact)),
                   messageButton(), scoutButton(trKey("Scout\ninfo"), trKey("Scout is\nempty")),
                   copyButton()};
        break;
    case Variant::withoutContactId: {
        // `_more` and `_menu` are set in this case alone and stay null in the other two, so users
        // of the accessors must check them.
        _more = new QToolButton();
        _more->setObjectName(QStringLiteral("MenuTileMore"));
        _more->setAutoRaise(true);
        _more->setPopupMode(QToolButton::InstantPopup);
        _more->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
        // The kit draws its three dots upright; the tray's lie flat.
        const QIcon dots = kitIcon(QStringLiteral("more_vert"), kDimmed, 28);
        // Rendered at 56 and shown at 28, so the dots stay sharp on dense screens after the
        // quarter turn.
        _more->setIcon(QIcon(dots.pixmap(56, 56).transformed(QTransform().rotate(90))));
        _more->setIconSize(QSize(28, 28));
        // The parent matters: QToolButton::setMenu takes no ownership, so the button must own the
        // menu as its child.
        _menu = new QMenu(_more);
        QFont font = _menu->font();
        font.setPointSizeF(styles::getFontSizeMedium());
        _menu->setFont(font);
        // Needed just long enough to render the pixmap; the unique_ptr frees it at the end of this
        // case.
        const std::unique_ptr<SvgPicture> scoutPicture(picture("scout_info"));
        QAction* scout = _menu->addAction(QIcon(QPixmap::fromImage(scoutPicture->render(QSize(56, 56)))),
                                          hasScout ? trKey("Scout info") : trKey("Scout is empty"));
        scout->setObjectName(QStringLiteral("scoutInfo"));
        // Unlike the tray button, the entry keeps its active picture and relies on the disabled
        // action to block the click.
        scout->setEnabled(hasScout);
        connect(scout, &QAction::triggered, this, [this] { scoutInfo(); });
        const std::unique_ptr<SvgPicture> copyPicture(picture("copy"));
        QAction* copyAction =
            _menu->addAction(QIcon(QPixmap::fromImage(copyPicture->render(QSize(56, 56)))), trKey("Copy"));
        copyAction->setObjectName(QStringLiteral("copy"));
        connect(copyAction, &QAction::triggered, this, [this] { copy(); });
        keepMenuInWindow(_menu);
        _more->setMenu(_menu);
        // Scout info and copy sit in the pop-up here, which keeps the row at four widgets despite
        // the two extra client actions.
        buttons = {new TileMenuButton(picture("add_contact"), trKey("Create new\ncontact"),
                                      act(&MenuTile::createContact)),
                   new TileMenuButton(picture("add_to_contact"), trKey("Add to\nexisting"),
                                      act(&MenuTile::addToExisting)),
                   messageButton(), _more};
        break;
    }
    }
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _row = new MenuTileChildren(buttons, this);
    layout->addWidget(_row);
}

// The three-dots button fails the cast and is left out: withoutContactId yields three buttons from
// a row of four, withContactId yields four.
QList<TileMenuButton*> MenuTile::tileButtons() const {
    QList<TileMenuButton*> out;
    for (QWidget* w : _row->buttons())
        if (auto* b = qobject_cast<TileMenuButton*>(w)) out << b;
    return out;
}

// The client id goes along even when it is empty; messaging needs no linked client.
void MenuTile::message() {
    log.d("MenuTile:message");
    tile_routes::openSmsChat(this, SMSMessengerDialogChatArgs{_number, _clientId});
}

void MenuTile::scoutInfo() {
    log.d("MenuTile:scoutInfo");
    // Repeats the constructor's test, so the route is not opened without a client id whichever way
    // the method is reached.
    if (_clientId.isEmpty()) return;
    tile_routes::openScoutInfo(this, ScoutInfoArgs{_clientId, _number});
}

void MenuTile::copy() {
    log.d("MenuTile:copy");
    // The number is copied as stored, without the clean-up that dialling applies.
    QApplication::clipboard()->setText(_number);
    SnackBarInfo::show(this, trKey("Number copied to clipboard"));
}

void MenuTile::editContact() {
    log.d("MenuTile:editContact");
    // Guards the dereference below; the button that leads here exists in the withContactId variant
    // alone.
    if (!_contactId) return;
    EditContactPageClientActionArgs args;
    args.contactId = *_contactId;
    args.number = _number;
    args.crmIntegrationExists = _user.crmIntegrationExists;
    args.openerBloc = _bloc;
    args.isDisabledSave = false;
    tile_routes::openClientEditor(this, args);
}

// Starts the editor with an unsaved client prefilled from the number as a work phone, the entry's
// name and client id, and the signed-in user's id.
void MenuTile::createContact() {
    log.d("MenuTile:createContact");
    const ClientContact contact = ClientContact::newWorkPhone(_number);
    CreateContactPageClientActionArgs args;
    args.crmIntegrationExists = _user.crmIntegrationExists;
    args.openerBloc = _bloc;
    args.isDisabledSave = false;
    args.client = Client::newClientFromTemplate(contact, _name, _clientId, _user.id);
    tile_routes::openClientEditor(this, args);
}

void MenuTile::addToExisting() {
    log.d("MenuTile:addToExisting");
    // The guarded pointer turns null when the host widget is destroyed; the click then does
    // nothing.
    if (!_hostContext) return;
    tile_routes::openAddToExistingContactSheet(_hostContext, AddToExistingContactArgs{_number, _bloc});
}

}  // namespace softdesk
