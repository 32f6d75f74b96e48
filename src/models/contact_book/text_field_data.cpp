/*
 * Builds the save form of one editor row, leaving out what its "@id" already tells the service.
 */
#include "models/contact_book/text_field_data.h"

namespace softdesk {

Json TextFieldData::toJson() const {
    const QString text = controller ? controller->text : QString();
    Json j = Json::object();
    // Without an initial value there is nothing to compare with, so the text is sent.
    if (isNew || !initialValue || text != *initialValue) j["value"] = json::str(text);
    if (isNew) j["name"] = json::str(name);
    if (!isNew && iri) {
        j["@id"] = json::str(*iri);
        return j;
    }
    j["@type"] = "ContactDirections";
    j["type"] = json::str(clientContactTypeWireName(type));
    return j;
}

}  // namespace softdesk
