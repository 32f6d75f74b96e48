#pragma once

#include "bloc/contact_book/components/contact_book_tab_view.h"

class QStackedLayout;

namespace softdesk {

class DepartmentsFilters;
class DepartmentsList;
class EmptyPage;

// The Departments tab of the contact book: the search field over the
// departments that match it, or the empty page when the project has none
// and nothing is searched.
class DepartmentsView : public ContactBookTabView {
    Q_OBJECT
public:
    explicit DepartmentsView(ContactBookTabArgs args, QWidget* parent = nullptr);

    void setState(const ContactBookLoadedState& state) override;

    DepartmentsFilters* filters() const { return _filters; }
    DepartmentsList* list() const { return _list; }
    EmptyPage* emptyPage() const { return _empty; }
    bool showsEmptyPage() const;

private:
    ContactBookTabArgs _args;
    ContactBookLoadedState _state;
    QStackedLayout* _stack;
    QWidget* _content;
    DepartmentsFilters* _filters;
    DepartmentsList* _list;
    EmptyPage* _empty;
};

}  // namespace softdesk
