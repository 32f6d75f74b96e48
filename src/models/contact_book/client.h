#pragma once

#include "models/contact_book/client_contact.h"

#include <QString>

#include <optional>

namespace softdesk {

// One client of the mini CRM (a JSON-LD document of the service).
struct Client {
    QString iri;
    QString resourceType;
    std::optional<long long> id;
    long long projectId = 0;
    QString fullName;
    std::optional<QString> contactLink;
    std::optional<QString> leadLink;
    std::optional<QString> dealLink;
    std::optional<QString> responsible;
    std::optional<QString> externalId;
    std::optional<QString> leadId;
    std::optional<QString> staffId;
    std::optional<QString> googleClientId;
    std::optional<QString> origin;
    std::optional<QString> syncedAt;
    ClientContacts contactDirections;
    Organizations organizations;

    bool operator==(const Client&) const = default;

    static constexpr int kMaxDirectionsPerType = 5;

    // Throws ModelError for a missing required member or a mistyped value.
    static Client fromJson(const Json& j);

    Client copyWith(ClientContacts contactDirections) const;

    // `contact` appended to the list of `type` while it holds fewer than 5.
    static Client addNewContact(const Client& client, const ClientContact& contact, ClientContactType type);
    // An unsaved client holding only `contact`.
    static Client newClientFromTemplate(const ClientContact& contact, const QString& fullName,
                                        const std::optional<QString>& googleClientId, long long projectId);

    bool hasPhone() const { return !contactDirections.phones.empty(); }
    bool hasEmail() const { return !contactDirections.emails.empty(); }
    bool hasMessenger() const { return !contactDirections.messengers.empty(); }
    bool hasAnyContact() const { return hasPhone() || hasEmail() || hasMessenger(); }
    bool hasMainContact() const { return hasPhone() || hasEmail(); }
    // The first phone, else the first e-mail.
    std::optional<ClientContact> mainContact() const;
    std::optional<ClientContact> getMainPhone() const;
};

}  // namespace softdesk
