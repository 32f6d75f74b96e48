/*
 * Applies the filters of a loaded state to its book and shows the outcome in the Employees tab.
 * One pass of setState picks the page, updates the filter row and fills the list, so all three
 * reflect the same state. The filter row lives on the content page, which is why the choice of
 * page looks at the filters and not just at the number of rows.
 */
#include "bloc/contact_book/components/employees/employees_view.h"

#include "base/app_logs.h"
#include "bloc/contact_book/components/employees/employees_filters_widget.h"
#include "bloc/contact_book/components/employees/employees_list_widget.h"
#include "ui/widgets/standard_pages.h"

#include <QCoreApplication>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace softdesk {

namespace {

const char* const kNoEmployeesText =
    QT_TRANSLATE_NOOP("softdesk",
                      "This list of employees is empty. Add the employee to your "
                      "Vexmoor project or contact the administrator.");

}  // namespace

EmployeesView::EmployeesView(ContactBookTabArgs args, QWidget* parent)
    : ContactBookTabView(parent), _args(std::move(args)) {
    setObjectName(QStringLiteral("EmployeesView"));
    _stack = new QStackedLayout(this);
    _content = new QWidget(this);
    auto* column = new QVBoxLayout(_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    _filters = new EmployeesFilters(_args, _content);
    column->addWidget(_filters);
    _list = new EmployeesList(_args, _content);
    column->addWidget(_list, 1);
    // A sibling of the content page, so it covers the filter row as well when it is shown.
    _empty = new EmptyPage(QString::fromLatin1(kNoEmployeesText), this);
    _stack->addWidget(_content);
    _stack->addWidget(_empty);
}

bool EmployeesView::showsEmptyPage() const { return _stack->currentWidget() == _empty; }

void EmployeesView::setState(const ContactBookLoadedState& state) {
    log.d("EmployeesView:setState");
    _state = state;
    std::vector<Employee> rows;
    // With no book there is nothing to filter and the rows stay empty.
    if (state.contactBook)
        rows = state.contactBook->getEmployees(state.search, state.onlyOnline, state.onlyDepartments);
    // If only online colleagues are asked for and none is online, the list is empty but narrowed,
    // so the content page stays and the box can still be unticked. With no filter and no search,
    // an empty result means there is nobody to show.
    const bool narrowed = state.onlyOnline || !state.onlyDepartments.isEmpty() || !state.search.isEmpty();
    _stack->setCurrentWidget(!rows.empty() || narrowed ? _content : _empty);
    _filters->setState(state);
    // The rows are given away last, after the page choice has tested them. The extension goes
    // along because the list needs it to recognise the user's own row.
    _list->setRows(std::move(rows), state.extensionNumber);
}

}  // namespace softdesk
