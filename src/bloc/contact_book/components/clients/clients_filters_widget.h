#pragma once

#include "bloc/contact_book/components/contact_book_search_widget.h"

namespace softdesk {

// The Clients tab's search: sent to the mini CRM, so the host redraws once
// the search has gone out.
class ClientsFilters : public ContactBookSearchWidget {
    Q_OBJECT
public:
    explicit ClientsFilters(const ContactBookTabArgs& args, QWidget* parent = nullptr)
        : ContactBookSearchWidget(args, HostRedraw::afterSend, parent) {
        setObjectName(QStringLiteral("ClientsFilters"));
    }
};

}  // namespace softdesk
