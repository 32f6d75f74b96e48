/*
 * Builds the department rows and decides, when a new set of departments arrives, which rows made
 * earlier may stay. The list holds the data, while the base list asks the factory given to it for
 * a row widget by index. The factory reads the stored departments and host at the moment it runs,
 * so setRows stores both before it calls reset.
 */
#include "bloc/contact_book/components/departments/departments_list_widget.h"

#include "bloc/contact_book/components/avatar_button.h"
#include "bloc/contact_book/components/contact_book_list_widget.h"
#include "bloc/contact_book/tile/tile_action_button.h"
#include "services/helpers/str_helper.h"
#include "ui/helpers/plain_tool_tip.h"
#include "ui/painting/styles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace softdesk {

DepartmentsListRow::DepartmentsListRow(const Department& department, const ContactBookTabArgs& args,
                                       const QString& host, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("DepartmentsListRow"));
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(16, 0, 4, 0);
    line->setSpacing(12);
    _avatar = new AvatarButton(department.initials(), styles::kOrange, false, this);
    line->addWidget(_avatar, 0, Qt::AlignVCenter);
    auto* column = new QVBoxLayout();
    column->setSpacing(2);
    // Only the label text is cut to the length limit; the tool tip below carries the full name.
    _title = rowTextLabel(StrHelper::ellipsis(styles::getEllipsisFullName(), department.name),
                          styles::getFontSizeMedium(), Qt::black, this);
    _title->setObjectName(QStringLiteral("departmentName"));
    setPlainToolTip(_title, department.name);
    _subtitle = rowTextLabel(host, styles::getFontSizeSmall(), styles::kGrey, this);
    _subtitle->setObjectName(QStringLiteral("departmentHost"));
    // Equal stretches above and below keep the two text lines together in the middle of the fixed
    // row height.
    column->addStretch(1);
    column->addWidget(_title);
    column->addWidget(_subtitle);
    column->addStretch(1);
    line->addLayout(column, 1);
    TileActionButton::Options o;
    o.number = department.extensionNumber;
    // A department has no presence to check here, so its button is enabled in every row, unlike an
    // employee's.
    o.isDisabled = false;
    o.isTransferCall = args.isTransferCall;
    o.closeOnCall = args.isNewCall;
    _action = new TileActionButton(args.voip, o, this);
    line->addWidget(_action, 0, Qt::AlignVCenter);
}

DepartmentsList::DepartmentsList(ContactBookTabArgs args, QWidget* parent)
    : ContactBookListWidget(
          DepartmentsListRow::kHeight,
          [this](int index, QWidget* p) -> QWidget* {
              // This reads members that are constructed after the base class, so it may run only
              // once the constructor is done.
              return new DepartmentsListRow(_rows[std::size_t(index)], _args, _host, p);
          },
          parent),
      _args(std::move(args)) {
    setObjectName(QStringLiteral("DepartmentsList"));
}

void DepartmentsList::setRows(std::vector<Department> rows, const QString& host) {
    // The old rows are moved out first, because reset compares them with the new ones by index.
    std::vector<Department> before = std::move(_rows);
    const bool sameHost = _host == host;
    _rows = std::move(rows);
    _host = host;
    reset(int(_rows.size()), [&](int i) {
        const std::size_t at = std::size_t(i);
        // A row is kept only if the same place holds an equal department and the host is
        // unchanged, as the host is printed in each row. Going from A, B, C to A, C keeps index 0
        // and renews index 1, where B became C.
        return sameHost && at < before.size() && at < _rows.size() && before[at] == _rows[at];
    });
}

}  // namespace softdesk
