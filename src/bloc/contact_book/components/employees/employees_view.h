#pragma once

#include "bloc/contact_book/components/contact_book_tab_view.h"

class QStackedLayout;

namespace softdesk {

class EmployeesFilters;
class EmployeesList;
class EmptyPage;

// The Employees tab of the contact book: the filter row over the
// colleagues that pass it, or the empty page when nothing narrows an empty
// staff list.
class EmployeesView : public ContactBookTabView {
    Q_OBJECT
public:
    explicit EmployeesView(ContactBookTabArgs args, QWidget* parent = nullptr);

    void setState(const ContactBookLoadedState& state) override;

    EmployeesFilters* filters() const { return _filters; }
    EmployeesList* list() const { return _list; }
    EmptyPage* emptyPage() const { return _empty; }
    bool showsEmptyPage() const;

private:
    ContactBookTabArgs _args;
    ContactBookLoadedState _state;
    QStackedLayout* _stack;
    QWidget* _content;
    EmployeesFilters* _filters;
    EmployeesList* _list;
    EmptyPage* _empty;
};

}  // namespace softdesk
