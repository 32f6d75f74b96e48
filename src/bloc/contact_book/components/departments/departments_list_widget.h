/*
 * Declares the department row and the list that makes such rows on request. The list owns copies
 * of the departments and of the host text, and each row is built from them by index, so an index
 * is valid only for the latest setRows call.
 */
#pragma once

#include "bloc/contact_book/components/contact_book_list_widget.h"
#include "bloc/contact_book/components/contact_book_tab_view.h"
#include "models/contact_book/department.h"

#include <vector>

class QLabel;

namespace softdesk {

class AvatarButton;
class TileActionButton;

// One department: orange initials, the name over the user's host, and the
// call (or transfer) button of its extension number.
class DepartmentsListRow : public QWidget {
    Q_OBJECT
public:
    // Handed to the base list as the height of a row, so the row's content has to fit into it.
    static constexpr int kHeight = 60;

    DepartmentsListRow(const Department& department, const ContactBookTabArgs& args, const QString& host,
                       QWidget* parent = nullptr);

    AvatarButton* avatar() const { return _avatar; }
    QLabel* title() const { return _title; }
    QLabel* subtitle() const { return _subtitle; }
    TileActionButton* action() const { return _action; }

private:
    AvatarButton* _avatar;
    QLabel* _title;
    QLabel* _subtitle;
    TileActionButton* _action;
};

class DepartmentsList : public ContactBookListWidget {
    Q_OBJECT
public:
    explicit DepartmentsList(ContactBookTabArgs args, QWidget* parent = nullptr);

    // Replaces the whole content; rows whose place, department and host are unchanged are reported
    // to the base as reusable.
    void setRows(std::vector<Department> rows, const QString& host);
    const std::vector<Department>& rows() const { return _rows; }
    // Null when the base has no widget to give for the index.
    DepartmentsListRow* row(int index) const { return qobject_cast<DepartmentsListRow*>(rowWidget(index)); }

private:
    ContactBookTabArgs _args;
    std::vector<Department> _rows;
    QString _host;
};

}  // namespace softdesk
