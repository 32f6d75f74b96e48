// The call engine driven by the real SIP agent through Kamailio on loopback,
// with a second agent or sipp as the far end. The engine's state is checked
// after each step, not only the wire.

#include "support/black_hole_proxy.h"
#include "support/fake_desktop.h"
#include "support/log_capture.h"
#include "support/private_bus.h"
#include "support/test_main.h"
#include "support/voip_engine_fixture.h"

#include "app/deep_linking/app_deep_linking.h"
#include "app/notifications/windows_notifications_manager.h"
#include "root/core_scope.h"
#include "root/repository_providers.h"
#include "root/voip_platform_adapters.h"
#include "services/helpers/outside_text.h"
#include "sip/sip_call.h"

#include <QElapsedTimer>
#include <QTest>
#include <QThread>
#include <QUrl>

namespace softdesk {

using sip::CallStateKind;
using test::EngineFixture;
using test::FarEnd;

namespace {
Settings settingsWith(bool declineInbound) {
    Settings s;
    s.voIPSettings.declineInbound = declineInbound;
    return s;
}

// Restarts the engine's agent with `tuning` and waits until the new one has
// registered.
bool restartTuned(EngineFixture& e, SIPUARepository::SettingsTuning tuning) {
    auto applied = std::make_shared<bool>(false);
    e.sipTuning = [tuning, applied](sip::UaSettings& s) {
        tuning(s);
        *applied = true;
    };
    e.bloc->add(ReconnectVoIPEvent{});
    return QTest::qWaitFor([&] { return *applied && e.sipua->isRegistered(); }, 8000);
}

// A sipp caller on `port` whose call the engine answers; none when it does
// not get that far.
CallPtr answeredSippCall(EngineFixture& e, sip::test::Sipp& caller, int port) {
    caller.startCaller("caller_is_hung_up.xml", "101", port);
    if (!caller.waitForStarted() || !e.waitCalls(1)) return {};
    const CallPtr call = e.call(0);
    e.bloc->add(AcceptCallControlVoIPEvent{call->id, true});
    const bool talking =
        QTest::qWaitFor([&] { return call->extendedStatus == ExtendedCallStatuses::progress; }, 8000);
    return talking ? call : CallPtr{};
}
}  // namespace

class VoipEngineTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QVERIFY2(QFile::exists(sip::test::certDir() + "/ca.crt"), "test certificates missing");
        QVERIFY2(_kamailio.start(), "Kamailio did not start");
    }
    // One server serves every case; if it went away, say why and start
    // another, so one lost server fails one case, not all that follow.
    void init() {
        if (_kamailio.running()) return;
        qWarning("Kamailio had stopped; its log ends:\n%s", qPrintable(_kamailio.logTail()));
        _kamailio.stop();
        QVERIFY2(_kamailio.start(), "Kamailio did not start again");
    }

    void registers() {
        EngineFixture e("101");
        QVERIFY(e.waitRegistered());
        QCOMPARE(e.s().kamailioTransportStatus, KamailioTransportStatus::connected);
        QVERIFY(e.sipua->isRegistered());
        // The account settings the repository built.
        const sip::UaSettings& s = e.sipua->agent()->settings();
        QCOMPARE(s.webSocketUrl, QString("wss://127.0.0.1:5071"));
        QCOMPARE(s.contactUri, QString("sip:101@127.0.0.1:5071;transport=ws"));
        const sip::UserAgent* agent = e.sipua->agent();
        e.sipua->connect(e.bloc.get());  // a second connect changes nothing
        QCOMPARE(e.sipua->agent(), agent);
        test::await(e.bloc->close());
        QVERIFY(!e.sipua->agent());
        QVERIFY(!e.sipua->isRegistered());
    }

    // A refused registration is retried by restarting the agent once the
    // (shortened) timer finds the account still unregistered.
    void restartsAfterFailedRegistration() {
        test::LogCapture logs;
        User wrong = test::demoUser("102");
        wrong.qvdPassword = "wrong-password";
        EngineFixture e("102");
        QVERIFY(e.waitRegistered());
        e.users.setUser(wrong);
        e.bloc->add(ReconnectVoIPEvent{});
        QTRY_VERIFY_WITH_TIMEOUT(
            logs.matching("VoIPBloc:registrationStateChanged:_conflictRegistrationTimer: add").size() >= 1,
            8000);
        QCOMPARE(e.s().kamailioRegistrationStatus, KamailioRegistrationStatus::failed);
        e.users.setUser(test::demoUser("102"));
        QVERIFY(e.waitRegistered());
        const int restarts = logs.matching("VoIPBloc:_reconnectVoIPEvent").size();
        QTest::qWait(EngineFixture::fastTimings().conflictRegistrationMs + 300);
        QCOMPARE(logs.matching("VoIPBloc:_reconnectVoIPEvent").size(), restarts);  // no retry once registered
        for (const QString& line : logs.messages())
            QVERIFY(!line.contains("wrong-password"));
    }

    void incomingCall_data() {
        QTest::addColumn<bool>("farHangsUp");
        // clang-format off
        QTest::newRow("far end hangs up") << true;
        QTest::newRow("engine hangs up") << false;
        // clang-format on
    }
    void incomingCall() {
        QFETCH(bool, farHangsUp);
        EngineFixture e("101");
        FarEnd far("102");
        QVERIFY(e.waitRegistered() && far.waitRegistered());
        QPointer<sip::Call> out = far.dial("101");
        QVERIFY(e.waitCalls(1));
        const CallPtr call = e.call(0);
        QTRY_COMPARE(call->extendedStatus, ExtendedCallStatuses::connecting);
        QCOMPARE(call->extendedType, ExtendedCallTypes::incoming);
        QCOMPARE(call->number, QString("102"));
        QCOMPARE(e.s().callingCalls->size(), 1);
        QCOMPARE(e.s().activeCall, call);
        QVERIFY(e.player.playing);
        QCOMPARE(e.player.played.value(0), QString("ringtone.mp3 loop"));
        QTRY_COMPARE(e.desktop.notifications.value(0),
                     QString("Dear Manager: You have an incoming call from 102"));
        QCOMPARE(e.desktop.shown, 1);

        e.bloc->add(AcceptCallControlVoIPEvent{call->id, true});
        QTRY_COMPARE_WITH_TIMEOUT(far.count(CallStateKind::Confirmed), 1, 8000);
        QTRY_COMPARE(call->extendedStatus, ExtendedCallStatuses::progress);
        QVERIFY(e.s().callingCalls->isEmpty());
        QVERIFY(!e.player.playing);
        QVERIFY(call->callStart > 0);
        const qint64 tick = e.s().activeCallsSessionTime;
        QTRY_VERIFY(e.s().activeCallsSessionTime > tick);  // the ticker publishes while calls exist

        if (farHangsUp) {
            QVERIFY(out->hangup());
        } else {
            e.bloc->add(EndCallControlVoIPEvent{call->id, false});
            QTRY_COMPARE_WITH_TIMEOUT(far.count(CallStateKind::Ended), 1, 8000);
        }
        QVERIFY(e.waitCalls(0));
        QCOMPARE(e.s().endedCallId, std::optional(call->id));
        QCOMPARE(e.s().activeCall, call);
        QCOMPARE(call->extendedStatus, ExtendedCallStatuses::ended);
        QVERIFY(!e.s().isCloseCallView);
        QTRY_VERIFY(e.s().isCloseCallView);  // the call screen's close after the last call
    }

    void sixthCallIsDeclined() {
        EngineFixture e("101", settingsWith(false));
        FarEnd far("102");
        QVERIFY(e.waitRegistered() && far.waitRegistered());
        for (int i = 0; i < 5; ++i)
            far.dial("101");
        QVERIFY(e.waitCalls(5));
        QTRY_COMPARE(e.s().callingCalls->size(), 5);
        QVERIFY(e.s().disableOutgoingCall());
        far.dial("101");
        QTRY_COMPARE_WITH_TIMEOUT(far.count(CallStateKind::Failed), 1, 8000);
        QCOMPARE(far.listener.last(CallStateKind::Failed)->causeCode, 486);
        QTRY_COMPARE(e.s().calls->size(), 5);
        QCOMPARE(e.s().callingCalls->size(), 5);
        QVERIFY(e.player.playing);  // the others still ring
        // It did not ring, but the user learns of it.
        QTRY_COMPARE(e.desktop.notifications.size(), 6);
        QCOMPARE(e.desktop.notifications.last(), QString("Dear Manager: Missed call from 102"));
        e.bloc->add(EndAllCallsVoIPEvent{});
        QVERIFY(e.waitCalls(0));
        QTRY_COMPARE_WITH_TIMEOUT(far.count(CallStateKind::Failed), 6, 8000);
    }

    void declines_data() {
        QTest::addColumn<bool>("doNotDisturb");
        // clang-format off
        QTest::newRow("do not disturb") << true;
        QTest::newRow("decline while talking") << false;
        // clang-format on
    }
    void declines() {
        QFETCH(bool, doNotDisturb);
        EngineFixture e("101", settingsWith(true));
        FarEnd far("102");
        QVERIFY(e.waitRegistered() && far.waitRegistered());
        if (doNotDisturb) {
            User u = *e.users.getUser();
            u.appStatus = AppStatus::dnd;
            e.users.setUser(u);
        } else {
            far.dial("101");
            QVERIFY(e.waitCalls(1));
            e.bloc->add(AcceptCallControlVoIPEvent{e.call(0)->id, true});
            QTRY_COMPARE(e.call(0)->extendedStatus, ExtendedCallStatuses::progress);
        }
        const int before = e.s().calls->size();
        far.dial("101");
        QTRY_COMPARE_WITH_TIMEOUT(far.count(CallStateKind::Failed), 1, 8000);
        QCOMPARE(far.listener.last(CallStateKind::Failed)->causeCode, 486);
        QTRY_COMPARE(e.s().calls->size(), before);
        // The declined call never rang; refused while talking, it is told
        // of; do not disturb keeps the desktop quiet.
        const QStringList told = e.desktop.notifications.mid(before);
        if (doNotDisturb) {
            QCOMPARE(told, QStringList());
        } else {
            QTRY_COMPARE(e.desktop.notifications.mid(before),
                         QStringList{"Dear Manager: Missed call from 102"});
        }
    }

    // A caller refused while the user talks is told of by a number that
    // cannot reorder the notification.
    void refusedCallerIsToldSafely_data() {
        QTest::addColumn<QString>("caller");
        QTest::addColumn<QString>("told");
        // clang-format off
        QTest::newRow("override reverses the digits") << QString("\u202E4321") << QString("4321");
        QTest::newRow("isolates and marks") << QString("\u2067+1\u2069\u200F 555") << QString("+1 555");
        // clang-format on
    }
    void refusedCallerIsToldSafely() {
        QFETCH(QString, caller);
        QFETCH(QString, told);
        EngineFixture e("101", settingsWith(true));
        FarEnd far("102");
        QVERIFY(e.waitRegistered() && far.waitRegistered());
        far.dial("101");
        QVERIFY(e.waitCalls(1));
        const QString talking = e.call(0)->id;
        e.bloc->add(AcceptCallControlVoIPEvent{talking, true});
        QTRY_COMPARE(e.call(0)->extendedStatus, ExtendedCallStatuses::progress);
        const int before = int(e.desktop.notifications.size());
        // sipp's scenario waits for a ringing the refused call never has:
        // only what the engine tells is checked.
        sip::test::Sipp sipp;
        sipp.startCaller("caller_number_is_declined.xml", "101", 5090,
                         {"-key", "caller", QString::fromLatin1(QUrl::toPercentEncoding(caller, "+"))});
        QVERIFY(sipp.waitForStarted());
        QTRY_COMPARE_WITH_TIMEOUT(e.desktop.notifications.mid(before),
                                  QStringList{"Dear Manager: Missed call from " + told}, 8000);
        // The notice comes as the call is refused, before its end is
        // handled: the refused call leaves, the talking one stays.
        QTRY_COMPARE(e.s().calls->size(), 1);
        QVERIFY(e.s().calls->contains(talking));
        e.bloc->add(EndAllCallsVoIPEvent{});
        QVERIFY(e.waitCalls(0));
    }

    void holdSwitchAndDtmf() {
        EngineFixture e("101");
        FarEnd caller("102");
        FarEnd callee("103");
        callee.listener.onCall = [&](sip::Call* c, const sip::CallState& st) {
            if (st.state != CallStateKind::CallInitiation) return;
            QPointer<sip::Call> call(c);
            QTimer::singleShot(100, &callee.ua, [&callee, call] {
                if (call) call->answer(callee.ua.callOptions());
            });
        };
        QVERIFY(e.waitRegistered() && caller.waitRegistered() && callee.waitRegistered());
        caller.dial("101");
        QVERIFY(e.waitCalls(1));
        const CallPtr a = e.call(0);
        e.bloc->add(AcceptCallControlVoIPEvent{a->id, true});
        QTRY_COMPARE(a->extendedStatus, ExtendedCallStatuses::progress);

        // DTMF only while talking, through the active call's media.
        e.bloc->add(SendDTMFVoipEvent{"12#"});
        QTRY_VERIFY(
            e.agentCall(a) && e.agentCall(a)->mediaSession() &&
            static_cast<sip::test::FakeMediaSession*>(e.agentCall(a)->mediaSession())->dtmf.contains("12#"));

        e.bloc->add(CallTheNumberVoipEvent{"103", "", ExtendedCallTypes::outgoing});
        QVERIFY(e.waitCalls(2));
        const CallPtr b = e.call(1);
        QCOMPARE(e.s().activeCall, b);
        QTRY_COMPARE_WITH_TIMEOUT(b->extendedStatus, ExtendedCallStatuses::progress, 8000);
        QTRY_VERIFY_WITH_TIMEOUT(a->isHold(), 8000);  // the talking call went on hold for the new one
        QCOMPARE(e.s().getWaitingCallsWithoutActive().keys(), QStringList{a->id});
        QCOMPARE(e.s().previousActiveCallId, a->id);

        e.bloc->add(ChangeActiveControlVoipEvent{a->id});
        QTRY_VERIFY_WITH_TIMEOUT(b->isHold(), 8000);
        QTRY_COMPARE_WITH_TIMEOUT(a->callState, CallSessionStates::unhold, 8000);
        QCOMPARE(e.s().activeCall, a);

        // The held call ends: the talking one is not touched.
        callee.listener.lastCall()->hangup();
        QVERIFY(e.waitCalls(1));
        QCOMPARE(e.s().activeCall, a);
        QTest::qWait(300);
        QCOMPARE(a->callState, CallSessionStates::unhold);
        QVERIFY(e.agentCall(a)->isEstablished() && !e.agentCall(a)->isOnLocalHold());
    }

    // Two calls dialled one after the other and answered together: each
    // answer holds the call active before it, and the holds run only after
    // both are confirmed. The call answered last stays active and talking,
    // the other is held.
    void callsAnsweredTogetherLeaveOneActive() {
        test::LogCapture logs;
        EngineFixture e("101");
        QVERIFY(e.waitRegistered());
        sip::test::Sipp first;
        sip::test::Sipp second;
        // Both answer a while after their INVITEs, the first dialled first:
        // its answer then holds the second call, whose answer, a moment
        // later, holds the first.
        first.startAnswerer("answerer_answers_late.xml", 5090, {"-d", "2000"});
        second.startAnswerer("answerer_answers_late.xml", 5190, {"-d", "2300"});
        QVERIFY(first.waitForStarted() && second.waitForStarted());
        e.bloc->add(CallTheNumberVoipEvent{"sipp5090", "", ExtendedCallTypes::outgoing});
        QVERIFY(e.waitCalls(1));
        e.bloc->add(CallTheNumberVoipEvent{"sipp5190", "", ExtendedCallTypes::outgoing});
        QVERIFY(e.waitCalls(2));
        const CallPtr a = e.call(0);
        const CallPtr b = e.call(1);
        // Both rang (180).
        QTRY_VERIFY_WITH_TIMEOUT(logs.matching("number:sipp5090 state:progress").size() == 1 &&
                                     logs.matching("number:sipp5190 state:progress").size() == 1,
                                 8000);
        // The engine's thread is kept busy over both answers, so that they
        // wait in its socket and the agent reports both confirmed in one go,
        // before the engine took in either.
        QThread::msleep(3500);
        QTRY_VERIFY_WITH_TIMEOUT(a->extendedStatus == ExtendedCallStatuses::progress &&
                                     b->extendedStatus == ExtendedCallStatuses::progress,
                                 8000);
        const QStringList confirmed = logs.matching("VoIPBloc:_outgoingCall:").filter("state:confirmed");
        QCOMPARE(confirmed.size(), 2);
        QVERIFY2(confirmed[0].contains("sipp5090"), "the first call was not answered first");
        QTRY_VERIFY_WITH_TIMEOUT(a->isHold(), 8000);
        QVERIFY(test::settle(e.bloc.get()));
        QCOMPARE(e.s().activeCall, b);
        QVERIFY(e.agentCall(a)->isOnLocalHold());
        QVERIFY(!e.agentCall(b)->isOnLocalHold());
        QVERIFY(!b->isHold());

        e.bloc->add(EndAllCallsVoIPEvent{});
        QVERIFY2(first.finishedOk(), qPrintable(first.errors()));
        QVERIFY2(second.finishedOk(), qPrintable(second.errors()));
        QVERIFY(e.waitCalls(0));
    }

    void blindTransfer() {
        EngineFixture e("104");
        QVERIFY(e.waitRegistered());
        sip::test::Sipp sipp;
        sipp.startAnswerer("answerer_refer.xml", 5080);
        QVERIFY(sipp.waitForStarted());
        e.bloc->add(CallTheNumberVoipEvent{"sipp5080", "", ExtendedCallTypes::outgoing});
        QVERIFY(e.waitCalls(1));
        QTRY_COMPARE_WITH_TIMEOUT(e.call(0)->extendedStatus, ExtendedCallStatuses::progress, 8000);
        const CallPtr call = e.call(0);
        e.bloc->add(BlindTransferVoipEvent{"103"});
        // The agent ends the call once the REFER is accepted; its end says
        // where it went.
        QVERIFY2(e.waitCalls(0), qPrintable(sipp.messages().right(4000) + sipp.errors()));
        QCOMPARE(getExtendedStatusText(call.get()), QString("Transferred to 103"));
        QVERIFY2(sipp.finishedOk(), qPrintable(sipp.output().right(2000) + sipp.errors()));
        QVERIFY(sipp.messages().contains("Refer-To: <sip:103@127.0.0.1:5071>"));
    }

    // Attended transfer: REFER with Replaces on the held call; both calls
    // stay until the far end's NOTIFY tells the outcome. A 2xx ends both
    // legs; a failure leaves them as they were (talking and held) and says so.
    void attendedTransfer_data() {
        QTest::addColumn<QString>("sipfrag");
        QTest::addColumn<bool>("transferred");
        // clang-format off
        QTest::newRow("far end completes it") << "200 OK" << true;
        QTest::newRow("far end fails it") << "503 Service Unavailable" << false;
        // clang-format on
    }
    void attendedTransfer() {
        QFETCH(QString, sipfrag);
        QFETCH(bool, transferred);
        EngineFixture e("101");
        QVERIFY(e.waitRegistered());
        sip::test::Sipp held;
        held.startAnswerer("answerer_attended_notify.xml", 5080, {"-key", "sipfrag", sipfrag});
        sip::test::Sipp active;
        active.startAnswerer("answerer_held.xml", 5180);
        QVERIFY(held.waitForStarted() && active.waitForStarted());
        e.bloc->add(CallTheNumberVoipEvent{"sipp5080", "", ExtendedCallTypes::outgoing});
        QVERIFY(e.waitCalls(1));
        const CallPtr first = e.call(0);
        QTRY_COMPARE_WITH_TIMEOUT(first->extendedStatus, ExtendedCallStatuses::progress, 8000);
        e.bloc->add(CallTheNumberVoipEvent{"sipp5180", "", ExtendedCallTypes::outgoing});
        QVERIFY(e.waitCalls(2));
        const CallPtr second = e.call(1);
        QTRY_COMPARE_WITH_TIMEOUT(second->extendedStatus, ExtendedCallStatuses::progress, 8000);
        QTRY_VERIFY_WITH_TIMEOUT(first->isHold(), 8000);
        const QString callId = e.agentCall(second)->sipCallId();
        const QString localTag = e.agentCall(second)->localTag();
        const QString remoteTag = e.agentCall(second)->remoteTag();

        // Both dialled: REFER goes on the held call and replaces the active
        // one. A failure is told in one state, which the screens show.
        bool told = false;
        QObject scope;
        QObject::connect(e.bloc.get(), &BlocBase::stateChanged, &scope,
                         [&] { told |= e.s().voIPError == VoIPError::transferFailed; });
        e.bloc->add(AttendedTransferTheNumberVoipEvent{first->id});
        if (transferred) {
            QVERIFY(e.waitCalls(0));
            QVERIFY(!told);
            for (const CallPtr& leg : {first, second})
                QCOMPARE(getExtendedStatusText(leg.get()), QString("Transferred to sipp5180"));
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(told, 8000);
            QCOMPARE(e.s().calls->size(), 2);
            QCOMPARE(e.s().activeCall, second);
            QCOMPARE(second->extendedStatus, ExtendedCallStatuses::progress);
            QVERIFY(!second->isHold() && first->isHold());
            QVERIFY(e.agentCall(first)->isOnLocalHold() && !e.agentCall(second)->isOnLocalHold());
            e.bloc->add(EndAllCallsVoIPEvent{});
            QVERIFY(e.waitCalls(0));
        }
        QVERIFY2(held.finishedOk(), qPrintable(held.output().right(2000) + held.errors()));
        QVERIFY2(active.finishedOk(), qPrintable(active.output().right(2000) + active.errors()));
        const QString expected = "Refer-To: <sip:sipp5180@127.0.0.1:5071?Replaces=" +
                                 QString::fromLatin1(sip::escapeUriHeaderValue(callId.toUtf8())) +
                                 "%3Bto-tag%3D" + remoteTag + "%3Bfrom-tag%3D" + localTag + ">";
        QVERIFY2(held.messages().contains(expected),
                 qPrintable(expected + "\n" + held.messages().right(3000)));
        QVERIFY(held.messages().contains("Referred-By: <sip:sipp5080@127.0.0.1>"));
    }

    // A pending attended transfer ends only as its transferee's NOTIFY
    // tells: a subscription ended after a 1xx, no NOTIFY within the bound,
    // the consulted party hanging up first, or its call failing, all leave
    // the customer's call as it was (held), say so and hang up nothing. A
    // second transfer after a failed one goes out again.
    void attendedTransferOutcomes_data() {
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<bool>("farConsulted");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("told");
        // clang-format off
        QTest::newRow("1xx then the subscription ends, then a second transfer")
            << "answerer_attended_retry.xml" << false << "" << int(VoIPError::transferFailed);
        QTest::newRow("no NOTIFY at all") << "answerer_attended_silent.xml" << false << ""
                                          << int(VoIPError::transferFailed);
        QTest::newRow("consulted party hangs up before the NOTIFY") << "answerer_attended_silent.xml" << true
            << "hang up" << int(VoIPError::transferFailedOneCallLeft);
        QTest::newRow("media failure on the replaced call") << "answerer_attended_silent.xml" << true
            << "media" << int(VoIPError::transferFailedOneCallLeft);
        // clang-format on
    }
    void attendedTransferOutcomes() {
        QFETCH(QString, scenario);
        QFETCH(bool, farConsulted);
        QFETCH(QString, fault);
        QFETCH(int, told);
        test::LogCapture logs;
        EngineFixture e("101");
        FarEnd colleague("103");
        colleague.listener.onCall = [&](sip::Call* c, const sip::CallState& st) {
            if (st.state != CallStateKind::CallInitiation) return;
            QPointer<sip::Call> call(c);
            QTimer::singleShot(50, &colleague.ua, [&colleague, call] {
                if (call) call->answer(colleague.ua.callOptions());
            });
        };
        QVERIFY(e.waitRegistered() && colleague.waitRegistered());
        sip::test::Sipp held;
        held.startAnswerer(scenario, 5080);
        sip::test::Sipp active;
        if (!farConsulted) active.startAnswerer("answerer_held.xml", 5180);
        QVERIFY(held.waitForStarted() && (farConsulted || active.waitForStarted()));
        e.bloc->add(CallTheNumberVoipEvent{"sipp5080", "", ExtendedCallTypes::outgoing});
        QVERIFY(e.waitCalls(1));
        const CallPtr customer = e.call(0);
        QTRY_COMPARE_WITH_TIMEOUT(customer->extendedStatus, ExtendedCallStatuses::progress, 8000);
        e.bloc->add(
            CallTheNumberVoipEvent{farConsulted ? "103" : "sipp5180", "", ExtendedCallTypes::outgoing});
        QVERIFY(e.waitCalls(2));
        const CallPtr consulted = e.call(1);
        QTRY_COMPARE_WITH_TIMEOUT(consulted->extendedStatus, ExtendedCallStatuses::progress, 8000);
        QTRY_VERIFY_WITH_TIMEOUT(customer->isHold() && e.agentCall(customer)->isOnLocalHold(), 8000);

        QList<VoIPError> errors;
        QObject scope;
        QObject::connect(e.bloc.get(), &BlocBase::stateChanged, &scope, [&] {
            if (e.s().voIPError && (errors.isEmpty() || errors.last() != *e.s().voIPError))
                errors << *e.s().voIPError;
        });
        e.bloc->add(AttendedTransferTheNumberVoipEvent{customer->id});
        QTRY_VERIFY_WITH_TIMEOUT(held.messages().contains("REFER sip:"), 8000);
        const int sent = int(logs.messages().size());
        if (fault == "hang up") {
            QVERIFY(colleague.listener.lastCall() && colleague.listener.lastCall()->hangup());
        } else if (fault == "media") {
            emit e.agentCall(consulted)->mediaSession()->failed(QStringLiteral("ICE or DTLS failed"));
        }
        QTRY_VERIFY_WITH_TIMEOUT(!errors.isEmpty(), 8000);
        QCOMPARE(errors, QList<VoIPError>{VoIPError(told)});
        // Nothing was hung up by the engine; the customer waits on hold.
        QVERIFY(test::settle(e.bloc.get()));
        QVERIFY(e.s().calls->contains(customer->id));
        QVERIFY(e.agentCall(customer) && e.agentCall(customer)->isOnLocalHold());
        QCOMPARE(e.s().activeCall->id, farConsulted ? customer->id : consulted->id);
        QCOMPARE(e.s().calls->size(), farConsulted ? 1 : 2);
        QVERIFY(logs.messages().mid(sent).filter("VoIPBloc:_endCallControlVoIPEvent").isEmpty());
        if (scenario == "answerer_attended_retry.xml") {
            // The failed transfer left nothing behind: a second one goes and
            // completes.
            e.bloc->add(AttendedTransferTheNumberVoipEvent{customer->id});
            QVERIFY(e.waitCalls(0));
            QCOMPARE(errors.size(), 1);
        } else {
            e.bloc->add(EndAllCallsVoIPEvent{});
            QVERIFY(e.waitCalls(0));
        }
        QVERIFY2(held.finishedOk(), qPrintable(held.output().right(2000) + held.errors()));
        if (!farConsulted)
            QVERIFY2(active.finishedOk(), qPrintable(active.output().right(2000) + active.errors()));
    }

    // The transferee's final NOTIFY comes after the bound (1.5 s here, the
    // NOTIFY at 2.5 s): the user was told the transfer failed, and the late
    // success still settles it: both legs end, marked as transferred.
    void lateFinalNotifySettlesTheTransfer() {
        EngineFixture e("101");
        QVERIFY(e.waitRegistered());
        sip::test::Sipp held;
        held.startAnswerer("answerer_attended_late.xml", 5080);
        sip::test::Sipp active;
        active.startAnswerer("answerer_held.xml", 5180);
        QVERIFY(held.waitForStarted() && active.waitForStarted());
        e.bloc->add(CallTheNumberVoipEvent{"sipp5080", "", ExtendedCallTypes::outgoing});
        QVERIFY(e.waitCalls(1));
        const CallPtr customer = e.call(0);
        QTRY_COMPARE_WITH_TIMEOUT(customer->extendedStatus, ExtendedCallStatuses::progress, 8000);
        e.bloc->add(CallTheNumberVoipEvent{"sipp5180", "", ExtendedCallTypes::outgoing});
        QVERIFY(e.waitCalls(2));
        const CallPtr consulted = e.call(1);
        QTRY_COMPARE_WITH_TIMEOUT(consulted->extendedStatus, ExtendedCallStatuses::progress, 8000);
        QTRY_VERIFY_WITH_TIMEOUT(customer->isHold() && e.agentCall(customer)->isOnLocalHold(), 8000);

        // The failure is told in one state, which a poll can miss once the
        // late success follows it: every state is looked at.
        bool told = false;
        bool callsKeptWhenTold = false;
        QObject scope;
        QObject::connect(e.bloc.get(), &BlocBase::stateChanged, &scope, [&] {
            if (told || e.s().voIPError != VoIPError::transferFailed) return;
            told = true;
            callsKeptWhenTold = e.s().calls->size() == 2;
        });
        e.bloc->add(AttendedTransferTheNumberVoipEvent{customer->id});
        QTRY_VERIFY_WITH_TIMEOUT(held.messages().contains("REFER sip:"), 8000);
        QTRY_VERIFY_WITH_TIMEOUT(told, 8000);
        QVERIFY(callsKeptWhenTold);
        QVERIFY(e.waitCalls(0));
        QCOMPARE(customer->transferredTo, QString("sipp5180"));
        QCOMPARE(consulted->transferredTo, QString("sipp5180"));
        QVERIFY2(held.finishedOk(), qPrintable(held.output().right(2000) + held.errors()));
        QVERIFY2(active.finishedOk(), qPrintable(active.output().right(2000) + active.errors()));
    }

    // A restart ("Apply changes now", a reconnect) while a transfer waits
    // ends every call with the old agent: the end of one resumes or holds
    // none of the others, and none reads as the transfer's outcome.
    void restartWithATransferPending() {
        test::LogCapture logs;
        EngineFixture e("101");
        QVERIFY(e.waitRegistered());
        sip::test::Sipp colleague;  // dialled first, held, then taken back
        colleague.startAnswerer("answerer_held_resumed.xml", 5180);
        sip::test::Sipp customer;
        customer.startAnswerer("answerer_attended_silent.xml", 5080);
        QVERIFY(colleague.waitForStarted() && customer.waitForStarted());
        e.bloc->add(CallTheNumberVoipEvent{"sipp5180", "", ExtendedCallTypes::outgoing});
        QVERIFY(e.waitCalls(1));
        const CallPtr consulted = e.call(0);
        QTRY_COMPARE_WITH_TIMEOUT(consulted->extendedStatus, ExtendedCallStatuses::progress, 8000);
        e.bloc->add(CallTheNumberVoipEvent{"sipp5080", "", ExtendedCallTypes::outgoing});
        QVERIFY(e.waitCalls(2));
        const CallPtr held = e.call(1);
        QTRY_COMPARE_WITH_TIMEOUT(held->extendedStatus, ExtendedCallStatuses::progress, 8000);
        QTRY_VERIFY_WITH_TIMEOUT(consulted->isHold(), 8000);
        // Back to the colleague: the other call waits on hold, and REFER
        // goes on it to replace the colleague's, the first of the calls.
        e.bloc->add(ChangeActiveControlVoipEvent{consulted->id});
        // (The agent reports each hold and resume once its re-INVITE is through.)
        QTRY_VERIFY_WITH_TIMEOUT(held->isHold() && consulted->callState == CallSessionStates::unhold, 8000);
        QVERIFY(e.agentCall(held)->isOnLocalHold() && !e.agentCall(consulted)->isOnLocalHold());
        QCOMPARE(e.s().activeCall, consulted);
        e.bloc->add(AttendedTransferTheNumberVoipEvent{held->id});
        QTRY_VERIFY_WITH_TIMEOUT(customer.messages().contains("REFER sip:"), 8000);
        const int sent = int(logs.messages().size());
        e.bloc->add(ReconnectVoIPEvent{});
        QVERIFY(e.waitCalls(0));
        QVERIFY2(customer.finishedOk(), qPrintable(customer.output().right(2000) + customer.errors()));
        QVERIFY2(colleague.finishedOk(), qPrintable(colleague.output().right(2000) + colleague.errors()));
        QVERIFY(test::settle(e.bloc.get()));
        const QStringList after = logs.messages().mid(sent);
        for (const char* tag : {"VoIPBloc:_transferSucceeded", "VoIPBloc:_changeActiveControlVoipEvent",
                                "VoIPBloc:_holdCallControlVoipEvent", "VoIPBloc:_unholdCallControlVoipEvent"})
            QVERIFY2(after.filter(tag).isEmpty(), qPrintable(after.filter(tag).join('\n')));
        QVERIFY(!e.s().voIPError);
    }

    // Ending all calls (sign-out, the close dialog) ends each call once,
    // though the engine and the agent both report it: the screen's call
    // never goes empty, and the history hears of each end once.
    void endAllEndsEachCallOnce() {
        EngineFixture e("101", settingsWith(false));
        FarEnd far("102");
        QVERIFY(e.waitRegistered() && far.waitRegistered());
        far.dial("101");
        far.dial("101");
        QVERIFY(e.waitCalls(2));
        e.bloc->add(AcceptCallControlVoIPEvent{e.call(0)->id, true});
        QTRY_COMPARE_WITH_TIMEOUT(e.call(0)->extendedStatus, ExtendedCallStatuses::progress, 8000);
        QStringList ends;
        bool emptied = false;
        QObject scope;
        QObject::connect(e.bloc.get(), &BlocBase::stateChanged, &scope, [&] {
            emptied |= !e.s().activeCall;
            if (e.s().endedCallId && (ends.isEmpty() || ends.last() != *e.s().endedCallId))
                ends << *e.s().endedCallId;
        });
        const QStringList ids = e.s().calls->keys();
        e.bloc->add(EndAllCallsVoIPEvent{});
        QVERIFY(e.waitCalls(0));
        QTRY_COMPARE_WITH_TIMEOUT(far.count(CallStateKind::Ended) + far.count(CallStateKind::Failed), 2,
                                  8000);
        QVERIFY(test::settle(e.bloc.get()));
        QCOMPARE(ends, ids);
        QVERIFY(!emptied);
    }

    // A ring that ends unanswered leaves the trace of a missed call (the
    // notice "Missed call from"), also one whose CANCEL never comes, which
    // the ring bound gives up with 480; the user's own decline (486) and an
    // answer leave none. The ring's notice goes whichever way it ends.
    void ringEnds_data() {
        QTest::addColumn<QString>("end");
        QTest::addColumn<int>("farCode");
        QTest::addColumn<bool>("missed");
        // clang-format off
        QTest::newRow("caller gives up") << "cancel" << 0 << true;
        QTest::newRow("no CANCEL within the ring bound") << "bound" << 480 << true;
        QTest::newRow("declined by the user") << "decline" << 486 << false;
        QTest::newRow("answered") << "answer" << 0 << false;
        // clang-format on
    }
    void ringEnds() {
        QFETCH(QString, end);
        QFETCH(int, farCode);
        QFETCH(bool, missed);
        VoIPTimings timings = EngineFixture::fastTimings();
        timings.ringBoundMs = end == "bound" ? 1500 : 60000;
        EngineFixture e("101", settingsWith(false), timings);
        FarEnd far("102");
        QVERIFY(e.waitRegistered() && far.waitRegistered());
        QPointer<sip::Call> out = far.dial("101");
        QVERIFY(e.waitCalls(1));
        const CallPtr call = e.call(0);
        QTRY_COMPARE(e.desktop.noticed, QStringList{call->id});
        if (end == "cancel") {
            QVERIFY(out && out->hangup());
        } else if (end == "decline") {
            e.bloc->add(DeclineCallControlVoIPEvent{call->id});
        } else if (end == "answer") {
            e.bloc->add(AcceptCallControlVoIPEvent{call->id, true});
            QTRY_COMPARE_WITH_TIMEOUT(far.count(CallStateKind::Confirmed), 1, 8000);
            QTRY_COMPARE(e.desktop.withdrawn, QStringList{call->id});
            e.bloc->add(EndCallControlVoIPEvent{call->id, false});
        }
        QVERIFY(e.waitCalls(0, 10000));
        if (farCode) {
            QTRY_COMPARE_WITH_TIMEOUT(far.count(CallStateKind::Failed), 1, 8000);
            QCOMPARE(far.listener.last(CallStateKind::Failed)->causeCode.value_or(0), farCode);
        }
        QVERIFY(test::settle(e.bloc.get()));
        QCOMPARE(e.desktop.withdrawn, QStringList{call->id});
        const QStringList expected = missed ? QStringList{"Dear Manager: You have an incoming call from 102",
                                                          "Dear Manager: Missed call from 102"}
                                            : QStringList{"Dear Manager: You have an incoming call from 102"};
        QCOMPARE(e.desktop.notifications, expected);
    }

    // On the desktop, through the notification service on a private bus:
    // the notice of a ringing call goes once it is answered (also before
    // the server gave the notice its id), declined or given up by its caller.
    void ringNoticesLeaveTheDesktop() {
        test::PrivateBus bus;
        QVERIFY(bus.isRunning());
        test::FakeNotificationServer server(bus.connect("server"), {"body", "actions"});
        QVERIFY(server.start());
        appWindowsNotify().setBus(bus.connect("app"));
        AppCallDesktop desktop;
        EngineFixture e("101", settingsWith(false), EngineFixture::fastTimings(), {}, {}, nullptr, &desktop);
        FarEnd far("102");
        QVERIFY(e.waitRegistered() && far.waitRegistered());
        for (const QString end : {"answer", "decline", "cancel", "answer at once"}) {
            QPointer<sip::Call> out = far.dial("101");
            QVERIFY(QTest::qWaitFor([&] { return e.s().calls->size() == 1; }, 8000));
            const CallPtr call = e.call(0);
            if (end == "answer at once") {
                // Before the server has given the notice an id: it is taken
                // back as soon as the id comes.
                e.bloc->add(AcceptCallControlVoIPEvent{call->id, true});
                QTRY_COMPARE_WITH_TIMEOUT(server.calls.size(), 5, 5000);
                QTRY_COMPARE_WITH_TIMEOUT(server.closed.value(server.closed.size() - 1), 5u, 8000);
                e.bloc->add(EndCallControlVoIPEvent{call->id, false});
                QVERIFY(e.waitCalls(0));
                continue;
            }
            QTRY_COMPARE_WITH_TIMEOUT(server.calls.size() - server.closed.size(), 1, 5000);
            const uint shown = uint(server.calls.size());
            QCOMPARE(server.calls.last().body, QString("You have an incoming call from 102"));
            if (end == "answer") {
                e.bloc->add(AcceptCallControlVoIPEvent{call->id, true});
                QTRY_COMPARE_WITH_TIMEOUT(server.closed.value(server.closed.size() - 1), shown, 8000);
                e.bloc->add(EndCallControlVoIPEvent{call->id, false});
            } else if (end == "decline") {
                e.bloc->add(DeclineCallControlVoIPEvent{call->id});
            } else {
                QVERIFY(out && out->hangup());
            }
            QVERIFY(e.waitCalls(0));
            QTRY_COMPARE_WITH_TIMEOUT(server.closed.value(server.closed.size() - 1), shown, 5000);
            // The caller that gave up leaves a missed-call notice, which stays.
            if (end == "cancel") QTRY_COMPARE_WITH_TIMEOUT(server.calls.size(), 4, 5000);
        }
        QCOMPARE(server.calls.size(), 5);
        QCOMPARE(server.calls.at(3).body, QString("Missed call from 102"));
        QCOMPARE(server.closed, (QList<uint>{1, 2, 3, 5}));
    }

    void listenIn() {
        EngineFixture e("101");
        QVERIFY(e.waitRegistered());
        e.bloc->add(
            SpyCallTheNumberVoipEvent{"79001234567", "abc", ExtendedCallTypes::deepLinkSpy, "visitor-1"});
        QTRY_COMPARE(e.s().voIPError, std::optional(VoIPError::connectToSpyError));
        QVERIFY(e.s().calls->isEmpty());
        e.bloc->add(SetVoIPErrorEvent{std::nullopt});
        QTRY_VERIFY(!e.s().voIPError);

        QString header;
        QObject::connect(e.bloc.get(), &BlocBase::stateChanged, e.bloc.get(), [&] {
            if (sip::Call* spy = e.agentCall(e.s().getSpyCall()))
                header = QString::fromUtf8(spy->initialRequestHeader("X-spy-unique"));
        });
        e.bloc->add(
            SpyCallTheNumberVoipEvent{"79001234567", "spy42", ExtendedCallTypes::deepLinkSpy, "visitor-1"});
        QVERIFY(e.waitCalls(1));
        const CallPtr spy = e.call(0);
        QCOMPARE(spy->extendedType, ExtendedCallTypes::deepLinkSpy);
        QTRY_COMPARE(spy->number, QString("79001234567"));
        QCOMPARE(spy->clientId, std::optional<QString>("visitor-1"));
        QTRY_COMPARE(header, QString("spy42"));
        QCOMPARE(e.agentCall(spy)->remoteIdentity(), QString("spychannel"));
        // Nobody serves the listen-in channel here: the refusal is the error.
        QVERIFY(e.waitCalls(0));
        QTRY_COMPARE(e.s().voIPError, std::optional(VoIPError::connectToSpyError));
    }

    // Restarting the agent during a call ends it on the wire and in the state.
    void restartEndsCalls() {
        EngineFixture e("101");
        FarEnd far("102");
        QVERIFY(e.waitRegistered() && far.waitRegistered());
        far.dial("101");
        QVERIFY(e.waitCalls(1));
        e.bloc->add(AcceptCallControlVoIPEvent{e.call(0)->id, true});
        QTRY_COMPARE_WITH_TIMEOUT(far.count(CallStateKind::Confirmed), 1, 8000);
        e.bloc->add(ReconnectVoIPEvent{});
        QVERIFY(e.waitCalls(0));
        QVERIFY(e.s().callingCalls->isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(far.count(CallStateKind::Ended), 1, 8000);
        QTRY_VERIFY_WITH_TIMEOUT(e.sipua->isRegistered(), 8000);
    }

    // A live call outlives a lost server: the restart timer leaves it while
    // the call is up, and leaves the agent alone while a BYE waits in it.
    // Hung up after the server's return, the BYE goes out on the new
    // connection; hung up during the outage, it waits and reaches the
    // caller through the new connection once the server is back.
    void callOutlivesLostServer_data() {
        QTest::addColumn<bool>("hangUpDuringOutage");
        QTest::addColumn<int>("callerPort");
        QTest::newRow("hung up after the return") << false << 5094;
        QTest::newRow("hung up during the outage") << true << 5096;
    }
    void callOutlivesLostServer() {
        QFETCH(bool, hangUpDuringOutage);
        QFETCH(int, callerPort);
        test::LogCapture logs;
        EngineFixture e("101");
        QVERIFY(e.waitRegistered());
        sip::test::Sipp caller;
        caller.startCaller("caller_is_hung_up.xml", "101", callerPort);
        QVERIFY(caller.waitForStarted());
        QVERIFY(e.waitCalls(1));
        const CallPtr call = e.call(0);
        e.bloc->add(AcceptCallControlVoIPEvent{call->id, true});
        QTRY_COMPARE_WITH_TIMEOUT(call->extendedStatus, ExtendedCallStatuses::progress, 8000);

        _kamailio.stop();
        QTRY_COMPARE_WITH_TIMEOUT(e.s().kamailioRegistrationStatus, KamailioRegistrationStatus::failed, 8000);
        if (hangUpDuringOutage) {
            QTRY_VERIFY(!e.sipua->agent()->isConnected());
            e.bloc->add(EndCallControlVoIPEvent{call->id, false});
            QVERIFY(e.waitCalls(0));
            QVERIFY(e.sipua->hasHeldRequests());
            // Rounds of the (shortened) restart timer while the BYE waits.
            QTRY_VERIFY_WITH_TIMEOUT(logs.matching("_conflictRegistrationTimer: BYEs wait").size() >= 2,
                                     8000);
        } else {
            // Several rounds of the (shortened) restart timer during the outage.
            QTRY_VERIFY_WITH_TIMEOUT(logs.matching("_conflictRegistrationTimer: live calls").size() >= 3,
                                     8000);
            QCOMPARE(e.s().calls->size(), 1);
            QCOMPARE(call->extendedStatus, ExtendedCallStatuses::progress);
            QVERIFY(e.agentCall(call));
        }
        QCOMPARE(logs.matching("VoIPBloc:_reconnectVoIPEvent").size(), 0);

        QVERIFY2(_kamailio.start(), "Kamailio did not start again");
        if (hangUpDuringOutage) {
            QVERIFY2(caller.finishedOk(), qPrintable(caller.errors()));
            QVERIFY(!e.sipua->hasHeldRequests());
            QVERIFY(e.waitRegistered(15000));
        } else {
            QVERIFY(e.waitRegistered(15000));
            e.bloc->add(EndCallControlVoIPEvent{call->id, false});
            QVERIFY2(caller.finishedOk(), qPrintable(caller.errors()));
            QVERIFY(e.waitCalls(0));
        }
        QCOMPARE(logs.matching("VoIPBloc:_reconnectVoIPEvent").size(), 0);
    }

    // "Apply changes now" (a restart) and a sign-out (the engine's close)
    // during an outage give the BYE the outage holds the chance the restart
    // timer gives it: the stopped agent stays on until the server is back
    // and the BYE has reached the caller.
    void stopDuringAnOutageKeepsTheHeldBye_data() {
        QTest::addColumn<bool>("signOut");
        QTest::addColumn<int>("callerPort");
        QTest::newRow("apply changes now") << false << 5102;
        QTest::newRow("sign-out") << true << 5104;
    }
    void stopDuringAnOutageKeepsTheHeldBye() {
        QFETCH(bool, signOut);
        QFETCH(int, callerPort);
        EngineFixture e("101");
        QVERIFY(e.waitRegistered());
        sip::test::Sipp caller;
        const CallPtr call = answeredSippCall(e, caller, callerPort);
        QVERIFY(call);
        _kamailio.stop();
        QTRY_VERIFY_WITH_TIMEOUT(!e.sipua->agent()->isConnected(), 8000);
        e.bloc->add(EndCallControlVoIPEvent{call->id, false});
        QVERIFY(e.waitCalls(0));
        QVERIFY(e.sipua->hasHeldRequests());
        if (signOut)
            test::await(e.bloc->close());
        else
            e.bloc->add(ReconnectVoIPEvent{});
        QTRY_VERIFY(!e.sipua->hasHeldRequests());  // the new agent's, if any
        QVERIFY2(_kamailio.start(), "Kamailio did not start again");
        QVERIFY2(caller.finishedOk(), qPrintable(caller.messages().right(3000) + caller.errors()));
        if (!signOut) QVERIFY(e.waitRegistered(15000));
    }

    // Kamailio restarts during a call between two agents on WebSocket: both
    // come back on new connections, and each tells the other its new
    // address, so a hang-up from either side reaches the other at once (not
    // by the far end's own no-media bound).
    void hangUpAfterTheServerRestarted_data() {
        QTest::addColumn<bool>("engineHangsUp");
        QTest::newRow("the engine hangs up") << true;
        QTest::newRow("the far end hangs up") << false;
    }
    void hangUpAfterTheServerRestarted() {
        QFETCH(bool, engineHangsUp);
        EngineFixture e("101");
        FarEnd far("102");
        QVERIFY(e.waitRegistered() && far.waitRegistered());
        QPointer<sip::Call> farCall = far.dial("101");
        QVERIFY(e.waitCalls(1));
        const CallPtr call = e.call(0);
        e.bloc->add(AcceptCallControlVoIPEvent{call->id, true});
        QTRY_COMPARE_WITH_TIMEOUT(far.count(CallStateKind::Confirmed), 1, 8000);
        QTRY_COMPARE(call->extendedStatus, ExtendedCallStatuses::progress);

        QVERIFY(farCall && e.agentCall(call));
        const QByteArray farTargetBefore = farCall->remoteTarget();
        const QByteArray engineTargetBefore = e.agentCall(call)->remoteTarget();
        _kamailio.stop();
        QTRY_VERIFY_WITH_TIMEOUT(!far.ua.isRegistered() && !e.sipua->isRegistered(), 8000);
        QVERIFY2(_kamailio.start(), "Kamailio did not start again");
        QVERIFY(e.waitRegistered(15000));
        QTRY_VERIFY_WITH_TIMEOUT(far.ua.isRegistered(), 15000);
        // Each side has the other's address on its new connection (the
        // server's alias of it).
        QTRY_VERIFY_WITH_TIMEOUT(farCall && e.agentCall(call) && farCall->remoteTarget() != farTargetBefore &&
                                     e.agentCall(call)->remoteTarget() != engineTargetBefore,
                                 15000);
        if (engineHangsUp) {
            e.bloc->add(EndCallControlVoIPEvent{call->id, false});
            QTRY_COMPARE_WITH_TIMEOUT(far.count(CallStateKind::Ended), 1, 3000);
            QVERIFY(e.waitCalls(0));
        } else {
            QVERIFY(farCall->hangup());
            QVERIFY(e.waitCalls(0, 3000));
        }
        QCOMPARE(call->endReason, QString());
    }

    // Kamailio away for a long while and back, on the agent's and the
    // engine's own timers ten times faster, each wait between attempts the
    // longest its back-off allows: the agent registers within 5 s of the
    // server's return (0.5 s here, beside the handshake and the REGISTER
    // exchange, which are not faster), idle or during a call that outlives
    // the outage. The server returns just after an attempt failed: the worst
    // moment.
    void backSoonAfterAnOutage_data() {
        QTest::addColumn<int>("outageMs");
        QTest::addColumn<bool>("duringCall");
        // clang-format off
        QTest::newRow("20 s, during a call") << 2000 << true;
        QTest::newRow("60 s, during a call") << 6000 << true;
        QTest::newRow("120 s, idle") << 12000 << false;
        // clang-format on
    }
    void backSoonAfterAnOutage() {
        QFETCH(int, outageMs);
        QFETCH(bool, duringCall);
        constexpr int kFaster = 10;
        test::LogCapture logs;
        VoIPTimings timings = EngineFixture::fastTimings();
        timings.conflictRegistrationMs = VoIPTimings{}.conflictRegistrationMs / kFaster;
        EngineFixture e("101", {}, timings);
        QVERIFY(e.waitRegistered());
        QVERIFY(restartTuned(e, [](sip::UaSettings& s) {
            const sip::SipTimers defaults;
            s.timers.reconnectMinMs = defaults.reconnectMinMs / kFaster;
            s.timers.reconnectMaxMs = defaults.reconnectMaxMs / kFaster;
            s.timers.random = [](int, int max) { return max; };
        }));
        sip::test::Sipp caller;
        CallPtr call;
        if (duringCall) {
            call = answeredSippCall(e, caller, 5098);
            QVERIFY(call);
        }

        // When each attempt starts, whatever else the engine publishes.
        QElapsedTimer clock;
        clock.start();
        QList<qint64> attemptsAt;
        KamailioTransportStatus seen = e.s().kamailioTransportStatus;
        QObject scope;
        QObject::connect(e.bloc.get(), &BlocBase::stateChanged, &scope, [&] {
            const KamailioTransportStatus now = e.s().kamailioTransportStatus;
            if (now == KamailioTransportStatus::connecting && seen != now) attemptsAt << clock.elapsed();
            seen = now;
        });

        _kamailio.stop();
        QTRY_COMPARE_WITH_TIMEOUT(e.s().kamailioRegistrationStatus, KamailioRegistrationStatus::failed, 8000);
        QTest::qWait(outageMs);
        const int failed = int(logs.matching("VoIPBloc:_transportDisconnectedEvent").size());
        QTRY_VERIFY_WITH_TIMEOUT(logs.matching("VoIPBloc:_transportDisconnectedEvent").size() > failed, 8000);
        QVERIFY2(_kamailio.start(), "Kamailio did not start again");
        const qint64 back = clock.elapsed();
        QVERIFY(e.waitRegistered(15000));
        // What the back-off decides is when the attempt that gets in starts
        // (it may start while the server is still coming up); the handshake
        // and the REGISTER exchange after it take what they take.
        const qint64 triedAfter = std::max<qint64>(0, attemptsAt.value(attemptsAt.size() - 1) - back);
        const qint64 registeredAfter = clock.elapsed() - back;
        qInfo("tried again %lld ms and registered %lld ms after the server's return (timers %dx faster)",
              triedAfter, registeredAfter, kFaster);
        QVERIFY2(triedAfter <= 5000 / kFaster + 300, qPrintable(QString::number(triedAfter)));
        if (duringCall) {
            QCOMPARE(e.s().calls->size(), 1);
            e.bloc->add(EndCallControlVoIPEvent{call->id, false});
            QVERIFY2(caller.finishedOk(), qPrintable(caller.errors()));
            QVERIFY(e.waitCalls(0));
        }
    }

    // The connection to Kamailio goes silent without a reset (a NAT that
    // forgot it) during a call, and the user hangs up into the silence: the
    // loss is found within 10 s of the BYE (1 s here, the agent's timers ten
    // times faster), long before the BYE's transaction would give it up, and
    // the BYE reaches the caller through the next connection.
    void hangUpIntoASilentConnectionReachesTheCaller() {
        constexpr int kFaster = 10;
        test::LogCapture logs;
        EngineFixture e("101");
        QVERIFY(e.waitRegistered());
        test::BlackHoleProxy proxy(5071);
        QVERIFY(proxy.listen());
        const quint16 relay = proxy.port();
        QVERIFY(restartTuned(e, [relay](sip::UaSettings& s) {
            s.webSocketUrl = QStringLiteral("wss://127.0.0.1:%1").arg(relay);
            const sip::SipTimers defaults;
            s.timers.transactionTimeoutMs = defaults.transactionTimeoutMs / kFaster;
            s.timers.keepAliveIntervalMs = defaults.keepAliveIntervalMs / kFaster;
            s.timers.keepAliveTimeoutMs = defaults.keepAliveTimeoutMs / kFaster;
        }));
        QCOMPARE(proxy.connections(), 1);
        sip::test::Sipp caller;
        const CallPtr call = answeredSippCall(e, caller, 5092);
        QVERIFY(call);
        QVERIFY(e.agentCall(call) && e.agentCall(call)->isEstablished());

        proxy.silenceAfterNextFromServer();
        QTRY_VERIFY_WITH_TIMEOUT(proxy.silenced(), 8000);
        e.bloc->add(EndCallControlVoIPEvent{call->id, false});
        QVERIFY(e.waitCalls(0));
        QTRY_VERIFY_WITH_TIMEOUT(!logs.matching("VoIPBloc:_transportDisconnectedEvent").isEmpty(), 15000);
        const qint64 foundAfter = proxy.silentFor();
        qInfo("silent loss found %lld ms after the silence began (timers %dx faster)", foundAfter, kFaster);
        QVERIFY2(foundAfter <= 10000 / kFaster + 500, qPrintable(QString::number(foundAfter)));
        QVERIFY2(caller.finishedOk(), qPrintable(caller.errors()));
        QCOMPARE(proxy.connections(), 2);
        QVERIFY(e.waitRegistered());
    }

    // Callers with long ids ring: RFC 4475's valid 115-character user part,
    // a carrier's tel parameters. The number is kept whole and shown in
    // short. A caller the agent refuses before it rings (an id of 30,000
    // digits) gets a small 400 that Kamailio passes on, our connection stays,
    // and the call leaves the trace of one refused while busy: the notice
    // and the ended call the history reloads on.
    void callersLeaveATrace_data() {
        QTest::addColumn<QString>("caller");
        QTest::addColumn<bool>("rings");
        // clang-format off
        QTest::newRow("115-character user part") << QString("amazinglylongcallername").repeated(5) << true;
        QTest::newRow("tel parameters") << QString("+15555550100;npdi;rn=+15555550000") << true;
        QTest::newRow("30000 digits") << QString(30000, '7') << false;
        // clang-format on
    }
    void callersLeaveATrace() {
        QFETCH(QString, caller);
        QFETCH(bool, rings);
        test::LogCapture logs;
        EngineFixture e("101");
        QVERIFY(e.waitRegistered());
        sip::test::Sipp sipp;
        sipp.startCaller(rings ? "caller_number_is_declined.xml" : "caller_is_refused.xml", "101", 5090,
                         {"-key", "caller", caller});
        QVERIFY(sipp.waitForStarted());
        const QString shown = OutsideText::shown(caller, OutsideText::kMaxNumberLength);
        if (rings) {
            QVERIFY(e.waitCalls(1));
            QCOMPARE(e.call(0)->number, caller);
            QTRY_COMPARE(e.desktop.notifications,
                         QStringList{"Dear Manager: You have an incoming call from " + shown});
            e.bloc->add(EndAllCallsVoIPEvent{});
            QVERIFY(e.waitCalls(0));
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(e.desktop.notifications,
                                      QStringList{"Dear Manager: Missed call from " + shown}, 8000);
            QTRY_VERIFY(e.s().endedCallId.has_value());
            QVERIFY(e.s().calls->isEmpty());
            QVERIFY(!e.player.playing);
        }
        QVERIFY2(sipp.finishedOk(), qPrintable(sipp.messages().right(3000) + sipp.errors()));
        QCOMPARE(logs.matching("VoIPBloc:_transportDisconnectedEvent").size(), 0);
        QCOMPARE(e.s().kamailioRegistrationStatus, KamailioRegistrationStatus::registered);
    }

    // A wake from sleep keeps a live call whose media survived; one whose
    // media did not ends with a BYE and says why. With no call left the
    // agent is restarted as before.
    void wakeKeepsLiveCalls_data() {
        QTest::addColumn<bool>("mediaSurvives");
        QTest::addColumn<bool>("silent");
        // clang-format off
        QTest::newRow("media survived") << true << false;
        QTest::newRow("media lost") << false << false;
        QTest::newRow("far end gone silent") << false << true;
        // clang-format on
    }
    void wakeKeepsLiveCalls() {
        QFETCH(bool, mediaSurvives);
        QFETCH(bool, silent);
        test::LogCapture logs;
        EngineFixture e("101");
        FarEnd far("102");
        QVERIFY(e.waitRegistered() && far.waitRegistered());
        far.dial("101");
        QVERIFY(e.waitCalls(1));
        const CallPtr call = e.call(0);
        e.bloc->add(AcceptCallControlVoIPEvent{call->id, true});
        QTRY_COMPARE_WITH_TIMEOUT(far.count(CallStateKind::Confirmed), 1, 8000);
        QTRY_COMPARE(call->extendedStatus, ExtendedCallStatuses::progress);

        e.bloc->add(WokeUpVoIPEvent{});
        if (!mediaSurvives && silent) emit e.media->last()->mediaInactive();
        if (!mediaSurvives && !silent) emit e.media->last()->failed(QStringLiteral("ICE or DTLS failed"));
        QTRY_VERIFY(!logs.matching("VoIPBloc:_wokeUpVoIPEvent").isEmpty());
        QVERIFY(test::settle(e.bloc.get()));
        QCOMPARE(logs.matching("VoIPBloc:_reconnectVoIPEvent").size(), 0);
        if (mediaSurvives) {
            QCOMPARE(e.s().calls->size(), 1);
            QVERIFY(e.agentCall(call));
            QCOMPARE(far.count(CallStateKind::Ended), 0);
            e.bloc->add(EndCallControlVoIPEvent{call->id, false});
        }
        QTRY_COMPARE_WITH_TIMEOUT(far.count(CallStateKind::Ended), 1, 8000);
        QVERIFY(e.waitCalls(0));
        QCOMPARE(call->endReason, mediaSurvives ? QString() : QStringLiteral("No media"));

        e.bloc->add(WokeUpVoIPEvent{});
        QTRY_COMPARE(logs.matching("VoIPBloc:_reconnectVoIPEvent").size(), 1);
        QVERIFY(e.waitRegistered());
    }

    // A wake from sleep during a call tells the agent the network is likely
    // back: it need not wait out a long reconnect back-off (20 s here), and
    // the call it kept ends on the wire after.
    void wakeSendsTheAgentBackAtOnce() {
        EngineFixture e("101");
        QVERIFY(e.waitRegistered());
        QVERIFY(restartTuned(e, [](sip::UaSettings& s) {
            s.timers.reconnectMinMs = 20000;
            s.timers.reconnectMaxMs = 20000;
        }));
        sip::test::Sipp caller;
        const CallPtr call = answeredSippCall(e, caller, 5088);
        QVERIFY(call);
        _kamailio.stop();
        QTRY_COMPARE_WITH_TIMEOUT(e.s().kamailioRegistrationStatus, KamailioRegistrationStatus::failed, 8000);
        QTRY_COMPARE_WITH_TIMEOUT(e.s().kamailioTransportStatus, KamailioTransportStatus::disconnected, 8000);
        QVERIFY2(_kamailio.start(), "Kamailio did not start again");
        e.bloc->add(WokeUpVoIPEvent{});
        QVERIFY(e.waitRegistered(5000));
        QCOMPARE(e.s().calls->size(), 1);
        e.bloc->add(EndCallControlVoIPEvent{call->id, false});
        QVERIFY2(caller.finishedOk(), qPrintable(caller.errors()));
        QVERIFY(e.waitCalls(0));
    }

    // The end of the application says goodbye before the process ends.
    void shutdownHangsUpAndUnregisters() {
        FarEnd far("102");
        QVERIFY(far.waitRegistered());
        auto e = std::make_unique<EngineFixture>("101");
        QVERIFY(e->waitRegistered());
        far.dial("101");
        QVERIFY(e->waitCalls(1));
        e->bloc->add(AcceptCallControlVoIPEvent{e->call(0)->id, true});
        QTRY_COMPARE_WITH_TIMEOUT(far.count(CallStateKind::Confirmed), 1, 8000);
        e->bloc->shutdown(2000);
        e.reset();
        QTRY_COMPARE_WITH_TIMEOUT(far.count(CallStateKind::Ended), 1, 4000);
        QCOMPARE(far.listener.last(CallStateKind::Ended)->originator, QString("remote"));
        // 101 is no longer reachable: its contact was removed.
        far.dial("101");
        QTRY_VERIFY_WITH_TIMEOUT(far.count(CallStateKind::Failed) == 1, 8000);
        QVERIFY(far.listener.last(CallStateKind::Failed)->causeCode != 486);
    }

    // Links dial like every other control: within the five-call limit, with
    // values of the tight character sets only, and not after the close.
    void callLinks() {
        test::LogCapture logs;
        EngineFixture e("101", settingsWith(false));
        FarEnd far("102");
        FarEnd callee("103");
        QVERIFY(e.waitRegistered() && far.waitRegistered() && callee.waitRegistered());
        for (int i = 0; i < 5; ++i)
            far.dial("101");
        QVERIFY(e.waitCalls(5));
        QTRY_COMPARE(e.desktop.shown, 5);
        appDeepLinking().receiveLink("tel:103");
        QTest::qWait(300);
        QCOMPARE(e.s().calls->size(), 5);
        QCOMPARE(callee.count(CallStateKind::CallInitiation), 0);
        QCOMPARE(e.desktop.shown, 5);  // a refused link does not raise the window
        QVERIFY(logs.matching("VoIPBloc:handleCallLink: You have reached maximum active calls").size() >= 1);
        // It says why, as the dial pad does.
        QTRY_COMPARE(e.desktop.notifications.last(),
                     QString("The link was not dialled: You have reached maximum active calls"));
        e.bloc->add(EndAllCallsVoIPEvent{});
        QVERIFY(e.waitCalls(0));

        // Values outside the sets never reach the agent.
        test::await(e.bloc->handleCallLink("103;transport=tcp"));
        test::await(e.bloc->handleSpyLink("79001234567", "42\r\nX-Injected: 1", ""));
        test::await(e.bloc->handleSpyLink("79001234567", "42", "a b"));
        QTest::qWait(300);
        QVERIFY(e.s().calls->isEmpty());
        QCOMPARE(callee.count(CallStateKind::CallInitiation), 0);

        appDeepLinking().receiveLink("callto:103");
        QVERIFY(e.waitCalls(1));
        QCOMPARE(e.call(0)->number, QString("103"));
        QCOMPARE(e.call(0)->extendedType, ExtendedCallTypes::outgoing);
        QTRY_VERIFY(e.s().isAutoRouteToCallView);
        QTRY_COMPARE_WITH_TIMEOUT(callee.count(CallStateKind::CallInitiation), 1, 8000);
        e.bloc->add(EndCallControlVoIPEvent{e.call(0)->id, false});
        QVERIFY(e.waitCalls(0));

        // A closed engine's handlers stay registered but inert.
        test::await(e.bloc->close());
        appDeepLinking().receiveLink("tel:103");
        QTest::qWait(300);
        QCOMPARE(callee.count(CallStateKind::CallInitiation), 1);
    }

    // The root's scope of "/core" builds the engine from the registry: the
    // stored user's SIP account registers, and the end of the process says
    // goodbye to live calls and unregisters.
    void rootScope() {
        QTemporaryDir dir;
        PreferencesLocalStorage storage(dir.filePath("preferences.json"));
        test::await(storage.init());
        UserDataProvider(&storage).setUser(test::demoUser("101"));
        auto registry = getRepositoryProviders(&storage);
        FarEnd far("102");
        QVERIFY(far.waitRegistered());
        CoreScope scope(registry.get());
        QVERIFY(scope.voipBloc());
        QTRY_COMPARE_WITH_TIMEOUT(scope.voipBloc()->state().kamailioRegistrationStatus,
                                  KamailioRegistrationStatus::registered, 8000);
        // (The far end's media is a stand-in, so the call only rings here;
        // the scripted end-to-end test talks with real media.)
        far.dial("101");
        QTRY_COMPARE_WITH_TIMEOUT(scope.voipBloc()->state().calls->size(), 1, 8000);
        scope.shutdown(2000);
        QTRY_COMPARE_WITH_TIMEOUT(far.count(CallStateKind::Failed), 1, 4000);
        // 101 is no longer registered: Kamailio does not find it.
        far.dial("101");
        QTRY_COMPARE_WITH_TIMEOUT(far.count(CallStateKind::Failed), 2, 8000);
        QCOMPARE(far.listener.last(CallStateKind::Failed)->causeCode, 404);
    }

private:
    sip::test::KamailioRig _kamailio;
};

}  // namespace softdesk

SOFTDESK_TEST_MAIN(softdesk::VoipEngineTest)
#include "voip_engine_test.moc"
