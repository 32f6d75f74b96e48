#pragma once

#include "models/contact_book/client_contact.h"

#include <QString>

#include <memory>
#include <optional>

namespace softdesk {

// The editable text of one row; the editor's input field and the row's
// record share it, so the record always sees what was typed.
struct TextEditingController {
    QString text;
};

// The client editor's record of one contact row and its form in a save.
struct TextFieldData {
    std::shared_ptr<TextEditingController> controller = std::make_shared<TextEditingController>();
    long long id = 0;
    ClientContactType type = ClientContactType::phone;
    QString name;
    bool isNew = false;
    // Set in place by the editor while the row's check reports an error.
    bool hasError = false;
    std::optional<QString> initialValue;
    std::optional<QString> iri;

    // Equality over controller (the same one), id, type, name, isNew, hasError.
    bool operator==(const TextFieldData& other) const {
        return controller == other.controller && id == other.id && type == other.type && name == other.name &&
               isNew == other.isNew && hasError == other.hasError;
    }

    // "@id" alone for an unchanged server direction; "value" and "@id" for a
    // changed one; "value", "name", "@type" and "type" for a new one.
    Json toJson() const;
};

// The row a Delete menu item removes.
struct DeleteDirection {
    long long id = 0;
    ClientContactType type = ClientContactType::phone;

    bool operator==(const DeleteDirection&) const = default;
};

}  // namespace softdesk
