/*
 * Sends each navigation request of the contact tiles either to an installed replacement or to the
 * real page. One table of callbacks, empty at the start, serves the whole process; an opener looks
 * up its own field at the moment of the call, so a later install takes effect at once.
 */
#include "bloc/contact_book/tile/tile_routes_view.h"

#include "app/translations/app_translations.h"
#include "base/app_logs.h"
#include "bloc/contact_book/add_contact_to_existing_modal_bottom_sheet.h"
#include "bloc/contact_book/components/employees/transfer_dialog_modal.h"
#include "bloc/contact_page/contact_page_client_view.h"
#include "bloc/contact_page/contact_page_view.h"
#include "bloc/contact_page_client_action/contact_page_client_action_view.h"
#include "bloc/scout_info/scout_info_view.h"
#include "bloc/sms_messenger_dialog_chat/sms_messenger_dialog_chat_view.h"
#include "services/helpers/transformer_helper.h"
#include "ui/notifications/snack_bar.h"

namespace softdesk::tile_routes {

namespace {

// Built on first use, so it is ready even for a caller that runs during static initialisation. It
// is one lasting object: a reference from current() also shows what a later install puts there.
TileRoutes& routes() {
    static TileRoutes r;
    return r;
}

}  // namespace

// Replaces the whole table, not single fields: an opener left empty in r goes back to its real
// page even if an earlier install had set it. To change one field, copy current(), alter the copy
// and install that.
void install(TileRoutes r) { routes() = std::move(r); }
const TileRoutes& current() { return routes(); }

void openEmployeePage(QWidget* context, const ContactPageArgs& args) {
    log.d("tile_routes:openEmployeePage");
    if (routes().openEmployeePage) return routes().openEmployeePage(context, args);
    ContactPageView::route(context, args);
}

void openClientPage(QWidget* context, const ContactPageClientArgs& args) {
    log.d("tile_routes:openClientPage");
    if (routes().openClientPage) return routes().openClientPage(context, args);
    ContactPageClientView::route(context, args);
}

void openClientEditor(QWidget* context, const ContactPageClientActionArgs& args) {
    log.d("tile_routes:openClientEditor");
    if (routes().openClientEditor) return routes().openClientEditor(context, args);
    ContactPageClientActionView::route(context, args);
}

void openSmsChat(QWidget* context, const SMSMessengerDialogChatArgs& args) {
    log.d("tile_routes:openSmsChat");
    // A replacement comes before the digit check, so it also receives numbers without digits.
    if (routes().openSmsChat) return routes().openSmsChat(context, args);
    // A number without digits has nothing to send to.
    if (TransformerHelper::clearedPhoneNumber(args.phone).isEmpty()) {
        if (context) SnackBarAlert::show(context, trKey(QStringLiteral("Contact has no number")));
        return;
    }
    SMSMessengerDialogChatView::route(context, args);
}

void openScoutInfo(QWidget* context, const ScoutInfoArgs& args) {
    log.d("tile_routes:openScoutInfo");
    if (routes().openScoutInfo) return routes().openScoutInfo(context, args);
    ScoutInfoView::route(context, args);
}

void openAccompanyingMessageDialog(QWidget* context, const TransferDialogArgs& args) {
    log.d("tile_routes:openAccompanyingMessageDialog");
    if (routes().openAccompanyingMessageDialog) return routes().openAccompanyingMessageDialog(context, args);
    transferDialogModal(context, args.dialogId, args.hostBloc, args.fio, args.tarnId);
}

void openAddToExistingContactSheet(QWidget* context, const AddToExistingContactArgs& args) {
    log.d("tile_routes:openAddToExistingContactSheet");
    if (routes().openAddToExistingContactSheet) return routes().openAddToExistingContactSheet(context, args);
    // Only these three fields are filled; the others, such as the dialog id, keep their defaults.
    ModalBottomSheet sheet;
    sheet.phone = args.phone;
    sheet.context = context;
    sheet.bloc = args.bloc;
    addContactToExistingModalBottomSheet(context, sheet);
}

}  // namespace softdesk::tile_routes
