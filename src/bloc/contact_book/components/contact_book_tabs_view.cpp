/*
 * Builds the tabs that the options call for, each a page in the stack with a label in the bar, and
 * passes later states on to all of them. The bar leads: its currentChanged signal switches the
 * page and then checks that the shared search text matches the filter in force. Bar, stack and
 * _tabs are linked by index alone, so they must be filled in the same order.
 */
#include "bloc/contact_book/components/contact_book_tabs_view.h"

#include "app/translations/app_translations.h"
#include "base/app_logs.h"
#include "bloc/contact_book/components/clients/clients_view.h"
#include "bloc/contact_book/components/contact_book_search_widget.h"
#include "bloc/contact_book/components/departments/departments_view.h"
#include "bloc/contact_book/components/employees/employees_view.h"
#include "bloc/contact_book/contact_book_bloc.h"
#include "bloc/contact_book/contact_book_view.h"
#include "ui/painting/styles.h"

#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

namespace softdesk {

namespace {

// These are only marked for translation here; the labels go through trKey when the tab is added.
const char* const kClientsTab = QT_TRANSLATE_NOOP("softdesk", "Clients");
const char* const kEmployeesTab = QT_TRANSLATE_NOOP("softdesk", "Employees");
const char* const kDepartmentsTab = QT_TRANSLATE_NOOP("softdesk", "Departments");

// Space above the tab bar when it is shown.
constexpr int kAppBarHeight = 10;

}  // namespace

// The single-tab modes are tested first, so they win if a two-tab flag is set as well. The
// constructor picks its tabs by its own tests on these options, so a change to one needs the same
// change in the other.
int ContactBookTabsView::tabCount(const ContactBookViewOptions& o) {
    if (o.isAddToExistingContact || o.isTransferDialog) return 1;
    if (o.isNewCall || o.isTransferCall) return 2;
    return 3;
}

ContactBookTabsView::ContactBookTabsView(const ContactBookViewOptions& o, ContactBookTabArgs args,
                                         const ContactBookLoadedState& state, QWidget* parent)
    : QWidget(parent), _bloc(args.bloc), _search(args.searchController), _state(state) {
    setObjectName(QStringLiteral("ContactBookTabsView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    _appBar = new QWidget(this);
    _appBar->setObjectName(QStringLiteral("contactBookAppBar"));
    auto* appBar = new QVBoxLayout(_appBar);
    appBar->setContentsMargins(8, kAppBarHeight, 8, 0);
    appBar->setSpacing(0);
    _bar = new QTabBar(_appBar);
    _bar->setObjectName(QStringLiteral("contactBookTabBar"));
    _bar->setExpanding(false);
    // Labels are not shortened, so a bar too narrow for them needs buttons to scroll.
    _bar->setUsesScrollButtons(true);
    _bar->setDrawBase(false);
    _bar->setElideMode(Qt::ElideNone);
    _bar->setCursor(Qt::PointingHandCursor);
    appBar->addWidget(_bar, 0, Qt::AlignLeft);
    layout->addWidget(_appBar);

    _stack = new QStackedWidget(this);
    layout->addWidget(_stack, 1);

    // Each tab gets the state right away, since setState below skips a state equal to the one
    // stored here. The stack takes ownership of the page, and _tabs keeps plain pointers.
    const auto add = [this](ContactBookTabView* tab, const char* label) {
        _tabs.push_back(tab);
        _stack->addWidget(tab);
        _bar->addTab(trKey(QString::fromUtf8(label)));
        tab->setState(_state);
    };
    if (o.isAddToExistingContact || o.isMainPage) add(new ClientsView(args), kClientsTab);
    if (o.isNewCall || o.isTransferCall || o.isMainPage || o.isTransferDialog)
        add(new EmployeesView(args), kEmployeesTab);
    if (o.isNewCall || o.isTransferCall || o.isMainPage) add(new DepartmentsView(args), kDepartmentsTab);

    // With one tab there is nothing to choose: no bar at all.
    _appBar->setVisible(_tabs.size() > 1);
    // Connected only after the tabs are added, because the first addTab makes that tab current and
    // emits currentChanged, which would start a search check during construction. Slots run in the
    // order of connection, so the page has changed before the check runs.
    connect(_bar, &QTabBar::currentChanged, _stack, &QStackedWidget::setCurrentIndex);
    connect(_bar, &QTabBar::currentChanged, this, [this] { _searchAsShown(); });
    restyle();
}

// Settles a difference between the shared text and the active filter when the tab changes. With
// the filter "abc", a shown "abcd" is sent at once without the debounce, while a shown "ab" is too
// short and is put back to "abc".
void ContactBookTabsView::_searchAsShown() {
    if (!_search || !_bloc || _bloc->isClosed()) return;
    // The bloc's own state may be newer than the copy kept here; the copy serves when the bloc is
    // not in a loaded state.
    const auto* loaded = std::get_if<ContactBookLoadedState>(&_bloc->state());
    const QString filtered = loaded ? loaded->search : _state.search;
    const QString shown = _search->text();
    // A wait of another tab's field ends here: the text shown decides now.
    for (ContactBookSearchWidget* field : findChildren<ContactBookSearchWidget*>())
        field->cancelPending();
    if (shown == filtered) return;
    log.d("ContactBookTabsView:_searchAsShown");
    if (ContactBookSearchWidget::isSearchText(shown)) {
        _bloc->add(ContactBookClientsSearchEvent{shown});
    } else {
        // The fields follow through the controller's signal, which does not count as typing, so
        // the restored text is not sent again.
        _search->setText(filtered);
    }
}

// An equal state stops here and spares the tabs an update. Otherwise hidden tabs are updated too,
// so a switch finds them current.
void ContactBookTabsView::setState(const ContactBookLoadedState& state) {
    if (state == _state) return;
    _state = state;
    for (ContactBookTabView* tab : _tabs)
        tab->setState(_state);
}

// Must run after the tabs are added, since the app bar's height depends on their number: 0 for a
// single tab, else the bar plus the space above it. The radius is half the height, so 32 gives 16
// and fully round ends. pixelSize is -1 for a font sized in points, and the side padding then
// falls back to 12.
void ContactBookTabsView::restyle() {
    const int height = qRound(styles::getSizeTabMenu());
    const styles::TextStyle label = styles::getTextStyleForTabsIndicator();
    _bar->setFont(label.font);
    _bar->setFixedHeight(height);
    _appBar->setFixedHeight(_tabs.size() > 1 ? kAppBarHeight + height : 0);
    // The chosen tab is a filled green pill with white text.
    _bar->setStyleSheet(
        QStringLiteral("QTabBar::tab { background: transparent; color: %1; border: none; "
                       "border-radius: %2px; padding: 0 %3px; height: %4px; margin-right: 4px; }"
                       "QTabBar::tab:selected { background: %5; color: white; }")
            .arg(styles::css(styles::kText))
            .arg(height / 2)
            .arg(qRound(label.font.pixelSize() > 0 ? label.font.pixelSize() : 12.0))
            .arg(height)
            .arg(styles::css(styles::kGreen)));
}

// The meta-object yields the qualified class name, and the last section drops the namespace:
// "softdesk::ClientsView" becomes "ClientsView".
QStringList ContactBookTabsView::tabNames() const {
    QStringList out;
    for (ContactBookTabView* tab : _tabs)
        out << QString::fromLatin1(tab->metaObject()->className()).section("::", -1);
    return out;
}

QStringList ContactBookTabsView::tabLabels() const {
    QStringList out;
    for (int i = 0; i < _bar->count(); ++i)
        out << _bar->tabText(i);
    return out;
}

ContactBookTabView* ContactBookTabsView::tab(int index) const {
    return index >= 0 && index < int(_tabs.size()) ? _tabs[size_t(index)] : nullptr;
}

int ContactBookTabsView::currentIndex() const { return _stack->currentIndex(); }

// Goes through the bar so that the page and the search check follow from its signal; setting the
// stack directly would leave the bar on the old tab.
void ContactBookTabsView::setCurrentIndex(int index) { _bar->setCurrentIndex(index); }

}  // namespace softdesk
