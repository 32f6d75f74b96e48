#pragma once

#include "models/contact_book/client_contact.h"

#include <QString>

#include <optional>
#include <vector>

namespace softdesk {

// The named values of CRMCallData::copyWith; unset ones keep the card's.
struct CRMCallDataChanges {
    std::optional<QString> firstName = std::nullopt;
    std::optional<QString> lastName = std::nullopt;
    std::optional<QString> patronymic = std::nullopt;
    std::optional<bool> integrationIsActive = std::nullopt;
    std::optional<bool> crmDataIsPresent = std::nullopt;
};

// A caller's CRM card. Read from the server's CRM lookup, from the "crmData"
// server event and from a mini-CRM client record (their key names differ).
struct CRMCallData {
    std::optional<long long> id;
    QString firstName;
    QString lastName;
    QString patronymic;
    QString contact;
    QString deal;
    QString lead;
    bool integrationIsActive = false;
    bool crmDataIsPresent = false;
    std::vector<Organization> organizations;

    bool operator==(const CRMCallData&) const = default;

    // Throws ModelError for a value of another type.
    static CRMCallData fromJson(const Json& j);

    // The links replace the old ones unless empty; the names when given and
    // not empty; the flags when given. `id` and organisations stay.
    using Changes = CRMCallDataChanges;
    CRMCallData copyWith(const QString& contact, const QString& deal, const QString& lead,
                         const Changes& changes = {}) const;

    // First name, patronymic and last name with runs of blanks reduced and
    // trimmed; none when all three are empty.
    std::optional<QString> getClientName() const;
    QString getOrganizationsNames() const;
};

}  // namespace softdesk
