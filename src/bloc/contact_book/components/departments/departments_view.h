#pragma once

#include "bloc/contact_book/components/contact_book_tab_view.h"

namespace softdesk {

// The Departments tab of the contact book.
class DepartmentsView : public ContactBookTabView {
    Q_OBJECT
public:
    explicit DepartmentsView(ContactBookTabArgs args, QWidget* parent = nullptr);

    void setState(const ContactBookLoadedState& state) override;

private:
    ContactBookTabArgs _args;
    ContactBookLoadedState _state;
};

}  // namespace softdesk
