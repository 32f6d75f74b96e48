#include "bloc/contact_book/components/employees/employees_view.h"

namespace softdesk {

EmployeesView::EmployeesView(ContactBookTabArgs args, QWidget* parent)
    : ContactBookTabView(parent), _args(std::move(args)) {
    setObjectName(QStringLiteral("EmployeesView"));
}

void EmployeesView::setState(const ContactBookLoadedState& state) { _state = state; }

}  // namespace softdesk
