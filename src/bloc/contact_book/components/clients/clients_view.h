#pragma once

#include "bloc/contact_book/components/contact_book_tab_view.h"

class QStackedLayout;

namespace softdesk {

class ClientsFilters;
class ClientsList;
class EmptyPage;

// The Clients tab of the contact book: the search field over the list of
// mini-CRM clients, or the empty page when the project has no client and
// nothing is searched.
class ClientsView : public ContactBookTabView {
    Q_OBJECT
public:
    explicit ClientsView(ContactBookTabArgs args, QWidget* parent = nullptr);

    void setState(const ContactBookLoadedState& state) override;

    ClientsFilters* filters() const { return _filters; }
    ClientsList* list() const { return _list; }
    EmptyPage* emptyPage() const { return _empty; }
    bool showsEmptyPage() const;

private:
    ContactBookTabArgs _args;
    ContactBookLoadedState _state;
    QStackedLayout* _stack;
    QWidget* _content;
    ClientsFilters* _filters;
    ClientsList* _list;
    EmptyPage* _empty;
};

}  // namespace softdesk
