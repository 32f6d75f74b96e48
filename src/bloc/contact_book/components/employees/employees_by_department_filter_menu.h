#pragma once

#include "bloc/contact_book/components/contact_book_tab_view.h"

#include <QCheckBox>
#include <QHash>
#include <QMenu>
#include <QPointer>
#include <QToolButton>

namespace softdesk {

// The Employees tab's department filter: a grey filter icon opening a menu
// of every department of the book and "No department", each with a check
// box ticked when the filter holds it. The menu stays open while boxes are
// changed; a tap on an item beside its box closes it.
class EmployeesByDepartmentFilter : public QToolButton {
    Q_OBJECT
public:
    static constexpr int kItemHeight = 48;

    explicit EmployeesByDepartmentFilter(ContactBookTabArgs args, QWidget* parent = nullptr);

    void setState(const ContactBookLoadedState& state) { _state = state; }
    // Builds the items from the state and shows the menu (without blocking).
    void openMenu();
    QMenu* menu() const { return _menu; }
    // The check box of an item of the open menu, by department id ("none"
    // for the employees without department).
    QCheckBox* checkBox(const QString& departmentId) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void addItem(const QString& id, const QString& name);

    ContactBookTabArgs _args;
    ContactBookLoadedState _state;
    QPointer<QMenu> _menu;
    QHash<QString, QPointer<QCheckBox>> _boxes;
};

}  // namespace softdesk
