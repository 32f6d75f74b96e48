#include "bloc/call/new_call_modal.h"

#include "base/app_logs.h"
#include "bloc/call/call_sheet_widget.h"
#include "ui/widgets/modal_overlay.h"
#include "ui/widgets/standard_pages.h"

#include <QCoreApplication>
#include <QVBoxLayout>

namespace softdesk {

ModalOverlay* newCallModal(QWidget* opener, QWidget* callScreen) {
    log.d("newCallModal");
    QWidget* context = callScreen ? callScreen : opener;
    if (!context) return nullptr;
    QWidget* body = call_sheets::sheetBody(context, 0.6);
    body->setObjectName("newCallSheet");
    auto* layout = static_cast<QVBoxLayout*>(body->layout());
    layout->addLayout(call_sheets::header(body, QCoreApplication::translate("softdesk", "New call"), opener));
    // The contact book's picking arrives with the contact-book screens.
    layout->addWidget(new ComingSoon(body), 1);
    return ModalOverlay::open(context, body, ModalOverlay::Placement::sheet, true);
}

}  // namespace softdesk
