#include "bloc/call/edit_contact_modal.h"

#include "base/app_logs.h"
#include "ui/navigation/navigator.h"
#include "ui/widgets/standard_pages.h"

namespace softdesk {

void editContact(QWidget*, int clientId, QWidget* context, bool, const QString&) {
    log.d("editContact " + QString::number(clientId));
    if (!context) return;
    Navigator* navigator = Navigator::of(context);
    if (!navigator) return;
    // The client editor arrives with the contact-book screens.
    navigator->push(QStringLiteral("ContactPageClientActionView"), new ComingSoon(), QVariant(clientId));
}

}  // namespace softdesk
