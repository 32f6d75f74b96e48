#pragma once

#include "models/contact_book/contact_book.h"

#include <QSet>
#include <QString>

#include <optional>
#include <variant>

namespace softdesk {

// No book yet (the first state), or a load that hides the shown one.
struct ContactBookLoadingState {
    bool operator==(const ContactBookLoadingState&) const = default;
};

// The book on screen with the filters of the Employees tab and the search
// text of all three tabs. The book compares by identity: a fetched book is
// always a new state.
struct ContactBookLoadedState {
    QString extensionNumber;  // the signed-in user's, marks their own row
    QString host;
    ContactBookPtr contactBook;
    bool onlyOnline = true;
    QSet<QString> onlyDepartments;  // ContactBook::kNoDepartment: without department
    QString search;
    bool crmIntegrationExists = false;

    bool operator==(const ContactBookLoadedState&) const = default;

    // An absent field keeps its value; the user's fields are always kept.
    ContactBookLoadedState copyWith(std::optional<ContactBookPtr> newContactBook = std::nullopt,
                                    std::optional<QSet<QString>> newOnlyDepartments = std::nullopt,
                                    std::optional<bool> newOnlyOnline = std::nullopt,
                                    std::optional<QString> newSearch = std::nullopt) const {
        ContactBookLoadedState out = *this;
        if (newContactBook) out.contactBook = std::move(*newContactBook);
        if (newOnlyDepartments) out.onlyDepartments = std::move(*newOnlyDepartments);
        if (newOnlyOnline) out.onlyOnline = *newOnlyOnline;
        if (newSearch) out.search = std::move(*newSearch);
        return out;
    }
};

struct ContactBookErrorState {
    QString message;  // the text form of the caught error

    bool operator==(const ContactBookErrorState&) const = default;
};

using ContactBookState = std::variant<ContactBookLoadingState, ContactBookLoadedState, ContactBookErrorState>;

}  // namespace softdesk
