// The contact book's records read from (and the save written to) their wire forms.
#include "models/client_on_site.h"
#include "models/contact_book/client.h"
#include "models/contact_book/contact_book.h"
#include "models/contact_book/text_field_data.h"
#include "models/crm_call_data.h"
#include "models/scout_info.h"
#include "support/test_main.h"

#include <QTest>

using softdesk::Client;
using softdesk::ClientContact;
using softdesk::ClientContacts;
using softdesk::ClientContactType;
using softdesk::ClientOnSite;
using softdesk::ContactBook;
using softdesk::CRMCallData;
using softdesk::Department;
using softdesk::Employee;
using softdesk::EmployeeStatus;
using softdesk::Json;
using softdesk::ModelError;
using softdesk::Organization;
using softdesk::Organizations;
using softdesk::ScoutInfo;
using softdesk::TextFieldData;

namespace {

// A client as the mini CRM sends it (JSON-LD).
Json clientJson() {
    // Several tests count on this content: two phones, one e-mail, one messenger, two directions
    // of other types, and two organisations with the second deleted. Some directions lack
    // "deleted" or "@type" on purpose of the fixture, so reading it also requires that these may
    // be absent.
    return Json::parse(R"({
        "@context": "/contexts/Contact", "@id": "/contacts/301", "@type": "Contact", "id": 301,
        "projectId": 1001, "fullName": "Olena Kovalenko", "contactLink": "crm.example/c/1",
        "leadLink": null, "dealLink": "", "responsible": "Demo Manager", "externalId": "ext-1",
        "leadId": null, "staffId": "3101", "googleClientId": "GA1.2.111.222", "origin": "softdesk",
        "syncedAt": "2026-12-01T10:00:00+00:00",
        "contactDirections": [
            {"@id": "/contact_directions/1", "@type": "ContactDirections", "id": 1, "type": "phone",
             "name": "work", "value": "380441234567", "deleted": false, "contact": "/contacts/301"},
            {"@id": "/contact_directions/2", "@type": "ContactDirections", "id": 2, "type": "PHONE",
             "name": "home", "value": "380501112233", "contact": "/contacts/301"},
            {"@id": "/contact_directions/3", "id": 3, "type": "email", "name": "work",
             "value": "olena@example.com", "contact": "/contacts/301"},
            {"@id": "/contact_directions/4", "id": 4, "type": "messenger", "name": "telegram",
             "value": "t.me/olena", "contact": "/contacts/301"},
            {"@id": "/contact_directions/5", "id": 5, "type": "unknown", "name": "fax",
             "value": "380440000000", "contact": "/contacts/301"},
            {"@id": "/contact_directions/6", "id": 6, "type": "whatsapp", "name": "wa",
             "value": "380440000001", "contact": "/contacts/301"}
        ],
        "organizations": [
            {"@id": "/organizations/7", "@type": "Organization", "id": 7, "projectId": 1001,
             "name": "Acme", "deleted": false, "externalId": null, "origin": "crm"},
            {"@id": "/organizations/8", "@type": "Organization", "id": 8, "projectId": 1001,
             "name": "Old Co", "deleted": true}
        ]
    })");
}

// False means a ModelError was thrown. Other exception types are not caught, so they fail the test
// instead of passing as a refusal.
bool clientReadable(const Json& j) {
    try {
        Client::fromJson(j);
        return true;
    } catch (const ModelError&) {
        return false;
    }
}

// Builds a contact without going through JSON. Only one that is not new gets an iri, made from its
// id: direction(100, phone, "1") carries "/contact_directions/100", while isNew leaves the iri
// empty.
ClientContact direction(long long id, ClientContactType type, QString value, bool isNew = false) {
    ClientContact c;
    c.id = id;
    c.type = type;
    c.name = "work";
    c.value = std::move(value);
    c.isNew = isNew;
    if (!isNew) c.iri = "/contact_directions/" + QString::number(id);
    return c;
}

// Sets the name alone; the other members keep their defaults, which is enough for the tests of
// joined names and copying.
Organization organization(QString name) {
    Organization o;
    o.name = std::move(name);
    return o;
}

// A valid staff entry with one main and one additional contact. Tests spoil or replace single
// members of it, so it has to stay readable as it stands.
Json staffEntry(const char* staffId, bool online, Json departments = Json::array()) {
    // One-item lists are spelled with Json::array because a braced list of pairs that start with
    // text would become an object.
    return Json{{"staffId", staffId},
                {"status", online},
                {"fio", "Anna Marchenko"},
                {"email", "anna@example.com"},
                {"extensionNumber", "205"},
                {"directions",
                 {{"main", Json::array({{{"direction", "205"}, {"type", "sip"}}})},
                  {"additional", Json::array({{{"direction", "380441110000"}, {"type", "phone"}}})}}},
                {"departments", std::move(departments)}};
}

// One call event followed by one page view. Tests address them by index, so the call must stay
// first. Each lacks members of the other: the call has no "time", "title" or "path", the page view
// no "duration" or "callId".
Json sessionJson() {
    return Json::parse(R"({
        "sessionData": [
            {"caller": "380441234567", "callee": "101", "date": 1765800000, "duration": 42,
             "status": "ANSWERED", "type": "call", "callId": "1765800000.17"},
            {"date": 1765800100, "title": "Prices", "time": 30, "type": "pageview",
             "path": "shop.example/prices"}
        ],
        "summarySession": {"browser": "Chrome", "dateOfSession": 1765800000, "device": "desktop",
                           "geostation": "Kyiv", "operatingSystem": "Linux", "city": "Kyiv",
                           "countryIso": "UA"},
        "utmSession": {"campaign": "winter", "content": "", "medium": "cpc", "referral": "",
                       "source": "google", "term": "phones"}
    })");
}

}  // namespace

// The tests share no state: each builds its records anew from the fixtures above and changes its
// own copy.
class ContactsModelsTest : public QObject {
    Q_OBJECT
private slots:
    // Reads the full fixture once and checks where each group of members ends up, including the
    // sorting of the directions into lists.
    void clientFromWire() {
        const Client c = Client::fromJson(clientJson());
        QCOMPARE(c.iri, QString("/contacts/301"));
        QCOMPARE(c.resourceType, QString("Contact"));
        QCOMPARE(c.id, std::optional<long long>(301));
        QCOMPARE(c.projectId, 1001);
        QCOMPARE(c.fullName, QString("Olena Kovalenko"));
        // Null and empty text stay distinct for the links: "leadLink" is null and gives none,
        // "dealLink" is "" and gives a present empty text.
        QCOMPARE(c.leadLink, std::nullopt);
        QCOMPARE(c.dealLink, std::optional<QString>(""));
        QCOMPARE(c.googleClientId, std::optional<QString>("GA1.2.111.222"));
        // A type in capitals is still a phone.
        QCOMPARE(c.contactDirections.phones.size(), std::size_t(2));
        // Index 1 is the direction whose type is written "PHONE", so this also requires that wire
        // order is kept within a list.
        QCOMPARE(c.contactDirections.phones[1].value, QString("380501112233"));
        QCOMPARE(c.contactDirections.phones[1].iri, std::optional<QString>("/contact_directions/2"));
        // A direction read from the server already exists there, so it must not be marked as new;
        // a save would otherwise describe it in full.
        QVERIFY(!c.contactDirections.phones[1].isNew);
        QCOMPARE(c.contactDirections.emails.size(), std::size_t(1));
        QCOMPARE(c.contactDirections.messengers.size(), std::size_t(1));
        // "unknown" and a type this application does not know are kept aside, not lost.
        QCOMPARE(c.contactDirections.others.size(), std::size_t(2));
        // A deleted organisation stays in the list with its flag set, and getNames() is expected
        // to include it: "Old Co" is part of the joined text.
        QCOMPARE(c.organizations.items.size(), std::size_t(2));
        QCOMPARE(c.organizations.items[1].deleted, true);
        QCOMPARE(c.organizations.getNames(), QString("Acme, Old Co"));

        QVERIFY(c.hasPhone() && c.hasEmail() && c.hasMessenger() && c.hasMainContact());
        // With phones present the main contact is the first phone, so both calls must lead to
        // direction 1.
        QCOMPARE(c.mainContact()->id, 1);
        QCOMPARE(c.getMainPhone()->id, 1);
    }

    // Each row spoils one member of a client that is otherwise readable, so a refusal can be put
    // down to that member.
    void clientRefusesMistypedMembers_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");  // JSON text; empty: the member is removed
        // clang-format off
        QTest::newRow("no @id") << "@id" << "";
        QTest::newRow("no projectId") << "projectId" << "";
        // The inner quotes belong to the JSON, so this is the text "1001" and not the number.
        QTest::newRow("text projectId") << "projectId" << R"("1001")";
        QTest::newRow("numeric fullName") << "fullName" << "5";
        QTest::newRow("numeric leadId") << "leadId" << "12";
        QTest::newRow("text id") << "id" << R"("301")";
        QTest::newRow("no contactDirections") << "contactDirections" << "";
        QTest::newRow("organizations not a list") << "organizations" << "{}";
        // One incomplete item refuses the whole client; it is not dropped from the list.
        QTest::newRow("organization without name") << "organizations"
                                                   << R"([{"@id":"/o/1","@type":"O","id":1,"projectId":1,"deleted":false}])";
        QTest::newRow("direction without type") << "contactDirections"
                                                << R"([{"@id":"/d/1","id":1,"name":"w","value":"1"}])";
        QTest::newRow("phone without value") << "contactDirections" << R"([{"id":1,"type":"phone","name":"w"}])";
        // clang-format on
    }
    void clientRefusesMistypedMembers() {
        QFETCH(QString, key);
        QFETCH(QString, value);
        Json j = clientJson();
        // Removing the member differs from sending null, so an empty value erases the key instead
        // of assigning to it.
        if (value.isEmpty()) {
            j.erase(key.toStdString());
        } else {
            j[key.toStdString()] = Json::parse(value.toStdString());
        }
        QVERIFY(!clientReadable(j));
    }

    // "id" may be absent although "@id" may not. The result has to be none, which is how a client
    // without a number is told from a saved one; a text id is refused in the table above.
    void clientWithoutIdIsUnsaved() {
        Json j = clientJson();
        j.erase("id");
        QCOMPARE(Client::fromJson(j).id, std::nullopt);
    }

    // Follows the order of choice: the first phone, then an e-mail, then nothing. getMainPhone()
    // has no such fallback.
    void mainContactFallsBackToEmail() {
        Client c = Client::fromJson(clientJson());
        c.contactDirections.phones.clear();
        QCOMPARE(c.mainContact()->value, QString("olena@example.com"));
        QCOMPARE(c.getMainPhone(), std::nullopt);
        // A messenger and two directions of other types remain. They do not serve as a main
        // contact, yet hasAnyContact() must still be true.
        c.contactDirections.emails.clear();
        QVERIFY(!c.hasMainContact());
        QCOMPARE(c.mainContact(), std::nullopt);
        QVERIFY(c.hasAnyContact());
    }

    // The fixture starts with two phones, so three additions reach the limit of five.
    void addNewContactStopsAtFive() {
        Client c = Client::fromJson(clientJson());
        // addNewContact() hands back the changed client, so its result has to be assigned for the
        // additions to add up.
        for (int i = 0; i < 3; ++i)
            c = Client::addNewContact(c, direction(100 + i, ClientContactType::phone, "1"),
                                      ClientContactType::phone);
        QCOMPARE(c.contactDirections.phones.size(), std::size_t(5));
        // The sixth phone is turned down without an error: the client comes back equal to the one
        // passed in.
        const Client full =
            Client::addNewContact(c, direction(200, ClientContactType::phone, "2"), ClientContactType::phone);
        QVERIFY(full == c);
        // An unknown type goes to the messengers.
        const Client m = Client::addNewContact(c, direction(201, ClientContactType::unknown, "x"),
                                               ClientContactType::unknown);
        // The fixture's one messenger plus the new one. The phones of c are already at five, so
        // the limit has to apply to each list separately.
        QCOMPARE(m.contactDirections.messengers.size(), std::size_t(2));
    }

    // The contact type travels as int, which a test column can hold without registering the enum,
    // and the test casts it back.
    void newClientFromTemplate_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("phones");
        QTest::addColumn<int>("emails");
        QTest::addColumn<int>("messengers");
        // clang-format off
        QTest::newRow("phone") << int(ClientContactType::phone) << 1 << 0 << 0;
        QTest::newRow("email") << int(ClientContactType::email) << 0 << 1 << 0;
        QTest::newRow("messenger") << int(ClientContactType::messenger) << 0 << 0 << 1;
        // An unknown type ends in the messengers, the same rule as in addNewContact().
        QTest::newRow("unknown") << int(ClientContactType::unknown) << 0 << 0 << 1;
        // clang-format on
    }
    void newClientFromTemplate() {
        QFETCH(int, type);
        QFETCH(int, phones);
        QFETCH(int, emails);
        QFETCH(int, messengers);
        // Marked as new, so the contact has no iri, as for a number that is not yet in the contact
        // book.
        const ClientContact contact = direction(77, ClientContactType(type), "380441234567", true);
        const Client c = Client::newClientFromTemplate(contact, "New client", QString("GA1.2.3"), 1001);
        // A client made here has no identity on the server yet: iri and resource type are empty
        // texts and the id is none.
        QCOMPARE(c.iri, QString(""));
        QCOMPARE(c.resourceType, QString(""));
        QCOMPARE(c.id, std::nullopt);
        QCOMPARE(c.projectId, 1001);
        // The unset members are not uniform: contactLink is a present empty text, while
        // responsible and syncedAt are none. Code that tests for a value sees the difference.
        QCOMPARE(c.contactLink, std::optional<QString>(""));
        QCOMPARE(c.responsible, std::nullopt);
        QCOMPARE(c.syncedAt, std::nullopt);
        QVERIFY(c.organizations.items.empty());
        // Exactly one of the three lists receives the contact; the zeros in the row check that the
        // other two stay empty.
        QCOMPARE(int(c.contactDirections.phones.size()), phones);
        QCOMPARE(int(c.contactDirections.emails.size()), emails);
        QCOMPARE(int(c.contactDirections.messengers.size()), messengers);
    }

    // The type picks the list and the id picks the item in it, so both have to match before
    // anything is removed. The original set is const, and the result is compared against it.
    void removeDirection() {
        const ClientContacts contacts = Client::fromJson(clientJson()).contactDirections;
        // Direction 2 is the second phone. Direction 1 must remain and the e-mails must be
        // untouched.
        const ClientContacts noPhone = ClientContacts::removeDirection(contacts, ClientContactType::phone, 2);
        QCOMPARE(noPhone.phones.size(), std::size_t(1));
        QVERIFY(noPhone.emails == contacts.emails);
        // The id of an e-mail does not remove a phone; unknown removes nothing.
        QVERIFY(ClientContacts::removeDirection(contacts, ClientContactType::phone, 3) == contacts);
        // Direction 5 does exist in the fixture, among the others, so this requires that they
        // can't be removed by naming the unknown type.
        QVERIFY(ClientContacts::removeDirection(contacts, ClientContactType::unknown, 5) == contacts);
    }

    // The separator depends on the text collected so far: "A", "" gives "A, " with a trailing
    // separator, while "", "B" gives "B" without a leading one.
    void organizationNames_data() {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("joined");
        // clang-format off
        QTest::newRow("none") << QStringList{} << "";
        QTest::newRow("empty between") << QStringList{"A", "", "C"} << "A, , C";
        QTest::newRow("empty first") << QStringList{"", "B"} << "B";
        QTest::newRow("empty last") << QStringList{"A", ""} << "A, ";
        // clang-format on
    }
    // A client's organisation list and a card join names through different methods. Both are held
    // to one table, so changing the rule in one place only fails here.
    void organizationNames() {
        QFETCH(QStringList, names);
        QFETCH(QString, joined);
        Organizations list;
        CRMCallData card;
        for (const QString& n : names) {
            list.items.push_back(organization(n));
            card.organizations.push_back(organization(n));
        }
        QCOMPARE(list.getNames(), joined);
        QCOMPARE(card.getOrganizationsNames(), joined);
    }

    // The save body of each kind of row, member order included.
    void textFieldDataToJson_data() {
        // Decides the form of the body: an existing row refers to its "@id", a new one describes
        // itself in full.
        QTest::addColumn<bool>("isNew");
        QTest::addColumn<QString>("initial");  // "-" for none
        QTest::addColumn<QString>("iri");      // "-" for none
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected");
        // clang-format off
        QTest::newRow("unchanged") << false << "380441234567" << "/contact_directions/1" << "380441234567"
                                   << R"({"@id":"/contact_directions/1"})";
        // An existing row adds only the new value to its "@id"; name and type are not sent again.
        QTest::newRow("changed") << false << "380441234567" << "/contact_directions/1" << "380441234500"
                                 << R"({"value":"380441234500","@id":"/contact_directions/1"})";
        // A new row has no "@id" to send, so it carries value, name, "@type" and type.
        QTest::newRow("added by a button") << true << "-" << "-" << "olena@example.com"
                                           << R"({"value":"olena@example.com","name":"work","@type":"ContactDirections","type":"email"})";
        // The typed text equals the initial one, yet the full body is expected: for a new row the
        // comparison with the initial value must not shorten it.
        QTest::newRow("new with a number") << true << "380441234567" << "-" << "380441234567"
                                           << R"({"value":"380441234567","name":"work","@type":"ContactDirections","type":"email"})";
        // clang-format on
    }
    void textFieldDataToJson() {
        QFETCH(bool, isNew);
        QFETCH(QString, initial);
        QFETCH(QString, iri);
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        TextFieldData row;
        // The id is set but appears in none of the expected bodies; the server's record is
        // addressed by iri alone.
        row.id = 1;
        // Fixed for all rows, which is why "type" is "email" even where the value is a phone
        // number.
        row.type = ClientContactType::email;
        row.name = "work";
        row.isNew = isNew;
        // With "-" the member is left unset, so a row without an initial value differs from one
        // that began with an empty text.
        if (initial != "-") row.initialValue = initial;
        if (iri != "-") row.iri = iri;
        // The current text lives in the controller, apart from initialValue; toJson() has to
        // compare the two to find out whether the row changed.
        row.controller->text = typed;
        // Comparing the dumped text makes the order count. "value" comes before "@id", which
        // alphabetical sorting would reverse, so the returned Json must keep the order of
        // insertion.
        QCOMPARE(QString::fromStdString(row.toJson().dump()), expected);
    }

    // Directions that the application can't sort into a list still have to be named in a save.
    // Each gives only its "@id", without value or type.
    void keptDirectionsSaveAsTheirIds() {
        const ClientContacts contacts = Client::fromJson(clientJson()).contactDirections;
        QCOMPARE(QString::fromStdString(contacts.others[0].toSaveJson().dump()),
                 QString(R"({"@id":"/contact_directions/5"})"));
        QCOMPARE(QString::fromStdString(contacts.others[1].toSaveJson().dump()),
                 QString(R"({"@id":"/contact_directions/6"})"));
    }

    // The second argument of fromJson() is the current user's id as a number, while the entry
    // carries its id as text. "3101" against 3101 marks the current user; "3102" does not.
    void employeeFromWire() {
        Json entry = staffEntry("3101", true, Json::array({"11"}));
        // The base entry has no "tarnId", so the two employees cover both the present and the
        // absent case.
        entry["tarnId"] = "9101";
        const Employee me = Employee::fromJson(entry, 3101);
        QCOMPARE(me.staffId, QString("3101"));
        // The wire sends a boolean and the record turns it into an enum value: true is online,
        // false is offline.
        QCOMPARE(me.status, EmployeeStatus::online);
        QCOMPARE(me.tarnId, std::optional<QString>("9101"));
        QVERIFY(me.isCurrentUser);
        QVERIFY(me.hasMainContacts() && me.hasAdditionalContacts());
        // The main and additional lists are kept apart; "205" is the entry's single main contact.
        QCOMPARE(me.directions->main[0].direction, QString("205"));
        QCOMPARE(me.departments, QStringList{"11"});

        const Employee other = Employee::fromJson(staffEntry("3102", false), 3101);
        QCOMPARE(other.status, EmployeeStatus::offline);
        QVERIFY(!other.isCurrentUser);
        QCOMPARE(other.tarnId, std::nullopt);
    }

    // An empty value removes the member, as in the client table; any other is JSON text that
    // replaces it.
    void employeeRefusesBadEntries_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        // clang-format off
        QTest::newRow("status missing") << "status" << "";
        QTest::newRow("status as text") << "status" << R"("true")";
        QTest::newRow("numeric staffId") << "staffId" << "3101";
        QTest::newRow("no directions") << "directions" << "";
        // The accepted words are the four that employeeContactTypes() goes through. Another word
        // refuses the whole employee, unlike a client's directions, where "whatsapp" is kept
        // aside.
        QTest::newRow("contact type outside the four") << "directions"
                                                       << R"({"main":[{"direction":"1","type":"fax"}],"additional":[]})";
        // Both lists have to be present; a missing "additional" is not read as an empty one.
        QTest::newRow("no additional") << "directions" << R"({"main":[]})";
        // Department ids are text, so the number 11 is refused where "11" would be read.
        QTest::newRow("numeric department") << "departments" << "[11]";
        // clang-format on
    }
    void employeeRefusesBadEntries() {
        QFETCH(QString, key);
        QFETCH(QString, value);
        Json j = staffEntry("1", true);
        if (value.isEmpty()) {
            j.erase(key.toStdString());
        } else {
            j[key.toStdString()] = Json::parse(value.toStdString());
        }
        // Passes only for ModelError or a type derived from it; a plain return or another
        // exception fails the row.
        QVERIFY_THROWS_EXCEPTION(ModelError, Employee::fromJson(j, 1));
    }

    // There is no comparison because the read itself is the check: an exception leaving the slot
    // fails the test.
    void employeeContactTypes() {
        for (const char* type : {"sip", "outerSip", "phone", "unknown"}) {
            Json j = staffEntry("1", true);
            j["directions"]["main"][0]["type"] = type;
            Employee::fromJson(j, 1);
        }
    }

    // The project id and the extension number are text in this record, unlike the numeric
    // projectId of a client.
    void department() {
        const Json j =
            Json::parse(R"({"id":"11","name":"Sales","project_id":"1001","extension_number":"500"})");
        const Department d = Department::fromJson(j);
        QCOMPARE(d.projectId, QString("1001"));
        QCOMPARE(d.extensionNumber, QString("500"));
        QVERIFY(d == Department::fromJson(j));
        // Changes a copy, so j stays the valid record used above.
        Json numeric = j;
        numeric["project_id"] = 1001;
        QVERIFY_THROWS_EXCEPTION(ModelError, Department::fromJson(numeric));
    }

    void employeeFilters_data() {
        // Looked for in name, e-mail and extension. An empty text switches this filter off.
        QTest::addColumn<QString>("search");
        QTest::addColumn<bool>("onlyOnline");
        // An empty list means no department filter. The word "none" is not an id but stands for
        // employees without a department.
        QTest::addColumn<QStringList>("departments");
        QTest::addColumn<QStringList>("expected");  // staff ids
        // clang-format off
        QTest::newRow("no filter") << "" << false << QStringList{} << QStringList{"1", "2", "3", "4"};
        QTest::newRow("digits: extension or e-mail") << "20" << false << QStringList{} << QStringList{"1", "3"};
        QTest::newRow("capitals find a mixed-case name") << "PETRE" << false << QStringList{} << QStringList{"2"};
        // Employee 4 has the extension "X77". The small x must not find it, although names are
        // matched regardless of case.
        QTest::newRow("extension compared as stored") << "x7" << false << QStringList{} << QStringList{};
        QTest::newRow("extension digits") << "77" << false << QStringList{} << QStringList{"4"};
        QTest::newRow("online only") << "" << true << QStringList{} << QStringList{"1", "3"};
        QTest::newRow("department") << "" << false << QStringList{"11"} << QStringList{"1", "2"};
        QTest::newRow("without department") << "" << false << QStringList{"none"} << QStringList{"3", "4"};
        // Within the departments one match is enough: employee 2 is in "12", and 3 and 4 have no
        // department.
        QTest::newRow("both") << "" << false << QStringList{"none", "12"} << QStringList{"2", "3", "4"};
        // The three filters must hold together: online leaves 1 and 3, "none" leaves 3 of these,
        // and "Maria Bondar" contains an "a".
        QTest::newRow("all together") << "a" << true << QStringList{"none"} << QStringList{"3"};
        // clang-format on
    }
    void employeeFilters() {
        QFETCH(QString, search);
        QFETCH(bool, onlyOnline);
        QFETCH(QStringList, departments);
        QFETCH(QStringList, expected);
        // Overwrites the searchable members of a valid entry. The current user's id is 0, which
        // matches none of the ids used below.
        auto make = [](const char* id, bool online, const char* fio, const char* email, const char* ext,
                       Json deps) {
            Json j = staffEntry(id, online, std::move(deps));
            j["fio"] = fio;
            j["email"] = email;
            j["extensionNumber"] = ext;
            return Employee::fromJson(j, 0);
        };
        // A braced list of texts becomes a JSON array here, but empty braces would give null, so
        // employees without departments are given Json::array().
        const ContactBook book({make("1", true, "Anna Marchenko", "anna@example.com", "205", {"11"}),
                                make("2", false, "Ivan Petrenko", "ivan@example.com", "301", {"11", "12"}),
                                make("3", true, "Maria Bondar", "m2020@example.com", "302", Json::array()),
                                make("4", false, "Oleh Sirko", "oleh@example.com", "X77", Json::array())},
                               {}, {});
        // The filter takes a set, while the table holds a list, which is simpler to write out and
        // to print.
        QSet<QString> set(departments.begin(), departments.end());
        QStringList got;
        for (const Employee& e : book.getEmployees(search, onlyOnline, set))
            got << e.staffId;
        // Comparing lists also checks the order: the matches must come in the order of the book.
        QCOMPARE(got, expected);
        // Filtering must return a selection and leave the book's own four employees in place.
        QCOMPARE(book.employees.size(), std::size_t(4));
    }

    // One text is searched in both the name and the extension: "SUP" finds Support regardless of
    // case, and "50" finds Sales through "500" but not "600".
    void departmentFilter() {
        const ContactBook book(
            {}, {Department{"11", "Sales", "1", "500"}, Department{"12", "Support", "1", "600"}}, {});
        QCOMPARE(book.getDepartment().size(), std::size_t(2));
        // at() throws when the filter finds nothing, so an empty result fails the test instead of
        // reading past the end.
        QCOMPARE(book.getDepartment("SUP").at(0).id, QString("12"));
        QCOMPARE(book.getDepartment("50").at(0).id, QString("11"));
        QVERIFY(book.getDepartment("x").empty());
    }

    // hasNextPage() compares the page numbers: 3 after 2 means there is more, while a next page
    // equal to the current one marks the end.
    void clientsDataPaging() {
        softdesk::ClientsData page;
        page.currentPage = 2;
        page.nextPage = 3;
        page.totalItems = 120;
        QVERIFY(page.hasNextPage());
        // copyWith() exchanges the clients and carries the paging over, so the total stays 120
        // although the new list holds one client.
        const auto copy = page.copyWith({Client::fromJson(clientJson())});
        QCOMPARE(copy.clients.size(), std::size_t(1));
        QCOMPARE(copy.currentPage, 2);
        QCOMPARE(copy.totalItems, 120);
        page.nextPage = 2;
        QVERIFY(!page.hasNextPage());
    }

    void crmCallDataReading_data() {
        // The whole record, not a change to a base one: each member may be absent, and "{}" is
        // already a readable card.
        QTest::addColumn<QString>("wire");
        QTest::addColumn<QString>("firstName");
        QTest::addColumn<QString>("contact");
        QTest::addColumn<QString>("name");  // "-" for none
        // clang-format off
        QTest::newRow("empty") << "{}" << "" << "" << "-";
        // Presence decides, not content: an empty "firstName" still blocks the fallback to
        // "fullName", and the card ends up without a name.
        QTest::newRow("empty firstName wins over fullName") << R"({"firstName":"","fullName":"Olena K"})" << "" << "" << "-";
        QTest::newRow("fullName alone") << R"({"fullName":"Olena Kovalenko","contactLink":"l"})" << "Olena Kovalenko"
                                        << "l" << "Olena Kovalenko";
        // Null counts as absent, so here "fullName" does step in.
        QTest::newRow("null firstName falls back") << R"({"firstName":null,"fullName":"F"})" << "F" << "" << "F";
        // The contact follows the same rule: an empty "contact" keeps "contactLink" from being
        // used.
        QTest::newRow("empty contact wins over contactLink") << R"({"contact":"","contactLink":"l"})" << "" << "" << "-";
        // The field keeps its blanks as sent; they are tidied only when getClientName() joins the
        // parts.
        QTest::newRow("names joined") << R"({"firstName":"  Ivan ","patronymic":"","lastName":"Petrenko"})"
                                      << "  Ivan " << "" << "Ivan Petrenko";
        QTest::newRow("last name alone") << R"({"lastName":"Petrenko"})" << "" << "" << "Petrenko";
        // Blanks in all three parts give a present but empty name, unlike the empty card, which
        // gives none.
        QTest::newRow("blank names") << R"({"firstName":" ","patronymic":" ","lastName":" "})" << " " << "" << "";
        // clang-format on
    }
    void crmCallDataReading() {
        QFETCH(QString, wire);
        QFETCH(QString, firstName);
        QFETCH(QString, contact);
        QFETCH(QString, name);
        const CRMCallData c = CRMCallData::fromJson(Json::parse(wire.toStdString()));
        QCOMPARE(c.firstName, firstName);
        QCOMPARE(c.contact, contact);
        // "-" is turned into none here, so an empty text in the column still means a present empty
        // name.
        QCOMPARE(c.getClientName(), name == "-" ? std::nullopt : std::optional<QString>(name));
    }

    // One reader serves two wire forms: a call event with separate names and "contact", and a
    // contact book client with "fullName" and "contactLink".
    void crmCallDataFromEventAndClient() {
        const CRMCallData event = CRMCallData::fromJson(Json::parse(R"({
            "caller": "380441234567", "id": 55, "firstName": "Ivan", "lastName": "Petrenko", "patronymic": "I.",
            "contact": "crm.example/contact/55", "deal": "crm.example/deal/9", "lead": "",
            "integrationIsActive": true, "crmDataIsPresent": true,
            "organizations": [{"@id": "/organizations/7", "@type": "Organization", "id": 7, "projectId": 1001,
                               "name": "Acme", "deleted": false}]})"));
        QCOMPARE(event.id, std::optional<long long>(55));
        // Joined as first name, patronymic and last name, whatever the order of the members on the
        // wire.
        QCOMPARE(event.getClientName(), std::optional<QString>("Ivan I. Petrenko"));
        QVERIFY(event.integrationIsActive && event.crmDataIsPresent);
        QCOMPARE(event.getOrganizationsNames(), QString("Acme"));

        const CRMCallData fromClient = CRMCallData::fromJson(clientJson());
        QCOMPARE(fromClient.id, std::optional<long long>(301));
        // The full name goes into firstName as one piece; it is not split into first and last
        // name.
        QCOMPARE(fromClient.firstName, QString("Olena Kovalenko"));
        QCOMPARE(fromClient.contact, QString("crm.example/c/1"));
        // The client has a null "leadLink" and no "lead", which must read as an empty text, since
        // this member is not optional in the card.
        QCOMPARE(fromClient.lead, QString(""));
        QCOMPARE(fromClient.getOrganizationsNames(), QString("Acme, Old Co"));
    }

    // Leaving a member out is fine for a card, but a member that is present with the wrong type
    // refuses it.
    void crmCallDataRefusesWrongTypes_data() {
        QTest::addColumn<QString>("wire");
        // clang-format off
        QTest::newRow("text id") << R"({"id":"5"})";
        QTest::newRow("numeric name") << R"({"firstName":5})";
        QTest::newRow("organizations object") << R"({"organizations":{}})";
        // One item of the wrong kind refuses the card; it is not skipped.
        QTest::newRow("organization not an object") << R"({"organizations":[1]})";
        QTest::newRow("flag as text") << R"({"crmDataIsPresent":"true"})";
        // clang-format on
    }
    void crmCallDataRefusesWrongTypes() {
        QFETCH(QString, wire);
        QVERIFY_THROWS_EXCEPTION(ModelError, CRMCallData::fromJson(Json::parse(wire.toStdString())));
    }

    // Shows which arguments mean "keep". Empty texts leave a member as it is, so copyWith() can
    // replace a text but not clear it.
    void crmCallDataCopyWith() {
        CRMCallData card = CRMCallData::fromJson(Json::parse(
            R"({"id":1,"firstName":"A","lastName":"B","contact":"c1","deal":"d1","lead":"l1","crmDataIsPresent":true})"));
        card.organizations.push_back(organization("Acme"));
        QVERIFY(card.copyWith("", "", "") == card);
        // Only the contact is given, so the deal must stay "d1".
        const CRMCallData linked = card.copyWith("c2", "", "");
        QCOMPARE(linked.contact, QString("c2"));
        QCOMPARE(linked.deal, QString("d1"));
        // The first name is a present empty text and still keeps "A", while "Z" and false are
        // taken over: for the flag, false is a value and not a sign to keep. Designated
        // initialisers must follow the order in which the members are declared.
        const CRMCallData named = card.copyWith(
            "", "", "", {.firstName = QString(""), .lastName = QString("Z"), .crmDataIsPresent = false});
        QCOMPARE(named.firstName, QString("A"));
        QCOMPARE(named.lastName, QString("Z"));
        QVERIFY(!named.crmDataIsPresent);
        // The id and the organisations are not named in the call, so they have to be carried over
        // from the original.
        QCOMPARE(named.id, card.id);
        QCOMPARE(named.organizations.size(), std::size_t(1));
        // Changes the id alone, so the comparison fails if equality ever stops looking at it.
        CRMCallData otherId = card;
        otherId.id = 2;
        QVERIFY(!(otherId == card));
    }

    void clientOnSite_data() {
        // A change of null leaves the member present with null, while "-" takes it out; the rows
        // use both.
        QTest::addColumn<QString>("change");  // members set on a valid record; "-" removes one
        QTest::addColumn<bool>("readable");
        QTest::addColumn<QString>("name");
        // clang-format off
        QTest::newRow("fio") << "{}" << true << "Sofia Bondar";
        // A null "fio" gives way to "fullName", and with neither the name is empty but the record
        // still reads.
        QTest::newRow("null fio, fullName") << R"({"fio":null,"fullName":"S. Bondar"})" << true << "S. Bondar";
        QTest::newRow("no names") << R"({"fio":null})" << true << "";
        QTest::newRow("no calldate") << R"({"calldate":"-"})" << false << "";
        // The text must be a number as a whole: "17658x" is refused and not cut down to 17658.
        QTest::newRow("calldate not whole") << R"({"calldate":"17658x"})" << false << "";
        // The number has to come as text, so even a valid value is refused when sent as a JSON
        // number.
        QTest::newRow("numeric calldate") << R"({"calldate":1765800000})" << false << "";
        QTest::newRow("no pages") << R"({"pages":"-"})" << false << "";
        QTest::newRow("duration as text") << R"({"session_duration":"30"})" << false << "";
        // clang-format on
    }
    void clientOnSite() {
        QFETCH(QString, change);
        QFETCH(bool, readable);
        QFETCH(QString, name);
        Json j = Json::parse(
            R"({"fio":"Sofia Bondar","userfield":"+380 67 123 12 31","current_page":"shop.example/cart",
            "client_id":"GA1.2.111.222","session_duration":95,"vxmrContactId":303,"pages":"3",
            "calldate":"1765800000"})");
        // Held in a variable because items() only refers to the object; called on a temporary in
        // the loop header it would be left dangling.
        const Json changes = Json::parse(change.toStdString());
        for (const auto& [key, value] : changes.items()) {
            // Compares a Json value with a text, so null and numbers are simply unequal and go on
            // to the assignment.
            if (value == "-") {
                j.erase(key);
            } else {
                j[key] = value;
            }
        }
        // The columns for name and the checks below have no meaning for a refused record, so the
        // row ends here.
        if (!readable) {
            QVERIFY_THROWS_EXCEPTION(ModelError, ClientOnSite::fromJson(j));
            return;
        }
        const ClientOnSite c = ClientOnSite::fromJson(j);
        QCOMPARE(c.name, name);
        QCOMPARE(c.clientId, QString("GA1.2.111.222"));
        QCOMPARE(c.sessionDuration, 95);
        QCOMPARE(c.vxmrContactId, std::optional<long long>(303));
    }

    // The project id, client id and reports address are passed in by the caller and must not count
    // as data, so an empty object stays empty with all three set.
    void scoutInfoEmpty() {
        const ScoutInfo empty = ScoutInfo::fromJson(Json::object(), "1001", "GA1", "http://r/");
        QVERIFY(empty.isEmptyData());
        // Each record has a single member, covering a number, two texts and a list; any one of
        // them has to be enough to make the data non-empty.
        for (const char* member :
             {R"({"daysFromFirstSession":1})", R"({"content":"x"})", R"({"geostation":"Kyiv"})",
              R"({"topPageviews":[{"count":1,"lastIner":2,"path":"p","time":3,"title":"t"}]})"}) {
            // The member text is the failure message, because a loop has no row name to tell the
            // cases apart.
            QVERIFY2(!ScoutInfo::fromJson(Json::parse(member), "1001", "GA1", "http://r/").isEmptyData(),
                     member);
        }
    }

    // Reads one full record: the summary members at the top, one visited page, and one session
    // with its two events.
    void scoutInfoFromWire() {
        Json j = Json::parse(R"({"device":"desktop","browser":"Chrome","city":"Kyiv","countryIso":"UA",
            "source":"google","medium":"cpc","campaign":"winter","content":null,"term":"phones",
            "operatingSystem":"Linux","countOfPagesViews":12,"totalCalls":2,"referral":"",
            "geostation":"Kyiv","sessionsForPeriod":3,"forPeriodCalls":1,"daysFromLastSession":0,
            "daysFromFirstSession":6,"topPageviews":[{"count":5,"lastIner":1765800100,"path":"shop.example/prices",
            "time":300,"title":"Prices"}]})");
        // The session is shared with the later tests, so it comes from sessionJson() and is not
        // repeated in the literal.
        j["allSessions"] = Json::array({sessionJson()});
        const ScoutInfo s = ScoutInfo::fromJson(j, "1001", "GA1.2.111.222", "http://127.0.0.1:18080/reports");
        // Null is read as an empty text for this top-level member.
        QCOMPARE(s.content, QString(""));
        QCOMPARE(s.countOfPagesViews, 12);
        QCOMPARE(s.topPageviews.at(0).title, QString("Prices"));
        // A reference into s, which stays alive until the end of the test.
        const auto& events = s.allSessions.at(0).sessionData;
        QCOMPARE(events.size(), std::size_t(2));
        // The link is joined as it stands: no separator after the setting's value.
        QCOMPARE(events[0].callLogLink,
                 QString("http://127.0.0.1:18080/reportscall_log/1001/client-card?uniqueId=1765800000.17"
                         "&linkedId=1765800000.17&clientId=GA1.2.111.222"));
        // The page view gets no link; only the call event does.
        QCOMPARE(events[1].callLogLink, QString(""));
        // A missing number reads as -1, so it can't be mistaken for a real 0. The page view has no
        // "duration" and the call has no "time".
        QCOMPARE(events[1].duration, -1);
        QCOMPARE(events[0].time, -1);
        QCOMPARE(s.allSessions[0].summarySession.countryIso, QString("UA"));
        QCOMPARE(s.allSessions[0].utmSession.source, QString("google"));
    }

    // Ids are put into the link percent-encoded, and each row gives one a character that would
    // otherwise change the link's structure.
    void callLogLinkEncodesItsComponents_data() {
        QTest::addColumn<QString>("projectId");
        QTest::addColumn<QString>("callId");
        QTest::addColumn<QString>("clientId");
        QTest::addColumn<QString>("link");
        // clang-format off
        QTest::newRow("plain ids") << "1001" << "1765800000.17" << "GA1.2.111.222"
            << "r/call_log/1001/client-card?uniqueId=1765800000.17&linkedId=1765800000.17&clientId=GA1.2.111.222";
        // With & as %26 and = as %3D the call id remains one value, and clientId appears as a
        // parameter just once. The id is used for both uniqueId and linkedId, so both are encoded.
        QTest::newRow("call id adds no parameter") << "1001" << "7&clientId=evil" << "GA1"
            << "r/call_log/1001/client-card?uniqueId=7%26clientId%3Devil&linkedId=7%26clientId%3Devil&clientId=GA1";
        // Left as it is, # would begin the fragment and cut the client id short; it becomes %23
        // and the blank %20.
        QTest::newRow("client id with blank and hash") << "1001" << "7" << "GA 1#top"
            << "r/call_log/1001/client-card?uniqueId=7&linkedId=7&clientId=GA%201%23top";
        // The slash becomes %2F, so the project id stays a single path segment. The dots need no
        // encoding and remain.
        QTest::newRow("project id adds no path step") << "../1" << "7" << "GA1"
            << "r/call_log/..%2F1/client-card?uniqueId=7&linkedId=7&clientId=GA1";
        // Encoding works on the UTF-8 bytes: six Cyrillic letters of two bytes each give twelve
        // escapes.
        QTest::newRow("non-ASCII call id") << "1001" << QString::fromUtf8("звонок") << "GA1"
            << "r/call_log/1001/client-card?uniqueId=%D0%B7%D0%B2%D0%BE%D0%BD%D0%BE%D0%BA"
               "&linkedId=%D0%B7%D0%B2%D0%BE%D0%BD%D0%BE%D0%BA&clientId=GA1";
        // clang-format on
    }
    void callLogLinkEncodesItsComponents() {
        QFETCH(QString, projectId);
        QFETCH(QString, callId);
        QFETCH(QString, clientId);
        QFETCH(QString, link);
        Json session = sessionJson();
        // Index 0 is the call event of the fixture, the one that gets a link.
        session["sessionData"][0]["callId"] = callId.toStdString();
        // Only the sessions are sent, which also requires that the remaining top-level members may
        // be absent.
        const Json j{{"allSessions", Json::array({session})}};
        // The address ends in a slash because the link is joined without adding one.
        const ScoutInfo s = ScoutInfo::fromJson(j, projectId, clientId, "r/");
        QCOMPARE(s.allSessions[0].sessionData[0].callLogLink, link);
    }

    void scoutInfoEvents_data() {
        // Picks the part of the session to change; a word other than "event" or "summary" is taken
        // as utm.
        QTest::addColumn<QString>("path");  // where the change goes: "event", "summary" or "utm"
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");  // JSON; empty: removed
        QTest::addColumn<bool>("readable");
        // clang-format off
        QTest::newRow("null callId") << "event" << "callId" << "null" << true;
        QTest::newRow("numeric callId") << "event" << "callId" << "17" << false;
        // "date" and "type" are required in each event, while "title", "path" and "time" are
        // already absent from the fixture's call.
        QTest::newRow("no date") << "event" << "date" << "" << false;
        QTest::newRow("no type") << "event" << "type" << "" << false;
        QTest::newRow("text duration") << "event" << "duration" << R"("42")" << false;
        // The fixture sends an empty "content" here, which reads; only leaving the member out is
        // refused.
        QTest::newRow("utm without content") << "utm" << "content" << "" << false;
        // The members of the summary differ: "browser" may be absent, "geostation" in the next row
        // may not.
        QTest::newRow("summary without browser") << "summary" << "browser" << "" << true;
        QTest::newRow("summary without geostation") << "summary" << "geostation" << "" << false;
        // clang-format on
    }
    void scoutInfoEvents() {
        QFETCH(QString, path);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(bool, readable);
        Json session = sessionJson();
        // A reference into session, chosen without copying, so the edit changes session itself. It
        // has to happen before session is copied into j.
        Json& target = path == "event"     ? session["sessionData"][0]
                       : path == "summary" ? session["summarySession"]
                                           : session["utmSession"];
        if (value.isEmpty()) {
            target.erase(key.toStdString());
        } else {
            target[key.toStdString()] = Json::parse(value.toStdString());
        }
        // Takes a copy of the session as it is now, after the change.
        const Json j{{"allSessions", Json::array({session})}};
        if (!readable) {
            QVERIFY_THROWS_EXCEPTION(ModelError, ScoutInfo::fromJson(j, "1001", "GA1", "r/"));
            return;
        }
        const ScoutInfo s = ScoutInfo::fromJson(j, "1001", "GA1", "r/");
        // A null id does not suppress the link: the word "null" is expected in both parameters.
        if (key == "callId") {
            QCOMPARE(s.allSessions[0].sessionData[0].callLogLink,
                     QString("r/call_log/1001/client-card?uniqueId=null&linkedId=null&clientId=GA1"));
        }
        // The only other readable row; the absent member has to become an empty text.
        if (key == "browser") QCOMPARE(s.allSessions[0].summarySession.browser, QString(""));
    }
};

// The .moc include after this line brings in the generated code for the test class, which is
// declared in a .cpp file and not in a header.
SOFTDESK_TEST_MAIN(ContactsModelsTest)
#include "contacts_models_test.moc"
