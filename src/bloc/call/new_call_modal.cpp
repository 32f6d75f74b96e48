#include "bloc/call/new_call_modal.h"

#include "base/app_logs.h"
#include "bloc/call/call_sheet_widget.h"
#include "bloc/call/call_view.h"
#include "bloc/contact_book/components/contact_book_tab_view.h"
#include "bloc/contact_book/contact_book_view.h"
#include "ui/painting/styles.h"
#include "ui/widgets/modal_overlay.h"

#include <QCoreApplication>
#include <QPointer>
#include <QVBoxLayout>

namespace softdesk {

ModalOverlay* newCallModal(QWidget* opener, QWidget* callScreen) {
    log.d("newCallModal");
    QWidget* context = callScreen ? callScreen : opener;
    if (!context) return nullptr;
    QWidget* body = call_sheets::sheetBody(context, 0.6);
    body->setObjectName("newCallSheet");
    auto* layout = static_cast<QVBoxLayout*>(body->layout());
    // The book takes the modal height under the header.
    layout->setContentsMargins(16, 8, 16, 0);
    layout->addLayout(call_sheets::header(body, QCoreApplication::translate("softdesk", "New call"), opener));
    // The search text lives as long as the sheet; the book's filters ask the
    // sheet to redraw.
    QPointer<QWidget> sheet(body);
    ContactBookViewOptions options;
    options.isNewCall = true;
    options.setHostState = [sheet] {
        if (sheet) sheet->update();
    };
    options.hostContext = context;
    // The call screen's book: shown as it is, not read again.
    if (auto* view = qobject_cast<CallView*>(callScreen)) options.bloc = view->contactBookBloc();
    options.searchController = new SearchTextController(body);
    auto* book = new ContactBookView(std::move(options), std::nullopt, body);
    book->setFixedHeight(qRound(styles::getModalHeight()));
    layout->addWidget(book);
    layout->addStretch(1);
    return ModalOverlay::open(context, body, ModalOverlay::Placement::sheet, true);
}

}  // namespace softdesk
