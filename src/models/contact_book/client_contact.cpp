/*
 * Reads contact directions and organizations from JSON and sorts the directions into one list per
 * type. A direction's type name is looked up first; it decides whether the element is parsed into
 * a ClientContact or kept raw in `others`. The raw form is what toSaveJson later works from. The
 * changing methods return copies, and `others` passes through them as it was.
 */
#include "models/contact_book/client_contact.h"

#include <QRandomGenerator>

namespace softdesk {

namespace {

// Indexed by the enum's numeric value in both directions, so the order must match
// ClientContactType. A new type needs an entry here and a higher bound in
// clientContactTypeFromWire.
constexpr const char* kTypes[] = {"phone", "email", "messenger", "unknown"};

}  // namespace

QString clientContactTypeWireName(ClientContactType type) { return kTypes[static_cast<int>(type)]; }

QString clientContactTypeText(ClientContactType type) {
    return "ClientContactType." + clientContactTypeWireName(type);
}

std::optional<ClientContactType> clientContactTypeFromWire(const QString& name) {
    // The table is in lower case, so lowering the input is enough: "Email" becomes "email",
    // matches index 1 and gives ClientContactType::email.
    const QString lower = name.toLower();
    for (int i = 0; i < 4; ++i) {
        if (lower == kTypes[i]) return static_cast<ClientContactType>(i);
    }
    return std::nullopt;
}

ClientContact ClientContact::newWorkPhone(const QString& number) {
    ClientContact contact;
    // The upper bound is exclusive, so the id lies between 1 and 2^30 - 1 and is never the default
    // 0. Nothing here checks it against ids already in use.
    contact.id = QRandomGenerator::global()->bounded(1, 1 << 30);
    contact.type = ClientContactType::phone;
    contact.name = QStringLiteral("work");
    contact.value = number;
    contact.isNew = true;
    return contact;
}

ClientContact ClientContact::fromJson(const Json& j) {
    ClientContact c;
    c.iri = json::optionalString(j, "ClientContact", "@id");
    c.id = json::requireInt(j, "ClientContact", "id");
    const QString typeName = json::requireString(j, "ClientContact", "type");
    const auto type = clientContactTypeFromWire(typeName);
    // The name "unknown" passes this check, since it is one of the four; only names outside the
    // table fail.
    if (!type) json::fail("ClientContact", "type", "is not a known direction type");
    c.type = *type;
    c.name = json::requireString(j, "ClientContact", "name");
    c.value = json::requireString(j, "ClientContact", "value");
    c.isNew = false;
    return c;
}

Json KeptClientContact::toSaveJson() const {
    const auto iri = raw.find("@id");
    // An "@id" that is null or not a text counts as absent, and the direction is then written out
    // in full.
    if (iri != raw.end() && iri->is_string()) return Json{{"@id", *iri}};
    Json out = raw;
    out.erase("contact");
    return out;
}

ClientContacts ClientContacts::fromJson(const Json& list) {
    if (!list.is_array()) throw ModelError("ClientContacts: not a list");
    ClientContacts contacts;
    for (const Json& element : list) {
        const QString typeName = json::requireString(element, "ClientContact", "type");
        const auto type = clientContactTypeFromWire(typeName);
        // Tested before the full parse, so a direction of an unsupported type is kept even if it
        // lacks the id, name or value that ClientContact::fromJson requires.
        if (!type || *type == ClientContactType::unknown) {
            // Not shown here, but still the client's: a save must not drop it.
            contacts.others.push_back({element});
            continue;
        }
        ClientContact contact = ClientContact::fromJson(element);
        switch (*type) {
        case ClientContactType::phone: contacts.phones.push_back(std::move(contact)); break;
        case ClientContactType::email: contacts.emails.push_back(std::move(contact)); break;
        // Only messenger reaches the default, because unknown was set aside above.
        default: contacts.messengers.push_back(std::move(contact)); break;
        }
    }
    return contacts;
}

// An unset argument keeps the current list, while an empty vector clears it. `others` has no
// argument and is carried over.
ClientContacts ClientContacts::copyWith(std::optional<std::vector<ClientContact>> newPhones,
                                        std::optional<std::vector<ClientContact>> newEmails,
                                        std::optional<std::vector<ClientContact>> newMessengers) const {
    ClientContacts out = *this;
    if (newPhones) out.phones = std::move(*newPhones);
    if (newEmails) out.emails = std::move(*newEmails);
    if (newMessengers) out.messengers = std::move(*newMessengers);
    return out;
}

ClientContacts ClientContacts::removeDirection(const ClientContacts& contacts, ClientContactType type,
                                               long long id) {
    ClientContacts out = contacts;
    auto drop = [id](std::vector<ClientContact>& list) {
        // Only the list of the given type is searched, so a phone and an e-mail that share an id
        // do not affect each other. An id that is not found leaves the copy equal to the source.
        std::erase_if(list, [id](const ClientContact& c) { return c.id == id; });
    };
    switch (type) {
    case ClientContactType::phone: drop(out.phones); break;
    case ClientContactType::email: drop(out.emails); break;
    case ClientContactType::messenger: drop(out.messengers); break;
    case ClientContactType::unknown: break;
    }
    return out;
}

Organization Organization::fromJson(const Json& j) {
    Organization o;
    o.iri = json::requireString(j, "Organization", "@id");
    o.resourceType = json::requireString(j, "Organization", "@type");
    o.id = json::requireInt(j, "Organization", "id");
    o.projectId = json::requireInt(j, "Organization", "projectId");
    o.name = json::requireString(j, "Organization", "name");
    o.deleted = json::requireBool(j, "Organization", "deleted");
    // "externalId" and "origin" are not kept, but must be texts when present.
    json::optionalString(j, "Organization", "externalId");
    json::optionalString(j, "Organization", "origin");
    return o;
}

Organizations Organizations::fromJson(const Json& list) {
    if (!list.is_array()) throw ModelError("Organizations: not a list");
    Organizations out;
    for (const Json& element : list)
        out.items.push_back(Organization::fromJson(element));
    return out;
}

QString Organizations::getNames() const {
    QString names;
    for (const Organization& o : items) {
        // Tests the text built so far, not the position. The names "", "A", "", "B" give "A, , B":
        // the leading empty name adds no separator, the later one does.
        if (names.isEmpty()) {
            names = o.name;
        } else {
            names += ", " + o.name;
        }
    }
    return names;
}

}  // namespace softdesk
