#pragma once

#include "bloc/contact_book/components/contact_book_tab_view.h"
#include "bloc/contact_book/contact_book_state.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <vector>

class QStackedWidget;
class QTabBar;

namespace softdesk {

struct ContactBookViewOptions;

// The tab frame of a loaded book: the tabs of the mode (Clients, Employees,
// Departments, in this order, as the mode has them), with the tab bar shown
// only when there is more than one. The tabs are made once and handed
// every new loaded state.
class ContactBookTabsView : public QWidget {
    Q_OBJECT
public:
    ContactBookTabsView(const ContactBookViewOptions& options, ContactBookTabArgs args,
                        const ContactBookLoadedState& state, QWidget* parent = nullptr);

    // The number of tabs of a mode.
    static int tabCount(const ContactBookViewOptions& options);

    void setState(const ContactBookLoadedState& state);
    // Sizes and fonts after a change of the window size.
    void restyle();

    QTabBar* tabBar() const { return _bar; }
    QWidget* appBar() const { return _appBar; }
    // The tab class names in order ("ClientsView", ...).
    QStringList tabNames() const;
    QStringList tabLabels() const;
    ContactBookTabView* tab(int index) const;
    int currentIndex() const;
    void setCurrentIndex(int index);

private:
    // The tab chosen filters by the search text the fields show: a text
    // worth a search is sent at once; a shorter one, which searches
    // nothing, gives way to the search the tabs filter by.
    void _searchAsShown();

    QPointer<ContactBookBloc> _bloc;
    SearchTextController* _search;
    QWidget* _appBar;
    QTabBar* _bar;
    QStackedWidget* _stack;
    std::vector<ContactBookTabView*> _tabs;
    ContactBookLoadedState _state;
};

}  // namespace softdesk
