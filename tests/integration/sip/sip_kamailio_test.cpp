// The agent against a real registrar and proxy (Kamailio over ws and wss)
// and real peers (sipp over Kamailio's UDP side). Runs in a private network
// namespace: the ports are the system's fixed ones.

#include "support/fake_media.h"
#include "support/kamailio_rig.h"
#include "support/recording_listener.h"

#include "sip/user_agent.h"
#include "support/demo_accounts.h"

#include <QTest>

using namespace softdesk::sip;
using namespace softdesk::sip::test;

namespace {

// Only an explicit argument changes the demo account here. With secure set, the account's own
// WebSocket address stays; without it the plain ws address on port 5070 replaces it. An empty
// password means "keep the account's own", so a test can pass a wrong password but not an empty
// one.
UaSettings accountSettings(const QString& login, bool secure, const QString& password = {}) {
    UaSettings s = softdesk::test::demoAccount(login, QStringLiteral("JsSIP L Softdesk 1.0.0 main abcdef1"));
    if (!secure) s.webSocketUrl = QStringLiteral("ws://127.0.0.1:5070");
    if (!password.isEmpty()) s.password = password;
    // Replaces the whole ICE list with one loopback address, so gathering does not depend on a
    // host outside the namespace.
    s.iceServers = {{QStringLiteral("stun:127.0.0.1:3478"), {}, {}}};
    // Reconnect delays between 100 and 300 ms keep the tests that lose or never get a connection
    // well inside their waits.
    s.timers.reconnectMinMs = 100;
    s.timers.reconnectMaxMs = 300;
    return s;
}

// One agent with everything it reports to. The order of the members matters: media, listener and
// logLines are declared before ua, so they exist when ua is built and are still alive while it is
// destroyed. The log callback holds this, so an Agent has to stay where it was constructed.
struct Agent {
    // The listener is attached before start(), because the tests check the very first transport
    // event. A constructor cannot return start()'s result, so it is kept in ok; a test that does
    // not look at it sees a failed start as a timeout in waitRegistered().
    explicit Agent(const UaSettings& settings)
        : ua(media, [this](LogLevel, const QString& line) {
              // Lines of every level are kept, since they serve as the failure message of many
              // checks and are searched for the password in wrongPasswordFails().
              logLines.append(line);
              if (qEnvironmentVariableIsSet("SIP_TEST_LOG")) qDebug().noquote() << line;
          }) {
        ua.setListener(&listener);
        ok = ua.start(settings);
    }
    // Counts the Registered events since the agent was built and does not look at the current
    // state. After a lost connection, n = 1 is therefore met at once by the old event; to wait for
    // the new registration a test asks for 2. The wait runs the event loop, which lets the agent's
    // sockets and timers work meanwhile.
    bool waitRegistered(int n = 1, int timeoutMs = 8000) {
        return QTest::qWaitFor([&] { return listener.count(RegistrationStateKind::Registered) >= n; },
                               timeoutMs);
    }
    FakeMediaFactory media;
    RecordingListener listener;
    QStringList logLines;
    UserAgent ua;
    bool ok = false;
};

}  // namespace

// One Kamailio serves all the tests, while each test builds its own Agent on the stack, so no
// listener record carries over from one test to the next. A test that stops the server has to
// start it again for those that follow.
class SipKamailioTest : public QObject {
    Q_OBJECT
private slots:
    // A failed check here makes Qt Test skip the test functions, so a missing certificate or
    // server shows up once and not as a timeout in each of them.
    void initTestCase() {
        QVERIFY2(QFile::exists(certDir() + QStringLiteral("/ca.crt")), "test certificates missing");
        QVERIFY2(_kamailio.start(), "Kamailio did not start");
    }

    void registerAndUnregister_data() {
        QTest::addColumn<bool>("secure");
        // clang-format off
        QTest::newRow("ws") << false;
        QTest::newRow("wss") << true;
        // clang-format on
    }
    // Follows one registration from the first connection attempt to the local stop, and checks the
    // order of the transport events along the way.
    void registerAndUnregister() {
        QFETCH(bool, secure);
        Agent a(accountSettings(QStringLiteral("101"), secure));
        QVERIFY(a.ok);
        QVERIFY2(a.waitRegistered(), qPrintable(a.logLines.join('\n')));
        QCOMPARE(a.listener.registrations.last().statusCode, 200);
        QVERIFY(a.ua.isRegistered());
        // Registering needs a connection, so both events are already in the list and no wait is
        // needed. value() gives a default entry if the list is shorter, which keeps a failure from
        // ending in an index out of range.
        QCOMPARE(a.listener.transports.value(0).state, TransportStateKind::Connecting);
        QCOMPARE(a.listener.transports.value(1).state, TransportStateKind::Connected);
        a.ua.unregister();
        // The 200 shows that the server confirmed the removal. Losing the connection also gives an
        // Unregistered event, as in recoversAfterServerRestart(), where no status is asked for.
        QTRY_COMPARE(a.listener.count(RegistrationStateKind::Unregistered, 200), 1);
        QVERIFY(!a.ua.isRegistered());
        a.ua.stop();
        // Checked without a wait: stop() has to report the disconnection before it returns.
        QCOMPARE(a.listener.transports.last().state, TransportStateKind::Disconnected);
        QCOMPARE(a.listener.transports.last().reason, kCloseByLocal);
    }

    void refreshesBeforeExpiry() {
        UaSettings s = accountSettings(QStringLiteral("102"), true);
        s.registerExpires = 2;  // refreshed halfway: three registrations in about 2.5 s
        Agent a(s);
        // With a lifetime of 2 s and a refresh at half of it, the registrations come at about 0, 1
        // and 2 s. Each successful refresh counts as a Registered event of its own, and the third
        // shows that refreshing goes on after the first time.
        QVERIFY(a.waitRegistered(3, 6000));
        QCOMPARE(a.listener.count(RegistrationStateKind::RegistrationFailed), 0);
        QVERIFY(a.ua.isRegistered());
    }

    void wrongPasswordFails() {
        Agent a(accountSettings(QStringLiteral("103"), true, QStringLiteral("wrong-password")));
        // Only the final refusal counts as a failure.
        QTRY_COMPARE_WITH_TIMEOUT(a.listener.count(RegistrationStateKind::RegistrationFailed, 401), 1, 8000);
        QVERIFY(!a.ua.isRegistered());
        // As long as the longest reconnect delay from accountSettings(), to give a repeated
        // attempt time to show up in the count below.
        QTest::qWait(300);
        // No status is given here, so a second failure with any other code would break the check
        // too.
        QCOMPARE(a.listener.count(RegistrationStateKind::RegistrationFailed), 1);  // no retry loop
        for (const QString& line : a.logLines)
            QVERIFY2(!line.contains(QLatin1String("wrong-password")), "password in the log");
    }

    void certificateMustVerify() {
        UaSettings s = accountSettings(QStringLiteral("101"), true);
        s.trustedCaFile.clear();  // the test CA is not trusted: the connection must fail
        Agent a(s);
        // At least one, not exactly one: the agent may try again within 100 to 300 ms and fail
        // once more before the check runs.
        QTRY_VERIFY_WITH_TIMEOUT(a.listener.count(TransportStateKind::Disconnected) >= 1, 8000);
        QCOMPARE(a.listener.count(TransportStateKind::Connected), 0);
        // The reason has to name TLS. Otherwise a server that is simply not reachable would pass
        // this test as well.
        QVERIFY2(a.listener.transports.last().reason.contains(QLatin1String("TLS")),
                 qPrintable(a.listener.transports.last().reason));
        a.ua.stop();
    }

    void recoversAfterServerRestart() {
        Agent a(accountSettings(QStringLiteral("104"), true));
        QVERIFY(a.waitRegistered());
        _kamailio.stop();
        // Attempts made while the server is down may add more Disconnected events, hence "at least
        // one" here and exactly one Unregistered event below: the loss of the registration is told
        // once, not per attempt.
        QTRY_VERIFY_WITH_TIMEOUT(a.listener.count(TransportStateKind::Disconnected) >= 1, 5000);
        QTRY_COMPARE(a.listener.count(RegistrationStateKind::Unregistered), 1);
        QVERIFY(!a.ua.isRegistered());
        QVERIFY(_kamailio.start());
        // The first registration is still in the count, so 2 means one new registration after the
        // restart. The agent gets there by itself; the test makes no call on it.
        QVERIFY2(a.waitRegistered(2, 10000), qPrintable(a.logLines.join('\n')));
        QVERIFY(a.ua.isRegistered());
        QVERIFY(a.listener.count(TransportStateKind::Connected) >= 2);
    }

    // A call that was confirmed finishes as Ended, one that never got that far as Failed. The
    // originator names the side that finished it, so a cancel by the caller is Failed and
    // "remote", and our 486 is Failed and "local".
    void incomingCalls_data() {
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<QString>("action");  // what our side does when the call rings
        // The enum travels as an int and is cast back in the test.
        QTest::addColumn<int>("endState");
        QTest::addColumn<QString>("originator");
        // Zero means that the row makes no statement about the code, and the comparison is left
        // out.
        QTest::addColumn<int>("causeCode");
        // clang-format off
        QTest::newRow("answer, caller hangs up") << "caller_hangs_up.xml"
                                                 << "answer" << int(CallStateKind::Ended) << "remote" << 0;
        QTest::newRow("answer, we hang up")
            << "caller_is_hung_up.xml"
            << "answer-then-hangup" << int(CallStateKind::Ended) << "local" << 0;
        QTest::newRow("caller cancels") << "caller_cancels.xml"
                                        << "none" << int(CallStateKind::Failed) << "remote" << 0;
        QTest::newRow("we decline with 486") << "caller_is_declined.xml"
                                             << "decline" << int(CallStateKind::Failed) << "local" << 486;
        // clang-format on
    }
    // sipp plays the caller through Kamailio, and the listener callback plays the user according
    // to the row's action. The recorded states are compared only after sipp has finished its
    // scenario.
    void incomingCalls() {
        QFETCH(QString, scenario);
        QFETCH(QString, action);
        QFETCH(int, endState);
        QFETCH(QString, originator);
        QFETCH(int, causeCode);
        Agent a(accountSettings(QStringLiteral("101"), true));
        QVERIFY(a.waitRegistered());
        // The callback refers to action and a by reference. Both outlive its use: action is
        // declared before a, so it is still there while a and its listener are destroyed.
        a.listener.onCall = [&](Call* call, const CallState& state) {
            // The timers move the answer or the decline out of the agent's own notification. With
            // call as their context they are dropped if the call object goes first, so a late
            // timer cannot touch a deleted call.
            if (state.state == CallStateKind::Progress) {
                if (action.startsWith(QLatin1String("answer")))
                    QTimer::singleShot(50, call, [&a, call] { call->answer(a.ua.callOptions()); });
                else if (action == QLatin1String("decline"))
                    QTimer::singleShot(50, call, [call] { call->terminate(486); });
            } else if (state.state == CallStateKind::Confirmed &&
                       action == QLatin1String("answer-then-hangup")) {
                // Hangs up only from Confirmed, so that the row ends an established call and gets
                // Ended, not Failed.
                QTimer::singleShot(200, call, [call] { call->hangup(); });
            }
        };
        Sipp sipp;
        sipp.startCaller(scenario, QStringLiteral("101"), 5090);
        QVERIFY(sipp.waitForStarted());
        // The result is taken first, so that the message below reads sipp's output and the agent's
        // log after the run.
        const bool ok = sipp.finishedOk();
        QVERIFY2(ok, qPrintable(sipp.output().right(3000) + sipp.errors() + a.logLines.join('\n')));
        // sipp can be done before the agent has handled the last message, so the end state is
        // waited for.
        QTRY_VERIFY(a.listener.count(CallStateKind(endState)) == 1);

        // An answered call gives CallInitiation, Progress, Accepted, Confirmed and then its end
        // state; a cancelled or declined one goes from Progress straight to Failed.
        const QList<CallStateKind> states = a.listener.callStates();
        QCOMPARE(states.value(0), CallStateKind::CallInitiation);
        QCOMPARE(states.value(1), CallStateKind::Progress);
        if (action.startsWith(QLatin1String("answer"))) {
            QCOMPARE(states.value(2), CallStateKind::Accepted);
            QCOMPARE(states.value(3), CallStateKind::Confirmed);
        }
        // The last record of all has to be the end state: nothing may be reported for the call
        // after it.
        const CallState end = a.listener.calls.last().state;
        QCOMPARE(int(end.state), endState);
        QCOMPARE(end.originator, originator);
        if (causeCode) QCOMPARE(end.causeCode, causeCode);
        // The finished call has to be readable still, with its identities, tags and first request,
        // although the agent no longer lists it among its calls.
        QPointer<Call> call = a.listener.calls.first().call;
        QVERIFY(call);
        QCOMPARE(call->direction(), Call::Direction::Incoming);
        QCOMPARE(call->remoteIdentity(), QStringLiteral("200"));
        QCOMPARE(call->remoteDisplayName(), QStringLiteral("Sipp Caller"));
        QCOMPARE(call->initialRequestHeader("X-Uniqueid"), QByteArray("1700000000.1"));
        QVERIFY(!call->localTag().isEmpty() && !call->remoteTag().isEmpty() && !call->sipCallId().isEmpty());
        QVERIFY(a.ua.calls().isEmpty());
    }

    // Takes one outgoing call through early media, answer, hold, resume and hangup, and compares
    // the media offers made on the way.
    void outgoingCallWithHold() {
        Agent a(accountSettings(QStringLiteral("102"), true));
        QVERIFY(a.waitRegistered());
        Sipp sipp;
        // The sipp port and the name dialled belong together: 5080 with sipp5080 here, 5180 with
        // sipp5180 in attendedTransfer().
        sipp.startAnswerer(QStringLiteral("answerer_answers.xml"), 5080);
        QVERIFY(sipp.waitForStarted());
        CallOptions options = a.ua.callOptions();
        options.extraHeaders = {{QStringLiteral("X-Test"), QStringLiteral("spy-42")}};
        QPointer<Call> call = a.ua.call(QStringLiteral("sipp5080"), options);
        QVERIFY(call);
        QTRY_VERIFY_WITH_TIMEOUT(a.listener.count(CallStateKind::Confirmed) == 1, 8000);
        // A Progress event without a code is entered as 0, so it makes the comparison fail and
        // does not go unnoticed. The list must hold 180 and 183 once each, in this order.
        QList<int> provisional;
        for (const auto& r : a.listener.calls)
            if (r.state.state == CallStateKind::Progress)
                provisional.append(r.state.provisionalCode.value_or(0));
        QCOMPARE(provisional, (QList<int>{180, 183}));
        QCOMPARE(a.listener.callStates().mid(0, 2),
                 (QList<CallStateKind>{CallStateKind::CallInitiation, CallStateKind::Connecting}));
        QCOMPARE(a.media.last()->remoteAnswers.size(), 1);  // the 183's SDP, applied once
        QVERIFY(call->hold());
        // Hold takes effect only when the far end has answered the new offer. Waiting for the
        // event keeps unhold() from starting while that exchange is still open.
        QTRY_COMPARE(a.listener.count(CallStateKind::Hold), 1);
        QVERIFY(call->isOnLocalHold());
        QVERIFY(call->unhold());
        QTRY_COMPARE(a.listener.count(CallStateKind::Unhold), 1);
        // Three offers and no more: the first with media both ways, the hold with sending only,
        // and the resume with both ways again. Any extra renegotiation would lengthen the list.
        QCOMPARE(a.media.last()->offers,
                 (QList<MediaDirection>{MediaDirection::SendRecv, MediaDirection::SendOnly,
                                        MediaDirection::SendRecv}));
        QVERIFY(call->hangup());
        const bool ok = sipp.finishedOk();
        QVERIFY2(ok, qPrintable(sipp.output().right(3000) + sipp.errors() + a.logLines.join('\n')));
        QCOMPARE(a.listener.calls.last().state.state, CallStateKind::Ended);
        QCOMPARE(a.listener.calls.last().state.originator, QStringLiteral("local"));
    }

    // A busy answer after ringing ends the call as Failed, because it was never confirmed. The 180
    // must still have been reported before the 486.
    void outgoingCallBusy() {
        Agent a(accountSettings(QStringLiteral("103"), true));
        QVERIFY(a.waitRegistered());
        Sipp sipp;
        sipp.startAnswerer(QStringLiteral("answerer_busy.xml"), 5080);
        QVERIFY(sipp.waitForStarted());
        QVERIFY(a.ua.call(QStringLiteral("sipp5080"), a.ua.callOptions()));
        QTRY_VERIFY_WITH_TIMEOUT(a.listener.count(CallStateKind::Failed) == 1, 8000);
        const CallState end = a.listener.calls.last().state;
        QCOMPARE(end.causeCode, 486);
        QCOMPARE(end.originator, QStringLiteral("remote"));
        QCOMPARE(a.listener.last(CallStateKind::Progress)->provisionalCode, 180);
        const bool ok = sipp.finishedOk();
        QVERIFY2(ok, qPrintable(sipp.output().right(3000) + sipp.errors()));
    }

    void blindTransfer() {
        Agent a(accountSettings(QStringLiteral("104"), true));
        QVERIFY(a.waitRegistered());
        Sipp sipp;
        sipp.startAnswerer(QStringLiteral("answerer_refer.xml"), 5080);
        QVERIFY(sipp.waitForStarted());
        QPointer<Call> call = a.ua.call(QStringLiteral("sipp5080"), a.ua.callOptions());
        QTRY_VERIFY_WITH_TIMEOUT(a.listener.count(CallStateKind::Confirmed) == 1, 8000);
        QVERIFY(call->refer(QStringLiteral("103")));
        // 202, then NOTIFY with a 200 sipfrag; the agent then ends the call itself.
        QTRY_VERIFY_WITH_TIMEOUT(a.listener.count(CallStateKind::Ended) == 1, 8000);
        // sipp sends 202 and NOTIFY at once; a proxy (with several workers) may
        // pass the NOTIFY first, and then the 202 is not reported.
        QVERIFY(a.listener.refers.size() == 1 || a.listener.refers.size() == 2);
        // With both reports present the 202 comes first. With one, only the final NOTIFY was
        // reported, so the checks that hold either way look at the last entry.
        if (a.listener.refers.size() == 2) {
            QCOMPARE(a.listener.refers[0].state, ReferStateKind::Requested);
            QCOMPARE(a.listener.refers[0].statusCode, 202);
        }
        QCOMPARE(a.listener.refers.last().state, ReferStateKind::Accepted);
        QCOMPARE(a.listener.refers.last().statusCode, 200);
        const bool ok = sipp.finishedOk();
        QVERIFY2(ok, qPrintable(sipp.output().right(3000) + sipp.errors() + a.logLines.join('\n')));
        // The test dialled the bare number 103; the agent has to complete it to a full SIP address
        // with the account's domain before it goes into the header.
        QVERIFY2(sipp.messages().contains(QLatin1String("Refer-To: <sip:103@127.0.0.1:5071>")),
                 qPrintable(sipp.messages().right(3000)));
    }

    // Holds a first call, makes a second one, then asks the first party to take the place of this
    // agent in the second call.
    void attendedTransfer() {
        Agent a(accountSettings(QStringLiteral("101"), true));
        QVERIFY(a.waitRegistered());
        Sipp held;
        held.startAnswerer(QStringLiteral("answerer_attended.xml"), 5080);
        Sipp active;
        active.startAnswerer(QStringLiteral("answerer_held.xml"), 5180);
        QVERIFY(held.waitForStarted() && active.waitForStarted());
        QPointer<Call> first = a.ua.call(QStringLiteral("sipp5080"), a.ua.callOptions());
        QTRY_VERIFY_WITH_TIMEOUT(a.listener.count(CallStateKind::Confirmed) == 1, 8000);
        QVERIFY(first->hold());
        QTRY_COMPARE(a.listener.count(CallStateKind::Hold), 1);
        QPointer<Call> second = a.ua.call(QStringLiteral("sipp5180"), a.ua.callOptions());
        // The count covers the whole agent, so 2 means that the second call is confirmed in
        // addition to the first.
        QTRY_VERIFY_WITH_TIMEOUT(a.listener.count(CallStateKind::Confirmed) == 2, 8000);

        // Both outgoing: REFER goes on the held call and replaces the active one.
        ReferOptions options;
        // The tags are given as this side sees them. The party that gets the replacing call sees
        // them the other way round, so the remote tag becomes to-tag and the local one from-tag in
        // the header checked below.
        options.replaces = CallTagReplaces{second->sipCallId(), second->localTag(), second->remoteTag()};
        options.extraHeaders = {{QStringLiteral("Referred-By"), QStringLiteral("<sip:sipp5080@127.0.0.1>")}};
        QVERIFY(first->refer(second->remoteIdentity(), options));
        QTRY_VERIFY_WITH_TIMEOUT(a.listener.refers.size() == 1, 8000);
        QCOMPARE(a.listener.refers[0].statusCode, 202);
        // Only the 202 has been awaited, and no final NOTIFY that would end the call as in
        // blindTransfer(). The test therefore ends both calls itself, and each sipp can complete
        // its scenario.
        QVERIFY(second->hangup());
        QVERIFY(first->hangup());
        QVERIFY2(held.finishedOk(), qPrintable(held.output().right(3000) + held.errors()));
        QVERIFY2(active.finishedOk(), qPrintable(active.output().right(3000) + active.errors()));
        // RFC 3891 inside the Refer-To URI: call-id;to-tag=<their tag>;from-tag=<our tag>, escaped.
        const QString expected = QStringLiteral("Refer-To: <sip:sipp5180@127.0.0.1:5071?Replaces=") +
                                 QString::fromLatin1(escapeUriHeaderValue(second->sipCallId().toUtf8())) +
                                 QStringLiteral("%3Bto-tag%3D") + second->remoteTag() +
                                 QStringLiteral("%3Bfrom-tag%3D") + second->localTag() + QLatin1Char('>');
        QVERIFY2(held.messages().contains(expected),
                 qPrintable(expected + '\n' + held.messages().right(4000)));
        QVERIFY(held.messages().contains(QLatin1String("Referred-By: <sip:sipp5080@127.0.0.1>")));
    }

    // A REFER from the far end is refused (603) unless the listener takes
    // it; a taken one is answered 202 and its NOTIFYs tell the referrer
    // how it goes, the last one ending a blind transfer.
    void referFromPeer_data() {
        QTest::addColumn<bool>("taken");
        QTest::newRow("refused") << false;
        QTest::newRow("taken") << true;
    }
    // Here both ends are our own agent: a sends the REFER and b decides about it, so both sides of
    // the exchange can be observed.
    void referFromPeer() {
        QFETCH(bool, taken);
        Agent a(accountSettings(QStringLiteral("101"), true));
        Agent b(accountSettings(QStringLiteral("102"), true));
        QVERIFY(a.waitRegistered() && b.waitRegistered());
        b.listener.onCall = [&](Call* call, const CallState& state) {
            // Answers from the event loop, not inside the notification that announces the call.
            if (state.state == CallStateKind::CallInitiation)
                QTimer::singleShot(0, call, [&b, call] { call->answer(b.ua.callOptions()); });
        };
        QString referTo;
        QPointer<Call> referred;
        if (taken) {
            // Returning true takes the REFER. The call is kept because the test itself has to
            // report the progress on it later.
            b.listener.onRefer = [&](Call* call, const SipMessage& refer) {
                referTo = QString::fromUtf8(refer.header("Refer-To"));
                referred = call;
                return true;
            };
        }
        QPointer<Call> call = a.ua.call(QStringLiteral("102"), a.ua.callOptions());
        QTRY_VERIFY_WITH_TIMEOUT(a.listener.count(CallStateKind::Confirmed) == 1, 8000);
        QVERIFY(call->refer(QStringLiteral("103")));
        QTRY_VERIFY_WITH_TIMEOUT(!a.listener.refers.isEmpty(), 8000);
        if (!taken) {
            QCOMPARE(a.listener.refers[0].state, ReferStateKind::RequestFailed);
            QCOMPARE(a.listener.refers[0].statusCode, 603);
            // A refused transfer leaves the conversation as it was.
            QVERIFY(call && call->isEstablished());
            return;
        }
        QCOMPARE(a.listener.refers[0].state, ReferStateKind::Requested);
        QCOMPARE(a.listener.refers[0].statusCode, 202);
        // The handler's result decides the answer, so once the 202 has arrived at a, referTo is
        // already filled.
        QCOMPARE(referTo, QString("<sip:103@127.0.0.1:5071>"));
        QVERIFY(referred && referred->notifyRefer(100, "Trying"));
        // Waiting for each NOTIFY before the next one is sent keeps the entries in a fixed order:
        // 202, then 100, then 200.
        QTRY_COMPARE_WITH_TIMEOUT(a.listener.refers.size(), 2, 8000);
        QCOMPARE(a.listener.refers[1].state, ReferStateKind::Progress);
        // The line break would turn the one status line into two lines, the second reading as a
        // Via header. The call has to return false and send nothing; the list growing to exactly 3
        // afterwards confirms it.
        QVERIFY(!referred->notifyRefer(200, "OK\r\nVia: x"));  // no header smuggled into the sipfrag
        QVERIFY(referred->notifyRefer(200, "OK"));
        QTRY_COMPARE_WITH_TIMEOUT(a.listener.refers.size(), 3, 8000);
        QCOMPARE(a.listener.refers[2].state, ReferStateKind::Accepted);
        QCOMPARE(a.listener.refers[2].statusCode, 200);
        // The blind transfer took place: the referrer hangs up.
        QTRY_VERIFY_WITH_TIMEOUT(b.listener.count(CallStateKind::Ended) == 1, 8000);
    }

    // A text message arrives without any call. The body is trimmed, so line breaks around the text
    // in the scenario do not matter.
    void incomingMessage() {
        Agent a(accountSettings(QStringLiteral("102"), true));
        QVERIFY(a.waitRegistered());
        Sipp sipp;
        sipp.startCaller(QStringLiteral("caller_message.xml"), QStringLiteral("102"), 5090);
        QVERIFY(sipp.finishedOk());
        QTRY_COMPARE(a.listener.messages.size(), 1);
        QCOMPARE(a.listener.messages[0].body().trimmed(), QByteArray("hello from sipp"));
        QCOMPARE(a.listener.messages[0].method(), QByteArray("MESSAGE"));
    }

    void cleanupTestCase() { _kamailio.stop(); }

    // Runs after each test and each data row. The server's log is printed only on failure, cut to
    // its last 6000 characters unless the environment variable asks for all of it.
    void cleanup() {
        if (QTest::currentTestFailed())
            qWarning().noquote() << (qEnvironmentVariableIsSet("SIP_TEST_LOG") ? _kamailio.log()
                                                                               : _kamailio.log().right(6000));
    }

private:
    KamailioRig _kamailio;
};

// Builds a core application without a GUI, so no display is needed. The moc file is included
// because the class with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(SipKamailioTest)
#include "sip_kamailio_test.moc"
