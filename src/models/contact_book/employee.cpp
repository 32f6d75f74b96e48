/*
 * Reads staff members and their contact directions from JSON. Employee::fromJson goes down through
 * EmployeeContacts to each EmployeeContact, and a failure at any level fails the whole employee.
 * The contacts end up behind a shared pointer to const, so copies of an employee share one object
 * and still compare equal.
 */
#include "models/contact_book/employee.h"

namespace softdesk {

namespace {

// The match is case-sensitive, unlike clientContactTypeFromWire: "SIP" fails where "sip" is
// accepted.
EmployeeContactType contactType(const QString& name) {
    if (name == "sip") return EmployeeContactType::sip;
    if (name == "outerSip") return EmployeeContactType::outerSip;
    if (name == "phone") return EmployeeContactType::phone;
    if (name == "unknown") return EmployeeContactType::unknown;
    json::fail("EmployeeContact", "type", "is not a known contact type");
}

std::vector<EmployeeContact> contactList(const Json& j, const char* key) {
    std::vector<EmployeeContact> out;
    for (const Json& element : json::requireArray(j, "EmployeeContacts", key)) {
        // Checked before parsing so that the error names the list, "main" or "additional", that
        // holds the wrong element.
        if (!element.is_object())
            json::fail("EmployeeContacts", key, "holds an element that is not an object");
        out.push_back(EmployeeContact::fromJson(element));
    }
    return out;
}

}  // namespace

EmployeeContact EmployeeContact::fromJson(const Json& j) {
    EmployeeContact c;
    c.direction = json::requireString(j, "EmployeeContact", "direction");
    c.type = contactType(json::requireString(j, "EmployeeContact", "type"));
    return c;
}

std::shared_ptr<const EmployeeContacts> EmployeeContacts::fromJson(const Json& j) {
    auto contacts = std::make_shared<EmployeeContacts>();
    contacts->main = contactList(j, "main");
    contacts->additional = contactList(j, "additional");
    return contacts;
}

Employee Employee::fromJson(const Json& j, long long currentUserStaffId) {
    constexpr const char* r = "Employee";
    Employee e;
    e.staffId = json::requireString(j, r, "staffId");
    e.status = json::requireBool(j, r, "status") ? EmployeeStatus::online : EmployeeStatus::offline;
    e.fio = json::requireString(j, r, "fio");
    e.email = json::requireString(j, r, "email");
    e.tarnId = json::optionalString(j, r, "tarnId");
    e.extensionNumber = json::requireString(j, r, "extensionNumber");
    e.directions = EmployeeContacts::fromJson(json::requireObject(j, r, "directions"));
    for (const Json& id : json::requireArray(j, r, "departments")) {
        if (!id.is_string()) json::fail(r, "departments", "holds an element that is not a text");
        e.departments << json::toQString(id.get<std::string>());
    }
    // The record's staff id is a text, so the number is compared in its decimal form: 42 matches
    // "42" but not "042".
    e.isCurrentUser = e.staffId == QString::number(currentUserStaffId);
    return e;
}

}  // namespace softdesk
