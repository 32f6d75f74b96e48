/*
 * Builds a fresh menu of check boxes from the last state each time the button is clicked, and
 * turns each tick into an event for the bloc. The filter itself is not changed here: the boxes
 * report to the bloc, and the outcome comes back through setState. A state that arrives while the
 * menu is open is only stored, and the next opening reads it.
 */
#include "bloc/contact_book/components/employees/employees_by_department_filter_menu.h"

#include "app/translations/app_translations.h"
#include "base/app_logs.h"
#include "bloc/contact_book/contact_book_bloc.h"
#include "ui/helpers/popup_placement.h"
#include "ui/painting/icons.h"
#include "ui/painting/styles.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QWidgetAction>

namespace softdesk {

EmployeesByDepartmentFilter::EmployeesByDepartmentFilter(ContactBookTabArgs args, QWidget* parent)
    : QToolButton(parent), _args(std::move(args)) {
    setObjectName(QStringLiteral("EmployeesByDepartmentFilter"));
    setAutoRaise(true);
    setCursor(Qt::PointingHandCursor);
    setIconSize(QSize(24, 24));
    setIcon(kitIcon(QStringLiteral("filter_list"), styles::kGrey, 24));
    connect(this, &QToolButton::clicked, this, [this] { openMenu(); });
}

void EmployeesByDepartmentFilter::openMenu() {
    log.d("EmployeesByDepartmentFilter:openMenu");
    // Deletion is deferred to the event loop, so the old menu may still exist while the new one is
    // filled; the pointer and the box table must therefore be replaced at once.
    if (_menu) _menu->deleteLater();
    _boxes.clear();
    _menu = new QMenu(this);
    _menu->setObjectName(QStringLiteral("EmployeesByDepartmentMenu"));
    if (_state.contactBook)
        for (const Department& department : _state.contactBook->departments)
            addItem(department.id, department.name);
    // Added even when there is no book, so the menu has at least this item.
    addItem(QString::fromLatin1(ContactBook::kNoDepartment), trKey("No department"));
    keepMenuInWindow(_menu);
    // The point is the button's lower left corner, so the menu opens right below it. The call
    // returns at once.
    _menu->popup(mapToGlobal(QPoint(0, height())));
}

void EmployeesByDepartmentFilter::addItem(const QString& id, const QString& name) {
    auto* item = new QWidget(_menu);
    item->setObjectName(QStringLiteral("department_") + id);
    item->setFixedHeight(kItemHeight);
    item->setMinimumWidth(200);
    auto* line = new QHBoxLayout(item);
    line->setContentsMargins(16, 0, 12, 0);
    auto* label = new QLabel(name, item);
    // Plain text keeps a name that contains markup from being rendered as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setFont(styles::font(QStringLiteral("Roboto"), styles::getFontSizeMedium()));
    line->addWidget(label);
    line->addStretch(1);
    auto* box = new QCheckBox(item);
    box->setObjectName(QStringLiteral("check"));
    // Set before the signal is connected, so showing the current filter sends no event.
    box->setChecked(_state.onlyDepartments.contains(id));
    _boxes.insert(id, box);
    line->addWidget(box);
    connect(box, &QCheckBox::toggled, this, [this, id](bool ticked) {
        log.d("EmployeesByDepartmentFilter:onChanged " + id);
        // The host is told of the change even if the bloc is gone or closed; only the event
        // depends on the bloc.
        if (_args.setHostState) _args.setHostState();
        if (!_args.bloc || _args.bloc->isClosed()) return;
        if (ticked)
            _args.bloc->add(ContactBookAddDepartmentFilterEvent{id});
        else
            _args.bloc->add(ContactBookRemoveDepartmentFilterEvent{id});
    });
    // The check box handles its own clicks, so the filter sees just the releases that reach the
    // item itself, including those the label passes on.
    item->installEventFilter(this);
    auto* action = new QWidgetAction(_menu);
    action->setDefaultWidget(item);
    _menu->addAction(action);
}

bool EmployeesByDepartmentFilter::eventFilter(QObject* watched, QEvent* event) {
    // A tap on the item beside its check box closes the menu unchanged.
    if (event->type() == QEvent::MouseButtonRelease && _menu && watched->parent() == _menu) _menu->close();
    // The release is watched, not swallowed: it goes on to the usual handling.
    return QToolButton::eventFilter(watched, event);
}

QCheckBox* EmployeesByDepartmentFilter::checkBox(const QString& departmentId) const {
    // Null before the first opening, and for an id that has no item. A closed menu still answers
    // until the next opening replaces it.
    return _menu ? _boxes.value(departmentId).data() : nullptr;
}

}  // namespace softdesk
