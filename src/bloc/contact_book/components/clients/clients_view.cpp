#include "bloc/contact_book/components/clients/clients_view.h"

namespace softdesk {

ClientsView::ClientsView(ContactBookTabArgs args, QWidget* parent)
    : ContactBookTabView(parent), _args(std::move(args)) {
    setObjectName(QStringLiteral("ClientsView"));
}

void ClientsView::setState(const ContactBookLoadedState& state) { _state = state; }

}  // namespace softdesk
