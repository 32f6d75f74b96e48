#pragma once

#include "bloc/contact_book/modal_bottom_sheet.h"

class QWidget;

namespace softdesk {

class ModalOverlay;

// "Select contact": the book's clients as a picker, each row's button adding
// the record's number to that client (through the client editor).
ModalOverlay* addContactToExistingModalBottomSheet(QWidget* context, const ModalBottomSheet& sheet);

}  // namespace softdesk
