// The call records, the engine's state rules, the telephony store, the STUN
// input and the SIP repository's commands on calls it does not have.

#include "base/app_logs.h"
#include "bloc/voip/voip_state.h"
#include "models/extended_call.h"
#include "models/stun_server.h"
#include "repositories/sipua_repository.h"
#include "repositories/telephony_data_store_repository.h"
#include "sip/sip_call.h"
#include "sip/user_agent.h"
#include "support/log_capture.h"
#include "support/test_main.h"

#include <QTest>

#include <functional>

namespace softdesk {
// A command of the SIP repository, as a column of a test table.
using RepositoryCommand = std::function<bool(SIPUARepository&)>;
}  // namespace softdesk
// This must stand at global scope, because the macro specialises a Qt template. It lets the table
// of commandsOnUnknownCalls store a std::function in a QVariant and QFETCH take it out again.
Q_DECLARE_METATYPE(softdesk::RepositoryCommand)

namespace softdesk {

namespace {
// Sets just the id, number and status, so the other fields keep the defaults of ExtendedCall. The
// caller keeps a shared handle to the record it puts into a state, and so can see changes made
// through that state.
CallPtr makeCall(const QString& id, ExtendedCallStatuses status,
                 const QString& number = QStringLiteral("101")) {
    auto call = std::make_shared<ExtendedCall>();
    call->id = id;
    call->number = number;
    call->extendedStatus = status;
    return call;
}
}  // namespace

// Qt Test runs the private slots in order of declaration and feeds a slot from the one with the
// same name plus "_data". The records, states and stores are built anew inside the slots; the
// AppLogs singleton that telephonyStoreBounded sets up is shared by the whole process.
class VoipRecordsTest : public QObject {
    Q_OBJECT
private slots:
    void stunValidation_data() {
        QTest::addColumn<QString>("text");
        // An optional error becomes one int here, so -1 must stay outside the values of
        // STUNServerValidationError.
        QTest::addColumn<int>("error");  // -1: valid
        QTest::addColumn<QString>("address");
        // clang-format off
        QTest::newRow("empty") << "" << -1 << "";
        // "ab" holds no address either, yet the answer is min and not invalid: the length is
        // judged before the format. The row of 254 letters shows the same for max.
        QTest::newRow("two chars") << "ab" << int(STUNServerValidationError::min) << "";
        QTest::newRow("254 chars") << QString(254, 'a') << int(STUNServerValidationError::max) << "";
        // A host name needs at least two dots: "stun.example.com" passes here, while "example.com"
        // with the same port is a wrong format.
        QTest::newRow("three labels") << "stun.example.com:3478" << -1 << "stun.example.com:3478";
        QTest::newRow("ipv4") << "10.20.30.40:3478" << -1 << "10.20.30.40:3478";
        QTest::newRow("two labels") << "example.com:3478" << int(STUNServerValidationError::invalid) << "";
        // The last label may have three letters, as "com", but not four, as "info".
        QTest::newRow("four-letter tld") << "stun.example.info:3478" << int(STUNServerValidationError::invalid)
                                         << "";
        QTest::newRow("no port") << "stun.example.com" << int(STUNServerValidationError::invalid) << "";
        QTest::newRow("single-digit groups") << "1.2.30.4:3478" << int(STUNServerValidationError::invalid) << "";
        // clang-format on
        // Text around a valid address passes; the agent gets only the address.
        // clang-format off
        QTest::newRow("text around") << "use stun.example.com:3478 please" << -1 << "stun.example.com:3478";
        // The match takes five digits of the port and ignores what follows, so 1234567 gives 12345
        // and the input still counts as valid.
        QTest::newRow("long port") << "stun.example.com:1234567" << -1 << "stun.example.com:12345";
        // clang-format on
    }
    void stunValidation() {
        QFETCH(QString, text);
        QFETCH(int, error);
        QFETCH(QString, address);
        const STUNServer input(text, false);
        // Flattens the optional as the table does: no error gives -1, otherwise the number of the
        // enumerator.
        QCOMPARE(input.error() ? int(*input.error()) : -1, error);
        QCOMPARE(input.isValid(), error == -1);
        // A refused input must give an empty address, so that part of a wrong text cannot be taken
        // for a server.
        QCOMPARE(input.matchedAddress(), address);
    }
    void stunTexts() {
        QCOMPARE(stunServerValidationErrorText(STUNServerValidationError::min),
                 QString("STUN server is too short"));
        QCOMPARE(stunServerValidationErrorText(STUNServerValidationError::max),
                 QString("STUN server is too long"));
        QCOMPARE(stunServerValidationErrorText(STUNServerValidationError::invalid),
                 QString("STUN server is wrong format"));
    }

    void callTexts() {
        ExtendedCall call;
        // A call without a start time reads as zero length. The double space and the trailing
        // space belong to the text, since the comparison is exact.
        QCOMPARE(call.duration(), QString("00 min  00 sec "));
        call.callStart = 1'000'000;
        // Milliseconds are rounded to the nearest second, not cut off: 1,400 ms gives 1 second and
        // 1,600 ms in the next line gives 2.
        QCOMPARE(call.duration(1'001'400), QString("00 min  01 sec "));
        QCOMPARE(call.duration(1'001'600), QString("00 min  02 sec "));
        // Minutes do not carry into hours: 3,725 seconds are 62 * 60 + 5, shown as 62 minutes and
        // 5 seconds.
        QCOMPARE(call.duration(1'000'000 + 3725'000), QString("62 min  05 sec "));

        // A call being set up shows only its time, as a talking one does.
        call.extendedStatus = ExtendedCallStatuses::init;
        // The start is still 1,000,000, so 2,000 ms have passed. The same text is expected for
        // init and for progress.
        QCOMPARE(getDurationText(&call, 1'002'000), QString("00 min  02 sec "));
        call.extendedStatus = ExtendedCallStatuses::progress;
        QCOMPARE(getDurationText(&call, 1'002'000), QString("00 min  02 sec "));
        // Both text functions take a null call and answer with an empty text, so a caller need not
        // check before asking.
        QCOMPARE(getExtendedStatusText(nullptr), QString());
        QCOMPARE(getDurationText(nullptr), QString());
    }

    // The status line in an agent's words: ringing, talking, on hold, muted,
    // and why a call failed rather than only "Ended".
    void callStatusTexts_data() {
        // The enumerations travel as int, which QVariant knows without a registration;
        // callStatusTexts casts them back.
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("sessionState");
        QTest::addColumn<bool>("muted");
        QTest::addColumn<bool>("answering");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("text");
        using S = ExtendedCallStatuses;
        using T = ExtendedCallTypes;
        const int none = int(CallSessionStates::none);
        const int hold = int(CallSessionStates::hold);
        // clang-format off
        QTest::newRow("dialling") << int(S::init) << int(T::outgoing) << none << false << false << "" << "Connecting";
        // One status, two texts: in connecting, the direction of the call tells whether the far
        // end rings or a caller is waiting for an answer.
        QTest::newRow("far end rings") << int(S::connecting) << int(T::outgoing) << none << false << false << "" << "Ringing";
        QTest::newRow("a caller rings") << int(S::connecting) << int(T::incoming) << none << false << false << "" << "Incoming call";
        // The answering flag outranks the direction: the same incoming call no longer reads
        // "Incoming call" once the agent has picked it up.
        QTest::newRow("answered, not confirmed") << int(S::connecting) << int(T::incoming) << none << false << true << "" << "Connecting";
        QTest::newRow("talking") << int(S::progress) << int(T::outgoing) << none << false << false << "" << "Talking";
        // During progress the plain "Talking" gives way to the session state or the muted flag. No
        // row sets both together, so their precedence is not fixed here.
        QTest::newRow("on hold") << int(S::progress) << int(T::incoming) << hold << false << false << "" << "On hold";
        QTest::newRow("muted") << int(S::progress) << int(T::incoming) << none << true << false << "" << "Muted";
        QTest::newRow("busy") << int(S::busy) << int(T::outgoing) << none << false << false << "" << "Busy";
        QTest::newRow("ended") << int(S::ended) << int(T::outgoing) << none << false << false << "" << "Ended";
        // A non-empty reason takes the place of "Ended"; with an empty one, as in the row before,
        // the plain word stays.
        QTest::newRow("failed: not found") << int(S::ended) << int(T::outgoing) << none << false << false << "Not found" << "Not found";
        // clang-format on
    }
    void callStatusTexts() {
        QFETCH(int, status);
        QFETCH(int, type);
        QFETCH(int, sessionState);
        QFETCH(bool, muted);
        QFETCH(bool, answering);
        QFETCH(QString, reason);
        QFETCH(QString, text);
        ExtendedCall call;
        call.extendedStatus = ExtendedCallStatuses(status);
        call.extendedType = ExtendedCallTypes(type);
        call.callState = CallSessionStates(sessionState);
        call.isMuted = muted;
        call.isAnswering = answering;
        call.endReason = reason;
        QCOMPARE(getExtendedStatusText(&call), text);
    }

    // The reason of a failed call from the agent's final report.
    void callEndReasons_data() {
        // No SIP code is 0, so the table can use it for a call that ended without one;
        // callEndReasons turns it into an empty optional.
        QTest::addColumn<int>("code");  // 0: none
        QTest::addColumn<QString>("cause");
        QTest::addColumn<QString>("originator");
        QTest::addColumn<QString>("reason");
        // clang-format off
        QTest::newRow("far end hangs up") << 0 << "Bye" << "remote" << "";
        // Ordinary endings give an empty reason, whichever side ended the call. The status line
        // then falls back to "Ended", as callStatusTexts expects.
        QTest::newRow("we hang up") << 0 << "Terminated" << "local" << "";
        QTest::newRow("caller gives up") << 0 << "Canceled" << "remote" << "";
        QTest::newRow("busy") << 486 << "Busy" << "remote" << "Busy";
        QTest::newRow("busy everywhere") << 600 << "Busy" << "remote" << "Busy";
        QTest::newRow("unknown number") << 404 << "Not Found" << "remote" << "Not found";
        QTest::newRow("incomplete number") << 484 << "Address Incomplete" << "remote" << "Not found";
        // The codes 603 and 403 come with the same cause and give the same word, so both must lead
        // to "Declined".
        QTest::newRow("far end declines") << 603 << "Rejected" << "remote" << "Declined";
        QTest::newRow("forbidden") << 403 << "Rejected" << "remote" << "Declined";
        // Code and cause are those of the "busy" row; the originator alone turns "Busy" into
        // "Declined", because here our side sent the 486.
        QTest::newRow("we decline a caller") << 486 << "Busy" << "local" << "Declined";
        QTest::newRow("unavailable") << 480 << "Unavailable" << "remote" << "No answer";
        // Without a code the cause has to decide. The next row has a code and another cause for
        // the same kind of failure, and gives the same word.
        QTest::newRow("no media here") << 0 << "WebRTC Error" << "local" << "No media";
        QTest::newRow("media refused") << 488 << "Incompatible SDP" << "remote" << "No media";
        QTest::newRow("connection lost") << 0 << "Connection Error" << "system" << "No connection";
        // A failure with no word of its own still gets a reason, so the line reads "Failed" and
        // not "Ended".
        QTest::newRow("server error") << 503 << "Service Unavailable" << "remote" << "Failed";
        // clang-format on
    }
    void callEndReasons() {
        QFETCH(int, code);
        QFETCH(QString, cause);
        QFETCH(QString, originator);
        QFETCH(QString, reason);
        // Both branches must have the type std::optional<int>, since a plain int and std::nullopt
        // have no common type.
        QCOMPARE(callEndReason(code ? std::optional<int>(code) : std::nullopt, cause, originator), reason);
    }
    // Goes through the sources of a name from weakest to strongest: the argument, then the CRM
    // card, then clientName. Each step adds a source to the same record and leaves the weaker ones
    // in place.
    void callNames() {
        ExtendedCall call;
        QCOMPARE(call.getName("stored"), QString("stored"));
        // The card is present but blank, which must count the same as no card at all; otherwise
        // the name would be shown empty.
        call.crmCallData = CRMCallData{};
        QCOMPARE(call.getName("stored"), QString("stored"));  // empty card names fall back
        QCOMPARE(call.getOrganizations("orgs"), QString("orgs"));
        call.crmCallData->firstName = "Ann";
        // The stray spaces must not reach the text: "Ann" and "  Lee " give "Ann Lee".
        call.crmCallData->lastName = "  Lee ";
        for (const char* name : {"A", "B"}) {
            Organization organization;
            organization.name = name;
            call.crmCallData->organizations.push_back(organization);
        }
        QCOMPARE(call.getName("stored"), QString("Ann Lee"));
        QCOMPARE(call.getOrganizations("orgs"), QString("A, B"));
        // The card still says "Ann Lee" here, so this shows that clientName wins over it.
        call.clientName = "Client";
        QCOMPARE(call.getName("stored"), QString("Client"));
    }

    // Runs one chain of copies, where each step starts from the state the step before left behind.
    // Moving a step changes what the later checks mean.
    void stateCopyWith() {
        VoIPState s = VoIPState::initState(std::nullopt);
        auto a = makeCall("a", ExtendedCallStatuses::connecting);
        auto b = makeCall("b", ExtendedCallStatuses::progress, "+102");
        // The state holds its maps by pointer and the calls by shared pointer. A copy can
        // therefore share both, and a and b stay usable as handles to the same records.
        s.calls->insert("a", a);
        s.calls->insert("b", b);

        // A change made only in place is not a new state.
        const VoIPState same = s.copyWith({.id = "a", .clientName = "Ann"});
        // copyWith found the record by its id and wrote the name into it. Both states point to
        // that record, so they still compare equal, and the next line sees the name through the
        // local handle.
        QVERIFY(same == s);
        QCOMPARE(a->clientName.value(), QString("Ann"));

        // The ids are looked up in calls: the first sets activeCall to the record itself, the
        // second enters the call in callingCalls under its id.
        VoIPState t = s.copyWith({.activeCallId = "a", .callingCallId = "a"});
        QCOMPARE(t.activeCall, a);
        QCOMPARE(t.callingCalls->keys(), QStringList{"a"});
        QVERIFY(t.calls == s.calls);  // the same map object

        t = t.copyWith({.voIPError = VoIPError::spyCallExistError});
        QCOMPARE(t.voIPError, std::optional(VoIPError::spyCallExistError));
        t = t.copyWith({.activeCallsSessionTime = 5});
        QVERIFY(!t.voIPError);  // a copy that does not pass the error on drops it

        // Ending a call takes it out of both maps. The active record stays, so the details of the
        // finished call can still be read after it has left the list.
        t = t.copyWith({.endedCallId = "a"});
        QCOMPARE(t.calls->keys(), QStringList{"b"});
        QVERIFY(t.callingCalls->isEmpty());
        QCOMPARE(t.activeCall, a);  // keeps the ended record
        QCOMPARE(t.endedCallId.value(), QString("a"));

        // An id that is not in calls clears the active call; keeping the old one would leave the
        // ended "a" in place.
        t = t.copyWith({.activeCallId = "gone"});
        QVERIFY(!t.activeCall);
        // The calling map is already empty here, so this shows that an unknown id adds no entry,
        // not even a null one.
        t = t.copyWith({.callingCallId = "gone"});
        QVERIFY(t.callingCalls->isEmpty());

        // The stored number is "+102". The lookup does not strip the plus, unlike the telephony
        // store, which reduces numbers to their digits.
        QVERIFY(!t.getCallByNumber("102"));  // exact text
        QCOMPARE(t.getCallByNumber("+102"), b);
    }
    void spyCallKeepsItsClientId() {
        // A default state must already own a calls map, because the insert below goes straight
        // through the pointer.
        VoIPState s;
        auto spy = makeCall("s", ExtendedCallStatuses::init);
        spy->extendedType = ExtendedCallTypes::deepLinkSpy;
        s.calls->insert("s", spy);
        // The returned states are dropped on purpose: the client id is written into the shared
        // record, and spy shows the result.
        s.copyWith({.id = "s", .clientId = "visitor-1"});
        // The first client id of a spied call stays. This second write is ignored, so the call
        // remains tied to "visitor-1".
        s.copyWith({.id = "s", .clientId = "other"});
        QCOMPARE(spy->clientId.value(), QString("visitor-1"));
        QCOMPARE(s.getSpyCall(), spy);
    }
    void stateQueries() {
        VoIPState s;
        auto talking = makeCall("t", ExtendedCallStatuses::progress);
        auto held = makeCall("h", ExtendedCallStatuses::progress);
        // Both calls are in progress, so the session state is what makes this one a waiting call.
        held->callState = CallSessionStates::hold;
        s.calls->insert("t", talking);
        s.calls->insert("h", held);
        QCOMPARE(s.getWaitingCalls().keys(), QStringList{"h"});
        // With the held call as the active one, the second query leaves it out and has nothing
        // left to return.
        s.activeCall = held;
        QVERIFY(s.getWaitingCallsWithoutActive().isEmpty());
        // Brings the map from two calls to four, which still allows an outgoing call; the fifth
        // one, added below, blocks it.
        for (int i = 0; i < 2; ++i)
            s.calls->insert(QString::number(i), makeCall(QString::number(i), {}));
        QVERIFY(!s.disableOutgoingCall());
        s.calls->insert("5", makeCall("5", {}));
        QVERIFY(s.disableOutgoingCall());
    }

    void telephonyStore() {
        TelephonyDataStoreRepository store;
        // The key is the digits of the number, so this record is stored under "79123456789" and
        // found by any spelling with those digits.
        store.setTelephonyData("+7 (912) 345-67-89", {"v1", "", "", "Ann Lee", "Org", 7});
        QCOMPARE(store.getTelephonyData("79123456789").name, QString("Ann Lee"));

        // A number-only name keeps name, organisations and CRM id; ids and numbers are replaced.
        store.setTelephonyData("79123456789", {"", "from", "", "79123456789", "dropped", 9});
        // Takes a copy, because the getter returns a reference and the next write to this number
        // would change the record under it.
        const TelephonyData merged = store.getTelephonyData("+79123456789");
        // From the first record "Ann Lee", "Org" and 7 remain; "dropped" and 9 are ignored. "v1"
        // gives way to the new empty id, so an empty text overwrites too.
        QCOMPARE(merged, (TelephonyData{"", "from", "", "Ann Lee", "Org", 7}));

        // A real name replaces everything, an absent CRM id stays absent.
        store.setTelephonyData("79123456789", {"v2", "", "to", "Bob", std::nullopt, std::nullopt});
        QCOMPARE(store.getTelephonyData("79123456789"), (TelephonyData{"v2", "", "to", "Bob", {}, {}}));

        // SIP names are their own key; unknown numbers read as the key.
        store.setTelephonyData("alice", {"v3", "", "", "alice", {}, {}});
        // Here the name equals the key as well, but there was no earlier record to keep, so the
        // data is stored as given.
        QCOMPARE(store.getTelephonyData("alice").clientId, QString("v3"));
        // The unknown "+1 555" is reduced to "1555", and that key serves as its name; an empty
        // number gives an empty name.
        QCOMPARE(store.getTelephonyData("+1 555").name, QString("1555"));
        QCOMPARE(store.getTelephonyData("").name, QString());

        // Reads hand out the stored record itself.
        store.getTelephonyData("alice").name = "Alice A";
        QCOMPARE(store.getTelephonyData("alice").name, QString("Alice A"));

        store.clear();
        // After clear() the number is unknown again and reads as the placeholder record that
        // dummy() makes for it.
        QCOMPARE(store.getTelephonyData("79123456789"), TelephonyData::dummy("79123456789"));
    }

    // A day of callers: the store keeps the parties written last, never
    // more than its bound; a party written again counts as new.
    void telephonyStoreBounded() {
        // Thousands of writes, each with its debug line: a writer that drops them.
        AppLogs::instance().initializeWriter(false, {});
        TelephonyDataStoreRepository store;
        // Distinct twelve-digit numbers. They do not fit into 32 bits, hence the LL suffix.
        const auto number = [](int i) { return QString::number(380440000000LL + i); };
        // Written once and never again, so this party is among the first to go when the store is
        // full.
        store.setTelephonyData(number(0), {"v0", "", "", "First Caller", {}, 1});
        store.setTelephonyData(number(1), {"v1", "", "", "Second Caller", {}, 2});
        // Writes about three times as many parties as the store may hold, so most of the run
        // happens with a full store.
        for (int i = 2; i < 3 * TelephonyDataStoreRepository::kMaxParties; ++i) {
            store.setTelephonyData(number(i), {"", "", "", number(i), {}, {}});
            // The second caller is written anew at i = 100, 200 and so on. Fewer than 100 other
            // parties come in between, so it survives as long as kMaxParties is well above 100.
            if (i % 100 == 0) store.setTelephonyData(number(1), {"v1", "", "", "Second Caller", {}, 2});
            // Checked after each round and not just at the end, so going over the bound for a
            // moment fails too.
            QVERIFY(store.size() <= TelephonyDataStoreRepository::kMaxParties);
        }
        QCOMPARE(store.getTelephonyData(number(0)), TelephonyData::dummy(number(0)));
        QCOMPARE(store.getTelephonyData(number(1)).name, QString("Second Caller"));
        const int last = 3 * TelephonyDataStoreRepository::kMaxParties - 1;
        QCOMPARE(store.getTelephonyData(number(last)).name, number(last));
    }

    // Without an agent, or for an id the agent never reported, a command is
    // refused with a warning and touches nothing.
    void commandsOnUnknownCalls_data() {
        using Command = RepositoryCommand;
        // With the command as a column, one test body covers the whole set. The lambdas turn each
        // result into a bool, where false means refused.
        QTest::addColumn<Command>("command");
        QTest::addColumn<QString>("method");
        // clang-format off
        QTest::newRow("answer") << Command([](SIPUARepository& r) { return r.answer("x1"); }) << "answer";
        QTest::newRow("terminate") << Command([](SIPUARepository& r) { return r.terminate("x1", 486); }) << "terminate";
        QTest::newRow("hangup") << Command([](SIPUARepository& r) { return r.hangup("x1"); }) << "hangup";
        QTest::newRow("hold") << Command([](SIPUARepository& r) { return r.hold("x1"); }) << "hold";
        QTest::newRow("unhold") << Command([](SIPUARepository& r) { return r.unhold("x1"); }) << "unhold";
        QTest::newRow("mute") << Command([](SIPUARepository& r) { return r.mute("x1"); }) << "mute";
        QTest::newRow("unmute") << Command([](SIPUARepository& r) { return r.unmute("x1"); }) << "unmute";
        QTest::newRow("dtmf") << Command([](SIPUARepository& r) { return r.sendDtmf("x1", "12#"); }) << "sendDtmf";
        QTest::newRow("blind transfer") << Command([](SIPUARepository& r) { return r.blindTransfer("x1", "103"); })
                                        << "blindTransfer";
        // This command answers with an optional, so an empty one counts as the refusal. Neither
        // call exists; the expected warning names the first, "x1".
        QTest::newRow("attended transfer")
            << Command([](SIPUARepository& r) { return r.attendedTransfer("x1", "x2").has_value(); })
            << "attendedTransfer";
        // clang-format on
    }
    void commandsOnUnknownCalls() {
        QFETCH(RepositoryCommand, command);
        QFETCH(QString, method);
        // The three null arguments leave the repository without an agent, so no call can be found
        // under any id.
        SIPUARepository repository(nullptr, nullptr, nullptr);
        // Must exist before the command runs, since the warning is looked for in what it has
        // captured.
        test::LogCapture logs;
        QVERIFY(!command(repository));
        // The warning carries the name of the method, so a command that reports under the name of
        // another one fails here. The second argument prints the captured log on failure.
        QVERIFY2(!logs.matching("SIPUARepository:" + method + ": no call with id:x1").isEmpty(),
                 qPrintable(logs.messages().join('\n')));
        // The queries must also cope with an unknown id and a missing agent: they answer false or
        // null.
        QVERIFY(!repository.hasCall("x1"));
        QVERIFY(!repository.isEstablished("x1"));
        QVERIFY(!repository.isOnLocalHold("x1"));
        QVERIFY(!repository.agentCall("x1"));
        QVERIFY(!repository.isRegistered());
    }
};

}  // namespace softdesk

// The test class is defined in a .cpp file, so the moc output is included below, after the class
// is complete.
SOFTDESK_TEST_MAIN(softdesk::VoipRecordsTest)
#include "voip_records_test.moc"
