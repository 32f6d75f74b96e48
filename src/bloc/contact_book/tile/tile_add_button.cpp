/*
 * Stores the number, client and opener when it is created, and on a click packs them into
 * arguments for the client editor. Whether the button is enabled depends on the client having an
 * id at that moment, since the client is a copy that does not change later.
 */
#include "bloc/contact_book/tile/tile_add_button.h"

#include "app/translations/app_translations.h"
#include "base/app_logs.h"
#include "bloc/contact_book/tile/tile_call_button.h"
#include "bloc/contact_book/tile/tile_routes_view.h"

namespace softdesk {

TileAddButton::TileAddButton(QString number, bool crmIntegrationExists, Client client, QObject* hostBloc,
                             QWidget* hostContext, QWidget* parent)
    : QToolButton(parent),
      _number(std::move(number)),
      _crmIntegrationExists(crmIntegrationExists),
      _client(std::move(client)),
      _hostBloc(hostBloc),
      _hostContext(hostContext) {
    setObjectName(QStringLiteral("TileAddButton"));
    setAutoRaise(true);
    setCursor(Qt::PointingHandCursor);
    setIconSize(QSize(28, 28));
    // A client not saved on the service has nothing to add a number to.
    setEnabled(_client.id.has_value());
    // Follows the same test as the enabled state, so the picture and the behaviour agree.
    setIcon(tilePicture(QStringLiteral("add_to_contact"), _client.id.has_value()));
    setToolTip(trKey("Add to existing"));
    connect(this, &QToolButton::clicked, this, [this] { onPressed(); });
}

// Opening needs a living host widget and a client id; if either is absent the click is logged and
// dropped.
void TileAddButton::onPressed() {
    log.d("TileAddButton:onPressed");
    if (!_hostContext) {
        log.w("TileAddButton:onPressed", "the page that made the button is gone");
        return;
    }
    if (!_client.id) {
        log.w("TileAddButton:onPressed", "the client has no id");
        return;
    }
    const ClientContact contact = ClientContact::newWorkPhone(_number);
    AddContactPageClientActionArgs args;
    args.crmIntegrationExists = _crmIntegrationExists;
    args.isDisabledSave = false;
    // Guarded separately from the host widget, so it may be null even though the check above
    // passed.
    args.openerBloc = _hostBloc;
    args.contactId = _client.id;
    args.contact = contact;
    tile_routes::openClientEditor(_hostContext, args);
}

}  // namespace softdesk
