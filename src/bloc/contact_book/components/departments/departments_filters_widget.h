#pragma once

#include "bloc/contact_book/components/contact_book_search_widget.h"

namespace softdesk {

// The Departments tab's search; the departments are filtered on the device
// once the controller holds the text.
class DepartmentsFilters : public ContactBookSearchWidget {
    Q_OBJECT
public:
    explicit DepartmentsFilters(const ContactBookTabArgs& args, QWidget* parent = nullptr)
        : ContactBookSearchWidget(args, HostRedraw::atOnce, parent) {
        setObjectName(QStringLiteral("DepartmentsFilters"));
    }
};

}  // namespace softdesk
