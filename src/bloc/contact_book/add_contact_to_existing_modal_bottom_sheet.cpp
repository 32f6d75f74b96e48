/*
 * Opens the contact book as a picker by filling in its options from the sheet that asked for it,
 * so that a number can be added to an existing client.
 */
#include "bloc/contact_book/add_contact_to_existing_modal_bottom_sheet.h"

#include "base/app_logs.h"
#include "bloc/contact_book/contact_book_sheet.h"
#include "bloc/contact_book/contact_book_view.h"

namespace softdesk {

namespace {
const char* const kSelectContactTitle = QT_TRANSLATE_NOOP("softdesk", "Select contact");
}  // namespace

ModalOverlay* addContactToExistingModalBottomSheet(QWidget* context, const ModalBottomSheet& sheet) {
    log.d("addContactToExistingModalBottomSheet");
    ContactBookViewOptions options;
    options.isAddToExistingContact = true;
    // The sheet's own context goes on as the host, apart from `context`, which the picker is
    // opened with.
    options.hostContext = sheet.context;
    options.phone = sheet.phone;
    options.hostBloc = sheet.bloc;
    return contact_book_sheet::open(context, kSelectContactTitle, std::move(options));
}

}  // namespace softdesk
