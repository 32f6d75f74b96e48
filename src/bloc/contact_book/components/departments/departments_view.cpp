#include "bloc/contact_book/components/departments/departments_view.h"

namespace softdesk {

DepartmentsView::DepartmentsView(ContactBookTabArgs args, QWidget* parent)
    : ContactBookTabView(parent), _args(std::move(args)) {
    setObjectName(QStringLiteral("DepartmentsView"));
}

void DepartmentsView::setState(const ContactBookLoadedState& state) { _state = state; }

}  // namespace softdesk
