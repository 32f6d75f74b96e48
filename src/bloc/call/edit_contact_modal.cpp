/*
 * Routes the client editor over the context's navigator, passing the client id, the number and the
 * CRM flag, plus the engine of the shell the call was made from.
 */
#include "bloc/call/edit_contact_modal.h"

#include "base/app_logs.h"
#include "bloc/call/call_view.h"
#include "bloc/contact_page_client_action/contact_page_client_action_view.h"
#include "bloc/voip/voip_bloc.h"
#include "ui/navigation/navigator.h"

namespace softdesk {

void editContact(QWidget* opener, long long clientId, QWidget* context, bool crmIntegration,
                 const QString& number) {
    log.d("editContact " + QString::number(clientId));
    if (!context || !Navigator::of(context)) return;
    EditContactPageClientActionArgs args;
    args.contactId = clientId;
    args.number = number;
    args.crmIntegrationExists = crmIntegration;
    args.isDisabledSave = false;
    // The shell is looked up from the opener first and from the context when there is no opener;
    // with no shell found the editor gets a null engine.
    const std::optional<CorePageContext> shell = CallView::contextOf(opener ? opener : context);
    args.openerBloc = shell ? shell->voip : nullptr;
    ContactPageClientActionView::route(context, args);
}

}  // namespace softdesk
