/*
 * Builds client records from service JSON or from a single contact, and makes changed copies that
 * leave the source client untouched. Client::fromJson hands the direction and organization lists
 * to their own readers, so an element that one of them rejects fails the whole client.
 */
#include "models/contact_book/client.h"

namespace softdesk {

Client Client::fromJson(const Json& j) {
    constexpr const char* r = "Client";
    Client c;
    c.iri = json::requireString(j, r, "@id");
    c.resourceType = json::requireString(j, r, "@type");
    c.id = json::optionalInt(j, r, "id");
    c.projectId = json::requireInt(j, r, "projectId");
    c.fullName = json::requireString(j, r, "fullName");
    c.contactLink = json::optionalString(j, r, "contactLink");
    c.leadLink = json::optionalString(j, r, "leadLink");
    c.dealLink = json::optionalString(j, r, "dealLink");
    c.responsible = json::optionalString(j, r, "responsible");
    c.externalId = json::optionalString(j, r, "externalId");
    c.leadId = json::optionalString(j, r, "leadId");
    c.staffId = json::optionalString(j, r, "staffId");
    c.googleClientId = json::optionalString(j, r, "googleClientId");
    c.origin = json::optionalString(j, r, "origin");
    c.syncedAt = json::optionalString(j, r, "syncedAt");
    c.contactDirections = ClientContacts::fromJson(json::requireArray(j, r, "contactDirections"));
    c.organizations = Organizations::fromJson(json::requireArray(j, r, "organizations"));
    return c;
}

// Replaces all four direction lists, `others` included. New directions should therefore be derived
// from the current ones, or the kept directions are lost from the copy.
Client Client::copyWith(ClientContacts newDirections) const {
    Client out = *this;
    out.contactDirections = std::move(newDirections);
    return out;
}

Client Client::addNewContact(const Client& client, const ClientContact& contact, ClientContactType type) {
    Client out = client;
    // The list follows the `type` argument, not contact.type, and belongs to the copy. Anything
    // but phone and email lands among the messengers. With 4 entries the contact becomes the
    // fifth; with 5 the copy comes back unchanged.
    auto& list = type == ClientContactType::phone   ? out.contactDirections.phones
                 : type == ClientContactType::email ? out.contactDirections.emails
                                                    : out.contactDirections.messengers;
    if (list.size() < static_cast<std::size_t>(kMaxDirectionsPerType)) list.push_back(contact);
    return out;
}

Client Client::newClientFromTemplate(const ClientContact& contact, const QString& fullName,
                                     const std::optional<QString>& googleClientId, long long projectId) {
    Client c;
    c.iri = "";
    c.resourceType = "";
    c.projectId = projectId;
    c.fullName = fullName;
    c.googleClientId = googleClientId;
    // The links are present but empty, which does not compare equal to an unset optional. The id
    // and the other optional members stay unset.
    c.contactLink = "";
    c.leadLink = "";
    c.dealLink = "";
    switch (contact.type) {
    case ClientContactType::phone: c.contactDirections.phones.push_back(contact); break;
    case ClientContactType::email: c.contactDirections.emails.push_back(contact); break;
    default: c.contactDirections.messengers.push_back(contact); break;
    }
    return c;
}

// A client with only messengers has no main contact, in agreement with hasMainContact(). The
// checks come first because front() on an empty vector is undefined.
std::optional<ClientContact> Client::mainContact() const {
    if (hasPhone()) return contactDirections.phones.front();
    if (hasEmail()) return contactDirections.emails.front();
    return std::nullopt;
}

std::optional<ClientContact> Client::getMainPhone() const {
    if (hasPhone()) return contactDirections.phones.front();
    return std::nullopt;
}

}  // namespace softdesk
