#pragma once

#include "base/json_helpers.h"

#include <QString>

#include <optional>
#include <vector>

namespace softdesk {

enum class ClientContactType { phone, email, messenger, unknown };

// "phone", "email", "messenger", "unknown".
QString clientContactTypeWireName(ClientContactType type);
// "ClientContactType.phone", ...
QString clientContactTypeText(ClientContactType type);
// Case-insensitive; none for a name outside the four.
std::optional<ClientContactType> clientContactTypeFromWire(const QString& name);

// One contact direction of a mini-CRM client.
struct ClientContact {
    std::optional<QString> iri;
    long long id = 0;
    ClientContactType type = ClientContactType::unknown;
    QString name;
    QString value;
    bool isNew = false;

    // Equality over type, name, value and id.
    bool operator==(const ClientContact& other) const {
        return type == other.type && name == other.name && value == other.value && id == other.id;
    }

    // A work phone not saved yet, as the openers of the client editor hand
    // it over: any id tells it apart until the editor's controller gives it
    // its own.
    static ClientContact newWorkPhone(const QString& number);

    // Throws ModelError for a type name outside the four.
    static ClientContact fromJson(const Json& j);
};

// A direction of a kind this application does not show (the service's
// "unknown" or a type it added later). Kept so that saving the client
// refers to it again instead of deleting it.
struct KeptClientContact {
    Json raw;

    bool operator==(const KeptClientContact&) const = default;

    // The direction's form in a save: its "@id" when it has one, otherwise
    // the direction as received without its owner link.
    Json toSaveJson() const;
};

struct ClientContacts {
    std::vector<ClientContact> phones;
    std::vector<ClientContact> emails;
    std::vector<ClientContact> messengers;
    std::vector<KeptClientContact> others;

    bool operator==(const ClientContacts&) const = default;

    // Phones, e-mails and messengers by "type" (any letter case); every other
    // type is kept in `others`. A direction without a text "type" fails.
    static ClientContacts fromJson(const Json& list);
    static ClientContacts empty() { return {}; }

    ClientContacts copyWith(std::optional<std::vector<ClientContact>> phones = std::nullopt,
                            std::optional<std::vector<ClientContact>> emails = std::nullopt,
                            std::optional<std::vector<ClientContact>> messengers = std::nullopt) const;

    // Every direction of `type` with that id removed; `unknown` removes nothing.
    static ClientContacts removeDirection(const ClientContacts& contacts, ClientContactType type,
                                          long long id);
};

struct Organization {
    QString iri;
    QString resourceType;
    long long id = 0;
    long long projectId = 0;
    QString name;
    bool deleted = false;

    bool operator==(const Organization& other) const {
        return resourceType == other.resourceType && projectId == other.projectId && iri == other.iri &&
               id == other.id && name == other.name && deleted == other.deleted;
    }

    static Organization fromJson(const Json& j);
};

struct Organizations {
    std::vector<Organization> items;

    bool operator==(const Organizations&) const = default;

    static Organizations fromJson(const Json& list);
    // Names joined by ", " (a separator before every name once the text is not empty).
    QString getNames() const;
};

}  // namespace softdesk
