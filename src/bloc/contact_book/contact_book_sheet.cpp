/*
 * Builds a sheet's body as a widget tree (title, divider, contact book), then hands it to the
 * modal overlay over the opener's widget. The options are completed here before they move into the
 * book view: a missing host becomes the opener, and the search controller is replaced by a new
 * child of the body.
 */
#include "bloc/contact_book/contact_book_sheet.h"

#include "app/translations/app_translations.h"
#include "bloc/contact_book/components/contact_book_tab_view.h"
#include "bloc/contact_book/contact_book_view.h"
#include "ui/painting/styles.h"
#include "ui/widgets/modal_overlay.h"

#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

namespace softdesk::contact_book_sheet {

ModalOverlay* open(QWidget* context, const char* titleKey, ContactBookViewOptions options) {
    // Without an opener nothing is built, so a caller must be ready for a null result.
    if (!context) return nullptr;
    auto* body = new QWidget();
    body->setObjectName(QStringLiteral("contactBookSheet"));
    body->setAttribute(Qt::WA_StyledBackground, true);
    // The id selector keeps the white rounded box to the body; a bare rule would cascade to the
    // labels and rows inside.
    body->setStyleSheet(
        QStringLiteral("#contactBookSheet { background: white; border-top-left-radius: 10px; "
                       "border-top-right-radius: 10px; }"));
    // Measured once at opening: a window 1000 high gives a body of 600, and a later resize does
    // not change it.
    if (QWidget* window = context->window()) body->setFixedHeight(qRound(window->height() * 0.6));
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(16, 8, 16, 0);
    layout->setSpacing(4);

    auto* title = new QLabel(trKey(QString::fromUtf8(titleKey)), body);
    title->setObjectName(QStringLiteral("contactBookSheetTitle"));
    title->setTextFormat(Qt::PlainText);
    title->setFont(styles::font(QStringLiteral("Roboto"), styles::getFontSizeLarge(), 600));
    layout->addWidget(title);
    auto* divider = new QFrame(body);
    divider->setFrameShape(QFrame::HLine);
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: #E0E0E0; border: none;"));
    layout->addWidget(divider);

    // Must come before the move below. The body has no parent yet, so the book could not find the
    // shell's controllers by starting from it.
    if (!options.hostContext) options.hostContext = context;
    // The search text of this opening only; it goes with the sheet.
    options.searchController = new SearchTextController(body);
    auto* book = new ContactBookView(std::move(options), std::nullopt, body);
    book->setFixedHeight(qRound(styles::getModalHeight()));
    layout->addWidget(book);
    layout->addStretch(1);
    return ModalOverlay::open(context, body, ModalOverlay::Placement::sheet, true);
}

}  // namespace softdesk::contact_book_sheet
