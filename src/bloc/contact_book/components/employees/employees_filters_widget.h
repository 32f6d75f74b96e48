#pragma once

#include "bloc/contact_book/components/contact_book_tab_view.h"

class QCheckBox;
class QLabel;

namespace softdesk {

class ContactBookSearchWidget;
class EmployeesByDepartmentFilter;

// The Employees tab's filter row: the search field (0.58 of the window
// wide), "Online" with its check box, and the department menu.
class EmployeesFilters : public QWidget {
    Q_OBJECT
public:
    static constexpr double kSearchWidthShare = 0.58;
    static constexpr int kMinimumWidth = 200;

    explicit EmployeesFilters(ContactBookTabArgs args, QWidget* parent = nullptr);

    void setState(const ContactBookLoadedState& state);

    ContactBookSearchWidget* search() const { return _search; }
    QCheckBox* onlineBox() const { return _online; }
    EmployeesByDepartmentFilter* departments() const { return _departments; }

private:
    ContactBookTabArgs _args;
    ContactBookSearchWidget* _search;
    QLabel* _onlineLabel;
    QCheckBox* _online;
    EmployeesByDepartmentFilter* _departments;
};

}  // namespace softdesk
