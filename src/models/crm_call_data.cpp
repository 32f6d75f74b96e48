/*
 * Reads a caller's CRM card from JSON with differing key names, merges later values into a copy,
 * and builds the names to show. Organizations are parsed by the contact book's reader and stored
 * as a plain vector, which is wrapped again to join the names.
 */
#include "models/crm_call_data.h"

#include "services/helpers/outside_text.h"

#include <QRegularExpression>

namespace softdesk {

namespace {

// The first of the keys that is present and not null; an empty text counts.
QString firstText(const Json& j, const char* key, const char* fallbackKey = nullptr) {
    // A present but empty text ends the search: "firstName": "" hides a filled "fullName". The
    // fallback is read only when the first key gives no value.
    if (auto value = json::optionalString(j, "CRMCallData", key)) return *value;
    if (fallbackKey) {
        if (auto value = json::optionalString(j, "CRMCallData", fallbackKey)) return *value;
    }
    return {};
}

}  // namespace

CRMCallData CRMCallData::fromJson(const Json& j) {
    if (!j.is_object()) throw ModelError("CRMCallData: not a JSON object");
    CRMCallData c;
    c.id = json::optionalInt(j, "CRMCallData", "id");
    c.firstName = firstText(j, "firstName", "fullName");
    c.lastName = firstText(j, "lastName");
    c.patronymic = firstText(j, "patronymic");
    c.contact = firstText(j, "contact", "contactLink");
    c.deal = firstText(j, "deal", "dealLink");
    c.lead = firstText(j, "lead", "leadLink");
    c.integrationIsActive = json::optionalBool(j, "CRMCallData", "integrationIsActive").value_or(false);
    c.crmDataIsPresent = json::optionalBool(j, "CRMCallData", "crmDataIsPresent").value_or(false);
    const auto organizations = j.find("organizations");
    // A missing or null list leaves the card without organizations; any other value that is not a
    // list fails.
    if (organizations != j.end() && !organizations->is_null()) {
        if (!organizations->is_array()) json::fail("CRMCallData", "organizations", "is not a list");
        c.organizations = Organizations::fromJson(*organizations).items;
    }
    return c;
}

CRMCallData CRMCallData::copyWith(const QString& newContact, const QString& newDeal, const QString& newLead,
                                  const Changes& changes) const {
    CRMCallData out = *this;
    // An empty text means no change, so this method cannot clear a link or a name.
    if (!newContact.isEmpty()) out.contact = newContact;
    if (!newDeal.isEmpty()) out.deal = newDeal;
    if (!newLead.isEmpty()) out.lead = newLead;
    if (changes.firstName && !changes.firstName->isEmpty()) out.firstName = *changes.firstName;
    if (changes.lastName && !changes.lastName->isEmpty()) out.lastName = *changes.lastName;
    if (changes.patronymic && !changes.patronymic->isEmpty()) out.patronymic = *changes.patronymic;
    // The test is whether a flag was given, not its value, so a given false does replace true.
    if (changes.integrationIsActive) out.integrationIsActive = *changes.integrationIsActive;
    if (changes.crmDataIsPresent) out.crmDataIsPresent = *changes.crmDataIsPresent;
    return out;
}

std::optional<QString> CRMCallData::getClientName() const {
    if (firstName.isEmpty() && patronymic.isEmpty() && lastName.isEmpty()) return std::nullopt;
    // Matches runs of spaces only, and is static so that the pattern is built once.
    static const QRegularExpression blanks(" +");
    // The name every view shows: bounded, without bidi controls.
    QString name =
        OutsideText::shown(firstName + " " + patronymic + " " + lastName, 3 * OutsideText::kMaxNameLength);
    // An empty patronymic leaves two spaces, so "Ann", "", "Lee" joins to "Ann  Lee" and becomes
    // "Ann Lee". Spaces are reduced before the final length limit, so they do not use it up; the
    // first pass allows three times that length for this reason.
    return OutsideText::shown(name.replace(blanks, " ").trimmed(), OutsideText::kMaxNameLength);
}

QString CRMCallData::getOrganizationsNames() const { return Organizations{organizations}.getNames(); }

}  // namespace softdesk
