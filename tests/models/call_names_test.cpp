// What a call shows as its name and its organisation line: the CRM card's
// name rules, and the display form of the number a call falls back to.
#include "models/crm_call_data.h"
#include "models/extended_call.h"
#include "support/test_main.h"

#include <QTest>

using softdesk::CRMCallData;
using softdesk::ExtendedCall;
using softdesk::Organization;

namespace {

// "-" in a table stands for none.
std::optional<QString> orNone(const QString& text) {
    // An empty text stays a value: orNone("") holds "", which differs from none. The "only blanks"
    // row relies on that difference.
    return text == "-" ? std::nullopt : std::optional<QString>(text);
}

// Keeps the order and the empty names, since the joined line depends on both. Only the name of
// each organisation is set.
CRMCallData cardWithOrganizations(const QStringList& names) {
    CRMCallData card;
    for (const QString& name : names) {
        Organization organization;
        organization.name = name;
        card.organizations.push_back(organization);
    }
    return card;
}

}  // namespace

// The slots check the card's name alone, then what a call makes of its own client name, its card
// and the fallback text.
class CallNamesTest : public QObject {
    Q_OBJECT
private slots:
    void clientName_data() {
        QTest::addColumn<QString>("firstName");
        QTest::addColumn<QString>("patronymic");
        QTest::addColumn<QString>("lastName");
        QTest::addColumn<QString>("name");
        // clang-format off
        QTest::newRow("no names") << "" << "" << "" << "-";
        QTest::newRow("first, patronymic, last") << "Ivan" << "Ivanovych" << "Petrenko" << "Ivan Ivanovych Petrenko";
        QTest::newRow("blanks around the first") << "  Ivan " << "" << "Petrenko" << "Ivan Petrenko";
        // A missing part must leave no stray blank in front of or behind the name.
        QTest::newRow("last alone") << "" << "" << "Petrenko" << "Petrenko";
        QTest::newRow("patronymic alone") << "" << "Ivanovych" << "" << "Ivanovych";
        // A run of blanks inside a part shrinks to one, so "Anna   Maria" and "Lee" give "Anna
        // Maria Lee".
        QTest::newRow("run inside a name") << "Anna   Maria" << "" << "Lee" << "Anna Maria Lee";
        // Parts that hold blanks are not the same as no parts: the result is a present but empty
        // name, where three empty parts give none.
        QTest::newRow("only blanks") << " " << "  " << " " << "";
        // clang-format on
    }
    void clientName() {
        QFETCH(QString, firstName);
        QFETCH(QString, patronymic);
        QFETCH(QString, lastName);
        QFETCH(QString, name);
        CRMCallData card;
        card.firstName = firstName;
        card.patronymic = patronymic;
        card.lastName = lastName;
        // Compares optionals, so an empty name and no name are told apart.
        QCOMPARE(card.getClientName(), orNone(name));
    }

    // The name a call shows: its client name, else its card's, else the
    // fallback; numbers are shown grouped, names and short codes as they are.
    void callName_data() {
        // The text handed to getName(), used when neither the call nor its card has a name to
        // offer.
        QTest::addColumn<QString>("fallback");
        QTest::addColumn<QString>("clientName");  // "-": none
        QTest::addColumn<QString>("cardName");    // the card's first name; "-": no card
        QTest::addColumn<QString>("shown");
        // clang-format off
        QTest::newRow("number") << "380671234567" << "-" << "-" << "+380 67 123 4567";
        // The plus sign in the input makes no difference to the result.
        QTest::newRow("number with plus") << "+380671234567" << "-" << "-" << "+380 67 123 4567";
        // With no known country code the digits get no plus and are cut into groups of 3, 3, 4 and
        // the rest: 999, 123, 4567, 89.
        QTest::newRow("no country") << "999123456789" << "-" << "-" << "999 123 4567 89";
        QTest::newRow("extension") << "101" << "-" << "-" << "101";
        QTest::newRow("sip address") << "ann@pbx.example" << "-" << "-" << "ann@pbx.example";
        // A star code must come through unchanged although it contains a full phone number.
        QTest::newRow("service code") << "*55*380671234567" << "-" << "-" << "*55*380671234567";
        // An empty cardName means a card without a name, while "-" means no card; both have to end
        // at the fallback.
        QTest::newRow("nameless card falls back") << "380671234567" << "-" << "" << "+380 67 123 4567";
        QTest::newRow("card name") << "380671234567" << "-" << "Olena Kovalenko" << "Olena Kovalenko";
        QTest::newRow("client name first") << "380671234567" << "Client" << "Olena" << "Client";
        // Grouping applies to whichever text is chosen, not only to the fallback: a client name
        // made of digits is shown as a number.
        QTest::newRow("client name is a number") << "" << "16502530000" << "-" << "+1 650-253-0000";
        // clang-format on
    }
    void callName() {
        QFETCH(QString, fallback);
        QFETCH(QString, clientName);
        QFETCH(QString, cardName);
        QFETCH(QString, shown);
        ExtendedCall call;
        call.clientName = orNone(clientName);
        if (cardName != "-") {
            // The card must exist before its name is set, because reaching through an empty
            // optional is undefined behaviour.
            call.crmCallData = CRMCallData{};
            call.crmCallData->firstName = cardName;
        }
        QCOMPARE(call.getName(fallback), shown);
    }

    void callOrganizations_data() {
        QTest::addColumn<bool>("hasCard");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("shown");
        // clang-format off
        QTest::newRow("no card") << false << QStringList{} << "fallback";
        QTest::newRow("card without organisations") << true << QStringList{} << "fallback";
        QTest::newRow("two") << true << QStringList{"Acme", "Bondar & Sons"} << "Acme, Bondar & Sons";
        // A separator is expected only once there is text before it: "A", "", "C" gives "A, , C",
        // while an empty first name adds nothing and leaves just "B".
        QTest::newRow("empty between") << true << QStringList{"A", "", "C"} << "A, , C";
        QTest::newRow("empty first") << true << QStringList{"", "B"} << "B";
        QTest::newRow("empty last") << true << QStringList{"A", ""} << "A, ";
        // One empty name joins to an empty text, which is treated like having no organisations, so
        // the fallback shows.
        QTest::newRow("only an empty name") << true << QStringList{""} << "fallback";
        // clang-format on
    }
    void callOrganizations() {
        QFETCH(bool, hasCard);
        QFETCH(QStringList, names);
        QFETCH(QString, shown);
        ExtendedCall call;
        // Without a card the optional stays empty, which is a different path from a card whose
        // list is empty.
        if (hasCard) call.crmCallData = cardWithOrganizations(names);
        QCOMPARE(call.getOrganizations("fallback"), shown);
    }
};

SOFTDESK_TEST_MAIN(CallNamesTest)
#include "call_names_test.moc"
