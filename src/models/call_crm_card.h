#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace softdesk {

// The caller's CRM card as the call engine keeps it on a call. The contacts
// layer converts its own CRM record into this one when it hands a card over.
struct CallCrmCard {
    std::optional<int> id;
    QString firstName;
    QString lastName;
    QString patronymic;
    QString contact;
    QString deal;
    QString lead;
    bool integrationIsActive = false;
    bool crmDataIsPresent = false;
    QStringList organizations;

    bool operator==(const CallCrmCard&) const = default;

    // First name, patronymic and last name joined by single blanks; absent
    // when all three are empty.
    std::optional<QString> getClientName() const;
    QString getOrganizationsNames() const { return organizations.join(QStringLiteral(", ")); }
    // Takes over each non-empty link; names, id, flags and organisations stay.
    CallCrmCard withLinksFrom(const CallCrmCard& other) const;
};

}  // namespace softdesk
