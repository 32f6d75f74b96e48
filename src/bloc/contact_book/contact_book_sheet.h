#pragma once

#include <QString>

class QWidget;

namespace softdesk {

class ModalOverlay;
struct ContactBookViewOptions;

namespace contact_book_sheet {

// A scroll-controlled sheet over `context` taking 0.6 of the window's
// height: the translated title, a thin divider and, in a box of the modal
// height, the book in the given mode with a search text of its own (empty
// at each opening).
ModalOverlay* open(QWidget* context, const char* titleKey, ContactBookViewOptions options);

}  // namespace contact_book_sheet
}  // namespace softdesk
