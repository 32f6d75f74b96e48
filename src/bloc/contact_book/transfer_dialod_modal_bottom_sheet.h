#pragma once

#include "bloc/contact_book/modal_bottom_sheet.h"

class QWidget;

namespace softdesk {

class ModalOverlay;

// "Transfer dialog": the book's employees as a picker of the colleague who
// takes over the record's dialog.
ModalOverlay* transferDialodModalBottomSheet(QWidget* context, const ModalBottomSheet& sheet);

}  // namespace softdesk
