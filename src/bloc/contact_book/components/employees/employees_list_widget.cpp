/*
 * Builds the employee rows and renews only those that a new set of employees or a new own
 * extension affects. What a row lets the user do is fixed when it is built, from the employee, the
 * tab's arguments and the own extension. A row is therefore replaced, not updated, when one of its
 * inputs changes. The list stores the new data before reset, because the row factory reads it from
 * the members.
 */
#include "bloc/contact_book/components/employees/employees_list_widget.h"

#include "app/translations/app_translations.h"
#include "base/app_logs.h"
#include "bloc/contact_book/components/avatar_button.h"
#include "bloc/contact_book/components/contact_book_list_widget.h"
#include "bloc/contact_book/tile/tile_action_button.h"
#include "bloc/contact_book/tile/tile_routes_view.h"
#include "services/helpers/str_helper.h"
#include "ui/helpers/plain_tool_tip.h"
#include "ui/painting/styles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace softdesk {

namespace {

// The own row's name is cut shorter to leave room for " (It's you)".
constexpr int kItsYouRoom = 9;

}  // namespace

EmployeesListRow::EmployeesListRow(const Employee& employee, const ContactBookTabArgs& args,
                                   const QString& ownExtension, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("EmployeesListRow"));
    // The user's own extension disables the row's actions; the staff id
    // (isCurrentUser) marks the name.
    const bool ownRow = employee.extensionNumber == ownExtension;
    // Any status other than online counts as offline, both for the dot and for the button.
    const bool online = employee.status == EmployeeStatus::online;
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(16, 0, 4, 0);
    line->setSpacing(12);

    // In the transfer dialog the avatar is plain: it gets no click handler and opens no page.
    const bool avatarActs = !args.isTransferDialog;
    _avatar = new AvatarButton(employee.initials(), styles::kGreen, avatarActs, this);
    _avatar->setPresence(online ? kOnline : kOffline);
    if (avatarActs) {
        // The click handler keeps its own copy of these values, so it does not rely on the
        // constructor's reference arguments, which are gone by then.
        const ContactPageArgs page{employee, ownRow, args.isTransferCall, args.isNewCall};
        // A guarded pointer turns null when the host widget is destroyed, which the handler tests
        // before opening the page.
        QPointer<QWidget> context = args.hostContext;
        connect(_avatar, &QAbstractButton::clicked, this, [context, page] {
            log.d("EmployeesListRow:onAvatarPressed");
            // The opener (a call screen under its sheet) may be gone.
            if (context) tile_routes::openEmployeePage(context, page);
        });
    }
    line->addWidget(_avatar, 0, Qt::AlignVCenter);

    auto* column = new QVBoxLayout();
    column->setSpacing(2);
    auto* titleLine = new QHBoxLayout();
    titleLine->setSpacing(0);
    // With a limit of 30 characters the user's own name is cut at 30 - 9 = 21, any other name at
    // 30.
    const int room = styles::getEllipsisFullName() - (employee.isCurrentUser ? kItsYouRoom : 0);
    _title = rowTextLabel(StrHelper::ellipsis(room, employee.fio), styles::getFontSizeLarge(), styles::kText,
                          this);
    _title->setObjectName(QStringLiteral("employeeName"));
    setPlainToolTip(_title, employee.fio);
    titleLine->addWidget(_title);
    if (employee.isCurrentUser) {
        // A label of its own lets the mark be grey beside the name and keeps it whole when the
        // name is cut.
        _itsYou = rowTextLabel(trKey(" (It's you)"), styles::getFontSizeLarge(), styles::kGrey, this);
        _itsYou->setObjectName(QStringLiteral("itsYou"));
        titleLine->addWidget(_itsYou);
    }
    titleLine->addStretch(1);
    _subtitle = rowTextLabel(trKey("Ext. number") + QStringLiteral(": ") + employee.extensionNumber,
                             styles::getFontSizeMedium(), styles::kGrey, this);
    _subtitle->setObjectName(QStringLiteral("extensionNumber"));
    column->addStretch(1);
    column->addLayout(titleLine);
    column->addWidget(_subtitle);
    column->addStretch(1);
    line->addLayout(column, 1);

    TileActionButton::Options o;
    o.number = employee.extensionNumber;
    // A call needs a colleague who is online and is not the user: online with another extension
    // gives false, offline or the own extension gives true.
    o.isDisabled = ownRow || !online;
    o.isTransferCall = args.isTransferCall;
    o.closeOnCall = args.isNewCall;
    o.isTransferDialog = args.isTransferDialog;
    // The dialog has its own flag, which leaves presence out: an offline colleague sets isDisabled
    // but not this one.
    o.isTransferDialogDisabled = ownRow;
    // These fields identify the dialog and the colleague for the button; they are filled in every
    // mode, and the flags above tell it which mode applies.
    o.dialogId = args.dialogId;
    o.tarnId = employee.tarnId;
    o.fio = employee.fio;
    o.hostBloc = args.hostBloc;
    _action = new TileActionButton(args.voip, o, this);
    line->addWidget(_action, 0, Qt::AlignVCenter);
}

EmployeesList::EmployeesList(ContactBookTabArgs args, QWidget* parent)
    : ContactBookListWidget(
          EmployeesListRow::kHeight,
          [this](int index, QWidget* p) -> QWidget* {
              // Reads the current members by index, so it must not run before the constructor is
              // done or with an index from an earlier, longer list.
              return new EmployeesListRow(_rows[std::size_t(index)], _args, _ownExtension, p);
          },
          parent),
      _args(std::move(args)) {
    setObjectName(QStringLiteral("EmployeesList"));
}

void EmployeesList::setRows(std::vector<Employee> rows, const QString& ownExtension) {
    // The previous rows are kept aside until reset has compared them with the new ones.
    std::vector<Employee> before = std::move(_rows);
    // The own extension decides which row has its actions disabled, so a change of it makes every
    // row out of date, even for equal employees.
    const bool sameOwner = _ownExtension == ownExtension;
    _rows = std::move(rows);
    _ownExtension = ownExtension;
    // A colleague who stays in the same place keeps the row made for them.
    reset(int(_rows.size()), [&](int i) {
        const std::size_t at = std::size_t(i);
        // The bounds come before the comparison: growing from 2 rows to 3, index 2 has no earlier
        // row, so the test stops there and a new one is made. An employee whose status changed is
        // expected to compare unequal, and so gets a new dot and button.
        return sameOwner && at < before.size() && at < _rows.size() && before[at] == _rows[at];
    });
}

}  // namespace softdesk
