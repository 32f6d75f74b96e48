// The two call-list records: how they read the server's rows and what the
// history page shows of them.
#include "models/call_history/missed_call.h"
#include "models/call_history/my_call.h"
#include "support/test_main.h"

#include <QTest>
#include <QTimeZone>

using namespace softdesk;

namespace {

// Base row for MyCall with the changes laid over it, so a case names only the members it varies.
// Passing {"billsec":1} replaces 125 and leaves the other eight members as written.
Json myRow(Json changes = Json::object()) {
    Json row = {{"client_id", "5501"},       {"calldate", "2026-12-16 10:15:00"},
                {"caller", "380441234567"},  {"dst", "101"},
                {"disposition", "ANSWERED"}, {"billsec", 125},
                {"call_type", "in"},         {"client_name", "Olena"},
                {"vxmr_contact_id", 301}};
    // update() replaces or adds members and removes none, so a row called "missing" in the tables
    // below sends an explicit null.
    row.update(changes);
    return row;
}

// The missed-call counterpart of myRow. Here the outside number sits under "client" instead of
// "caller", the contact id is text instead of a number, and "scheme_name" stands in place of
// "billsec".
Json missedRow(Json changes = Json::object()) {
    Json row = {{"client_id", ""},           {"calldate", "2026-12-16 09:00:00"},
                {"client", "380671231231"},  {"dst", "101"},
                {"call_type", "in"},         {"disposition", "NO ANSWER"},
                {"client_name", ""},         {"vxmr_contact_id", "303"},
                {"scheme_name", "Main line"}};
    row.update(changes);
    return row;
}

// Turns the outcome of a read into text that QCOMPARE can print. Only ModelError counts as a
// refusal; another exception type passes through and fails the test.
QString failureOf(const std::function<void()>& read) {
    try {
        read();
    } catch (const ModelError&) {
        return "fails";
    }
    return "reads";
}

}  // namespace

// Qt Test runs the slot named with _data first and then its partner once per row. A QFETCH must
// use the name and type of a column declared there.
class CallHistoryModelsTest : public QObject {
    Q_OBJECT
private slots:
    // The expected party depends on direction: outgoing kinds show the called side, "101" from
    // "dst", and the rest show the other party's number.
    void callTypeAndParty_data() {
        QTest::addColumn<QString>("serverType");
        QTest::addColumn<QString>("callType");
        QTest::addColumn<QString>("party");
        QTest::addColumn<bool>("internal");
        // clang-format off
        QTest::newRow("in") << "in" << "incoming" << "380441234567" << false;
        QTest::newRow("transitin") << "transitin" << "incoming" << "380441234567" << false;
        QTest::newRow("out") << "out" << "outgoing" << "101" << false;
        QTest::newRow("transitout") << "transitout" << "outgoing" << "101" << false;
        QTest::newRow("callback") << "callback" << "callback" << "380441234567" << false;
        QTest::newRow("internal") << "internal" << "internal" << "380441234567" << true;
        // An empty or unlisted type is expected to display as "internal" while isInternal() stays
        // false. Only the server's own word "internal", in the row further up, makes it true, so
        // the two getters can't replace each other.
        QTest::newRow("empty maps to internal") << "" << "internal" << "380441234567" << false;
        QTest::newRow("unknown") << "queue" << "internal" << "380441234567" << false;
        // clang-format on
    }
    void callTypeAndParty() {
        QFETCH(QString, serverType);
        QFETCH(QString, callType);
        QFETCH(QString, party);
        QFETCH(bool, internal);
        const MyCall call = MyCall::fromJson(myRow({{"call_type", serverType.toStdString()}}));
        QCOMPARE(call.getCallType(), callType);
        QCOMPARE(call.getCallerNumber(), party);
        QCOMPARE(call.isInternal(), internal);
        // The missed-calls record maps its "client" the same way.
        const MissedCall missed = MissedCall::fromJson(missedRow({{"call_type", serverType.toStdString()}}));
        QCOMPARE(missed.getCallType(), callType);
        // The party column holds MyCall's number, so the missed record needs its own expectation:
        // "dst" for an outgoing call, otherwise the "client" value of missedRow.
        QCOMPARE(missed.getCallerNumber(), callType == "outgoing" ? QString("101") : QString("380671231231"));
    }

    // The column is inverted: true means the call did not succeed. Matching is exact, so
    // "answered" in lower case counts as unsuccessful, as does an empty disposition.
    void success_data() {
        QTest::addColumn<QString>("disposition");
        QTest::addColumn<bool>("unsuccessful");
        QTest::newRow("ANSWERED") << "ANSWERED" << false;
        QTest::newRow("PROPER") << "PROPER" << false;
        QTest::newRow("REPEATED") << "REPEATED" << false;
        QTest::newRow("NO ANSWER") << "NO ANSWER" << true;
        QTest::newRow("BUSY") << "BUSY" << true;
        QTest::newRow("lower case") << "answered" << true;
        QTest::newRow("empty") << "" << true;
    }
    void success() {
        QFETCH(QString, disposition);
        QFETCH(bool, unsuccessful);
        QCOMPARE(MyCall::fromJson(myRow({{"disposition", disposition.toStdString()}})).isNotSuccessFullCall(),
                 unsuccessful);
    }

    // Which rows read and what they give; a mistyped member fails the row.
    void reading_data() {
        QTest::addColumn<bool>("missed");
        // Kept as JSON text so that the member's type survives: 7 and "7" must lead to different
        // outcomes.
        QTest::addColumn<QByteArray>("changes");
        // Either "fails", or a word naming the field to check, one space, and the expected value.
        QTest::addColumn<QString>("outcome");
        // clang-format off
        QTest::newRow("my: contact 0 is none") << false << QByteArray(R"({"vxmr_contact_id":0})") << "contact none";
        QTest::newRow("my: contact null") << false << QByteArray(R"({"vxmr_contact_id":null})") << "contact none";
        QTest::newRow("my: contact 7") << false << QByteArray(R"({"vxmr_contact_id":7})") << "contact 7";
        // The two records want opposite types for the contact id: MyCall takes a number and
        // refuses text, MissedCall the reverse.
        QTest::newRow("my: contact text fails") << false << QByteArray(R"({"vxmr_contact_id":"7"})") << "fails";
        QTest::newRow("my: billsec missing") << false << QByteArray(R"({"billsec":null})") << "billsec 0";
        QTest::newRow("my: billsec text fails") << false << QByteArray(R"({"billsec":"12"})") << "fails";
        QTest::newRow("my: client id number") << false << QByteArray(R"({"client_id":5501})") << "client 5501";
        // The trailing space matters: it leaves "client" as the key and an empty text as the
        // value.
        QTest::newRow("my: client id null") << false << QByteArray(R"({"client_id":null})") << "client ";
        QTest::newRow("my: calldate missing fails") << false << QByteArray(R"({"calldate":null})") << "fails";
        QTest::newRow("my: calldate number fails") << false << QByteArray(R"({"calldate":1765880100})") << "fails";
        QTest::newRow("missed: contact \"0\"") << true << QByteArray(R"({"vxmr_contact_id":"0"})") << "contact none";
        QTest::newRow("missed: contact letters") << true << QByteArray(R"({"vxmr_contact_id":"abc"})") << "contact none";
        QTest::newRow("missed: contact \"42\"") << true << QByteArray(R"({"vxmr_contact_id":"42"})") << "contact 42";
        QTest::newRow("missed: contact number fails") << true << QByteArray(R"({"vxmr_contact_id":42})") << "fails";
        QTest::newRow("missed: client id number") << true << QByteArray(R"({"client_id":77})") << "client 77";
        // clang-format on
    }
    void reading() {
        QFETCH(bool, missed);
        QFETCH(QByteArray, changes);
        QFETCH(QString, outcome);
        const Json patch = Json::parse(changes.toStdString());
        // Set only once a read has succeeded, so the "fails" branch has to return before anything
        // looks through it.
        const CallAbstract* call = nullptr;
        // Both holders live outside the lambda, because call points into one of them after the
        // lambda has ended.
        std::optional<MyCall> mine;
        std::optional<MissedCall> other;
        const QString read = failureOf([&] {
            if (missed) {
                other = MissedCall::fromJson(missedRow(patch));
                call = &*other;
            } else {
                mine = MyCall::fromJson(myRow(patch));
                call = &*mine;
            }
        });
        if (outcome == "fails") {
            QCOMPARE(read, QString("fails"));
            return;
        }
        QCOMPARE(read, QString("reads"));
        // Splits at the first space: "contact none" gives "contact" and "none", and "client "
        // gives "client" and an empty text.
        const QString key = outcome.section(' ', 0, 0);
        const QString value = outcome.section(' ', 1);
        if (key == "contact") {
            QCOMPARE(call->vxmrContactId ? QString::number(*call->vxmrContactId) : QString("none"), value);
        } else if (key == "billsec") {
            // Goes through mine, not call, so a "billsec" outcome is valid only in rows with
            // missed set to false.
            QCOMPARE(QString::number(mine->billsec), value);
        } else {
            // Whatever key is left lands here, so a new kind of outcome needs a branch of its own.
            QCOMPARE(call->clientId, value);
        }
    }

    void callTime_data() {
        QTest::addColumn<QString>("calldate");
        QTest::addColumn<QString>("shown");
        // Must stay equal to the moment in callTime(), since the expected text of the last row is
        // chosen by this date.
        const QDateTime now(QDate(2026, 12, 16), QTime(18, 30));
        // clang-format off
        QTest::newRow("today") << "2026-12-16 09:05:00" << "09:05";
        // Seconds are cut, not rounded: 00:01:59 shows as 00:01.
        QTest::newRow("today, T form") << "2026-12-16T00:01:59" << "00:01";
        // The calendar day decides, not the elapsed time: 23:59 is only 18 hours 31 minutes before
        // now, yet the date is shown.
        QTest::newRow("yesterday") << "2026-12-15 23:59:00" << "2026-12-15 23:59";
        QTest::newRow("unreadable is shown as sent") << "yesterday" << "yesterday";
        // clang-format on
        // A zone given by the server is turned into local time.
        const QDateTime utc(QDate(2026, 12, 16), QTime(12, 0), Qt::UTC);
        QTest::newRow("with zone") << "2026-12-16T12:00:00Z"
                                   << utc.toLocalTime().toString(utc.toLocalTime().date() == now.date()
                                                                     ? "HH:mm"
                                                                     : "yyyy-MM-dd HH:mm");
    }
    void callTime() {
        QFETCH(QString, calldate);
        QFETCH(QString, shown);
        const QDateTime now(QDate(2026, 12, 16), QTime(18, 30));
        // Passing now in keeps the result independent of the real clock.
        QCOMPARE(MyCall::fromJson(myRow({{"calldate", calldate.toStdString()}})).getCallTime(now), shown);
    }

    // Equal over the texts and the record's own field; the contact id is no part.
    void equality() {
        // The contact ids are 301 and 9, and the records must still compare equal.
        QCOMPARE(MyCall::fromJson(myRow()), MyCall::fromJson(myRow({{"vxmr_contact_id", 9}})));
        // Written as a negated == so that the record's equality operator itself is what runs.
        QVERIFY(!(MyCall::fromJson(myRow()) == MyCall::fromJson(myRow({{"billsec", 1}}))));
        QVERIFY(!(MyCall::fromJson(myRow()) == MyCall::fromJson(myRow({{"dst", "102"}}))));
        QVERIFY(
            !(MissedCall::fromJson(missedRow()) == MissedCall::fromJson(missedRow({{"scheme_name", "x"}}))));
    }
};

// The .moc include that follows is needed because the Q_OBJECT class is declared in a .cpp file.
SOFTDESK_TEST_MAIN(CallHistoryModelsTest)
#include "call_history_models_test.moc"
