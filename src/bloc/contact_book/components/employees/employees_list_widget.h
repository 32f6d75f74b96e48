#pragma once

#include "bloc/contact_book/components/contact_book_list_widget.h"
#include "bloc/contact_book/components/contact_book_tab_view.h"
#include "models/contact_book/employee.h"

#include <QColor>

#include <vector>

class QLabel;

namespace softdesk {

class AvatarButton;
class TileActionButton;

// One colleague: the avatar with the presence dot, the name (" (It's you)"
// on the signed-in user's own row), the extension number, and the button
// of the book's mode.
class EmployeesListRow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 64;
    static inline const QColor kOnline = QColor::fromRgba(0xFF4BAE50);
    static inline const QColor kOffline = QColor::fromRgba(0xFFEB5757);

    EmployeesListRow(const Employee& employee, const ContactBookTabArgs& args, const QString& ownExtension,
                     QWidget* parent = nullptr);

    AvatarButton* avatar() const { return _avatar; }
    QLabel* title() const { return _title; }
    // " (It's you)" on the own row, else null.
    QLabel* itsYou() const { return _itsYou; }
    QLabel* subtitle() const { return _subtitle; }
    TileActionButton* action() const { return _action; }

private:
    AvatarButton* _avatar;
    QLabel* _title;
    QLabel* _itsYou = nullptr;
    QLabel* _subtitle;
    TileActionButton* _action;
};

class EmployeesList : public ContactBookListWidget {
    Q_OBJECT
public:
    explicit EmployeesList(ContactBookTabArgs args, QWidget* parent = nullptr);

    void setRows(std::vector<Employee> rows, const QString& ownExtension);
    const std::vector<Employee>& rows() const { return _rows; }
    EmployeesListRow* row(int index) const { return qobject_cast<EmployeesListRow*>(rowWidget(index)); }

private:
    ContactBookTabArgs _args;
    std::vector<Employee> _rows;
    QString _ownExtension;
};

}  // namespace softdesk
