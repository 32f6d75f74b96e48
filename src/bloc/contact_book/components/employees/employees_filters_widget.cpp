/*
 * Lays out the filter row of the Employees tab and ties the online box to the bloc. A click sends
 * an event and the accepted value returns through setState, which brings the box in line and
 * passes the state on to the department menu. The widths and the label font depend on the window,
 * so they are set in a callback rather than once in the constructor.
 */
#include "bloc/contact_book/components/employees/employees_filters_widget.h"

#include "app/translations/app_translations.h"
#include "base/app_logs.h"
#include "bloc/contact_book/components/contact_book_search_widget.h"
#include "bloc/contact_book/components/employees/employees_by_department_filter_menu.h"
#include "bloc/contact_book/contact_book_bloc.h"
#include "ui/elements/tr_label.h"
#include "ui/form/search.h"
#include "ui/painting/styles.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>

namespace softdesk {

EmployeesFilters::EmployeesFilters(ContactBookTabArgs args, QWidget* parent)
    : QWidget(parent), _args(std::move(args)) {
    setObjectName(QStringLiteral("EmployeesFilters"));
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(12, 0, 4, 0);
    line->setSpacing(4);
    _search = new ContactBookSearchWidget(_args, ContactBookSearchWidget::HostRedraw::atOnce, this);
    _search->setObjectName(QStringLiteral("EmployeesSearch"));
    line->addWidget(_search);
    // The stretch takes the spare width and pushes the online box and the menu button to the right
    // edge.
    line->addStretch(1);
    _onlineLabel = new TrLabel(QT_TRANSLATE_NOOP("softdesk", "Online"), this);
    _onlineLabel->setObjectName(QStringLiteral("onlineLabel"));
    line->addWidget(_onlineLabel, 0, Qt::AlignVCenter);
    _online = new QCheckBox(this);
    _online->setObjectName(QStringLiteral("onlineBox"));
    // A starting value until the first state arrives; setState then corrects it if the state says
    // otherwise.
    _online->setChecked(true);
    // The clicked signal comes from the user's action and not from setChecked, so a value taken
    // from a state is not sent back as an event.
    connect(_online, &QCheckBox::clicked, this, [this](bool checked) {
        log.d("EmployeesFilters:onOnlineChanged");
        if (_args.bloc && !_args.bloc->isClosed()) _args.bloc->add(ContactBookOnlineFilterEvent{checked});
    });
    line->addWidget(_online, 0, Qt::AlignVCenter);
    _departments = new EmployeesByDepartmentFilter(_args, this);
    line->addWidget(_departments, 0, Qt::AlignVCenter);
    // The search box follows the window's width after each resize; its
    // width of the moment must not keep the window from being made narrower.
    setMinimumWidth(kMinimumWidth);
    followDisplay(this, [this] {
        // In a window 400 wide the box gets 400 * 0.58 = 232.
        const int box = qRound(styles::displayWidth() * kSearchWidthShare);
        _search->setFixedWidth(box);
        // The field needs the same fixed width as the widget around it, so both are set together.
        _search->field()->setFixedWidth(box);
        _onlineLabel->setFont(styles::font(QStringLiteral("Roboto"), styles::getFontSizeMedium(), 600));
    });
}

void EmployeesFilters::setState(const ContactBookLoadedState& state) {
    if (_online->isChecked() != state.onlyOnline) {
        // Keeps the box's other signals, such as toggled, silent while it follows the state.
        const QSignalBlocker block(_online);
        _online->setChecked(state.onlyOnline);
    }
    // Passed on whether or not the online box changed, since the departments or their filter may
    // have.
    _departments->setState(state);
}

}  // namespace softdesk
