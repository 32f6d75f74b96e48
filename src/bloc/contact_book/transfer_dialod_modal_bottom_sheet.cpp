/*
 * Opens the contact book as a picker for handing over a dialog: it copies the sheet's fields into
 * view options, sets the transfer flag and leaves the rest to the shared book sheet, whose overlay
 * it returns.
 */
#include "bloc/contact_book/transfer_dialod_modal_bottom_sheet.h"

#include "base/app_logs.h"
#include "bloc/contact_book/contact_book_sheet.h"
#include "bloc/contact_book/contact_book_view.h"

namespace softdesk {

namespace {
const char* const kTransferDialogTitle = QT_TRANSLATE_NOOP("softdesk", "Transfer dialog");
}  // namespace

ModalOverlay* transferDialodModalBottomSheet(QWidget* context, const ModalBottomSheet& sheet) {
    log.d("transferDialodModalBottomSheet");
    ContactBookViewOptions options;
    options.isTransferDialog = true;
    options.hostContext = sheet.context;
    options.phone = sheet.phone;
    options.hostBloc = sheet.bloc;
    options.dialogId = sheet.dialogId;
    return contact_book_sheet::open(context, kTransferDialogTitle, std::move(options));
}

}  // namespace softdesk
