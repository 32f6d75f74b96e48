/*
 * Turns each loaded state into what the Departments tab shows. The search runs here, over the book
 * in the state, and its result both picks the page and fills the list. The filter row and the list
 * share one page of a stack, so they appear and vanish together, with the empty page as the other
 * choice.
 */
#include "bloc/contact_book/components/departments/departments_view.h"

#include "base/app_logs.h"
#include "bloc/contact_book/components/departments/departments_filters_widget.h"
#include "bloc/contact_book/components/departments/departments_list_widget.h"
#include "ui/widgets/standard_pages.h"

#include <QCoreApplication>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace softdesk {

namespace {

// The macro only marks the text for translation and yields it unchanged, so EmptyPage receives the
// source text.
const char* const kNoDepartmentsText = QT_TRANSLATE_NOOP(
    "softdesk",
    "This list of departments is empty. Add the department to your Vexmoor project or contact the "
    "administrator.");

}  // namespace

DepartmentsView::DepartmentsView(ContactBookTabArgs args, QWidget* parent)
    : ContactBookTabView(parent), _args(std::move(args)) {
    setObjectName(QStringLiteral("DepartmentsView"));
    _stack = new QStackedLayout(this);
    _content = new QWidget(this);
    auto* column = new QVBoxLayout(_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    _filters = new DepartmentsFilters(_args, _content);
    _filters->setContentsMargins(12, 0, 12, 0);
    column->addWidget(_filters);
    _list = new DepartmentsList(_args, _content);
    column->addWidget(_list, 1);
    _empty = new EmptyPage(QString::fromLatin1(kNoDepartmentsText), this);
    _stack->addWidget(_content);
    _stack->addWidget(_empty);
}

bool DepartmentsView::showsEmptyPage() const { return _stack->currentWidget() == _empty; }

void DepartmentsView::setState(const ContactBookLoadedState& state) {
    log.d("DepartmentsView:setState");
    _state = state;
    std::vector<Department> rows;
    // Without a book the rows stay empty, which counts as having no departments.
    if (state.contactBook) rows = state.contactBook->getDepartment(state.search);
    // A search without a match keeps the content page, or the field needed to change the search
    // would vanish with it. The choice is made before the rows are moved into the list.
    _stack->setCurrentWidget(!rows.empty() || !state.search.isEmpty() ? _content : _empty);
    _list->setRows(std::move(rows), state.host);
}

}  // namespace softdesk
