// The call engine's rules for sounds, call ids, rejections, the active call,
// DTMF, listen-in and caller data, driven by the real SIP agent through
// Kamailio on loopback with a second agent or sipp as the far end.

#include "support/log_capture.h"
#include "support/settle.h"
#include "support/test_main.h"
#include "support/voip_engine_fixture.h"

#include "sip/sip_call.h"

#include <QElapsedTimer>
#include <QTest>

#include <memory>
#include <vector>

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

const QString kRingtone = QStringLiteral("ringtone.mp3 loop");
const QString kRingBack = QStringLiteral("ringing.mp3 loop");
const QString kBusy = QStringLiteral("busy.wav once");
const QString kStop = QStringLiteral("stop");

// A sipp answerer on `port`, ready for calls (the rig waits until its
// socket is bound).
bool startAnswerer(sip::test::Sipp& sipp, const QString& scenario, quint16 port) {
    sipp.startAnswerer(scenario, port);
    return sipp.waitForStarted();
}
}  // namespace

class VoipEngineRulesTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QVERIFY2(QFile::exists(sip::test::certDir() + "/ca.crt"), "test certificates missing");
        QVERIFY2(_kamailio.start(), "Kamailio did not start");
    }
    void init() {
        if (_kamailio.running()) return;
        qWarning("Kamailio had stopped; its log ends:\n%s", qPrintable(_kamailio.logTail()));
        _kamailio.stop();
        QVERIFY2(_kamailio.start(), "Kamailio did not start again");
    }

    // 180 starts the ring-back, 183 silences it, and 486 from the far end
    // plays the busy tone once and shows the call as busy before it goes.
    void ringBackStopsAt183ThenBusyTone() {
        EngineFixture e("101");
        QVERIFY(e.waitRegistered());
        sip::test::Sipp sipp;
        QVERIFY(startAnswerer(sipp, "answerer_early_busy.xml", 5080));
        e.bloc->add(CallTheNumberVoipEvent{"sipp5080", "", ExtendedCallTypes::outgoing});
        QVERIFY(e.waitCalls(1));
        const CallPtr call = e.call(0);
        QVERIFY(e.waitCalls(0));
        QVERIFY2(sipp.finishedOk(), qPrintable(sipp.output().right(2000) + sipp.errors()));
        QCOMPARE(e.player.journal, QStringList({kRingBack, kStop, kBusy}));
        QCOMPARE(call->extendedStatus, ExtendedCallStatuses::busy);
        QCOMPARE(e.s().endedCallId, std::optional(call->id));
        QVERIFY(e.s().callingCalls->isEmpty());
    }

    // While an incoming call rings, an outgoing call's ring-back, 183,
    // answer, busy answer and end leave its ring-tone alone.
    void ringtoneSurvivesOutgoingTones_data() {
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<bool>("busy");
        // clang-format off
        QTest::newRow("180, 183, answered, hung up") << "answerer_early_answers.xml" << false;
        QTest::newRow("180, 183, busy") << "answerer_early_busy.xml" << true;
        // clang-format on
    }
    void ringtoneSurvivesOutgoingTones() {
        QFETCH(QString, scenario);
        QFETCH(bool, busy);
        EngineFixture e("101", settingsWith(false));
        FarEnd caller("102");
        QVERIFY(e.waitRegistered() && caller.waitRegistered());
        sip::test::Sipp sipp;
        QVERIFY(startAnswerer(sipp, scenario, 5080));
        caller.dial("101");
        QVERIFY(e.waitCalls(1));
        const CallPtr incoming = e.call(0);
        QTRY_COMPARE(incoming->extendedStatus, ExtendedCallStatuses::connecting);
        QCOMPARE(e.player.journal, QStringList{kRingtone});

        e.bloc->add(CallTheNumberVoipEvent{"sipp5080", "", ExtendedCallTypes::outgoing});
        QVERIFY(e.waitCalls(2));
        const CallPtr outgoing = e.call(1);
        if (busy) {
            QVERIFY(e.waitCalls(1));
            QCOMPARE(outgoing->extendedStatus, ExtendedCallStatuses::busy);
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(outgoing->extendedStatus, ExtendedCallStatuses::progress, 8000);
            QCOMPARE(e.player.journal, QStringList{kRingtone});
            e.bloc->add(EndCallControlVoIPEvent{outgoing->id, false});
            QVERIFY(e.waitCalls(1));
        }
        QVERIFY2(sipp.finishedOk(), qPrintable(sipp.output().right(2000) + sipp.errors()));
        QCOMPARE(e.player.journal, QStringList{kRingtone});
        QVERIFY(e.player.playing);
        QCOMPARE(e.s().calls->keys(), QStringList{incoming->id});

        // Answering the call that rings silences it at once.
        e.bloc->add(AcceptCallControlVoIPEvent{incoming->id, true});
        QTRY_COMPARE_WITH_TIMEOUT(incoming->extendedStatus, ExtendedCallStatuses::progress, 8000);
        QCOMPARE(e.player.journal, QStringList({kRingtone, kStop}));
        e.bloc->add(EndCallControlVoIPEvent{incoming->id, false});
        QVERIFY(e.waitCalls(0));
    }

    // A call that rings in during a ring-back takes over the sound; once it
    // is gone the ring-back of the call still being dialled comes back.
    void ringBackResumesAfterRingingCallEnds() {
        EngineFixture e("101", settingsWith(false));
        FarEnd caller("102");
        FarEnd callee("103");
        QVERIFY(e.waitRegistered() && caller.waitRegistered() && callee.waitRegistered());
        e.bloc->add(CallTheNumberVoipEvent{"103", "", ExtendedCallTypes::outgoing});
        QVERIFY(e.waitCalls(1));
        const CallPtr outgoing = e.call(0);
        QTRY_COMPARE_WITH_TIMEOUT(e.player.journal, QStringList{kRingBack}, 8000);

        QPointer<sip::Call> in = caller.dial("101");
        QVERIFY(e.waitCalls(2));
        QTRY_COMPARE(e.player.journal, QStringList({kRingBack, kRingtone}));
        QVERIFY(in && in->hangup());  // the caller gives up: CANCEL
        QVERIFY(e.waitCalls(1));
        QTRY_COMPARE(e.player.journal, QStringList({kRingBack, kRingtone, kRingBack}));
        QVERIFY(e.player.playing);

        e.bloc->add(EndCallControlVoIPEvent{outgoing->id, false});
        QVERIFY(e.waitCalls(0));
        QTRY_COMPARE_WITH_TIMEOUT(callee.count(CallStateKind::Failed), 1, 8000);
        QCOMPARE(e.player.journal, QStringList({kRingBack, kRingtone, kRingBack, kStop}));
        QVERIFY(!e.player.playing);
    }

    // A ringing call whose agent is restarted under it takes its ring-tone
    // along.
    void restartSilencesRingtone() {
        EngineFixture e("101");
        FarEnd caller("102");
        QVERIFY(e.waitRegistered() && caller.waitRegistered());
        caller.dial("101");
        QVERIFY(e.waitCalls(1));
        QTRY_VERIFY(e.player.playing);
        e.bloc->add(ReconnectVoIPEvent{});
        QVERIFY(e.waitCalls(0));
        QVERIFY(!e.player.playing);
        QCOMPARE(e.player.journal, QStringList({kRingtone, kStop}));
    }

    // The caller chooses the call's id with "X-Uniqueid"; a second call with
    // the id of a live one keeps the agent's own id, so each stays its own.
    void callIdFromUniqueIdHeader() {
        EngineFixture e("101");
        QVERIFY(e.waitRegistered());
        sip::test::Sipp first;
        first.startCaller("caller_is_declined.xml", "101", 5090);
        QVERIFY(e.waitCalls(1));
        const CallPtr a = e.call(0);
        sip::Call* agentA = e.agentCall(a);
        QVERIFY(agentA);
        const QString unique = QString::fromUtf8(agentA->initialRequestHeader("X-Uniqueid"));
        QVERIFY(!unique.isEmpty());
        QCOMPARE(a->id, unique);
        QVERIFY(a->id != agentA->id());

        sip::test::Sipp second;
        second.startCaller("caller_is_declined.xml", "101", 5190);
        QVERIFY(e.waitCalls(2));
        const CallPtr b = e.call(1);
        sip::Call* agentB = e.agentCall(b);
        QVERIFY(agentB);
        QCOMPARE(QString::fromUtf8(agentB->initialRequestHeader("X-Uniqueid")), unique);
        QCOMPARE(b->id, agentB->id());
        QTRY_COMPARE(e.s().callingCalls->size(), 2);

        // Each id reaches its own call.
        e.bloc->add(DeclineCallControlVoIPEvent{b->id});
        QVERIFY2(second.finishedOk(), qPrintable(second.output().right(2000) + second.errors()));
        QVERIFY(e.waitCalls(1));
        QCOMPARE(e.call(0), a);
        QCOMPARE(a->extendedStatus, ExtendedCallStatuses::connecting);
        e.bloc->add(DeclineCallControlVoIPEvent{a->id});
        QVERIFY2(first.finishedOk(), qPrintable(first.output().right(2000) + first.errors()));
        QVERIFY(e.waitCalls(0));
    }

    // Calls ring; answering one rejects every other ringing call (486) only
    // when the settings decline calls while talking. Each reject ends its
    // call while the others are still to be rejected.
    void answeringDeclinesOtherRingingCalls_data() {
        QTest::addColumn<bool>("declineInbound");
        QTest::addColumn<int>("others");
        // clang-format off
        QTest::newRow("decline inbound on, one other")   << true  << 1;
        QTest::newRow("decline inbound on, two others")  << true  << 2;
        QTest::newRow("decline inbound off, one other")  << false << 1;
        // clang-format on
    }
    void answeringDeclinesOtherRingingCalls() {
        QFETCH(bool, declineInbound);
        QFETCH(int, others);
        EngineFixture e("101", settingsWith(declineInbound));
        FarEnd caller("102");
        std::vector<std::unique_ptr<FarEnd>> waitingEnds;
        for (int i = 0; i < others; ++i)
            waitingEnds.push_back(std::make_unique<FarEnd>(QString::number(103 + i)));
        QVERIFY(e.waitRegistered() && caller.waitRegistered());
        for (const auto& end : waitingEnds)
            QVERIFY(end->waitRegistered());
        caller.dial("101");
        QVERIFY(e.waitCalls(1));
        for (int i = 0; i < others; ++i) {
            waitingEnds[i]->dial("101");
            QVERIFY(e.waitCalls(2 + i));
        }
        // Ringing calls do not make the user busy.
        QTRY_COMPARE(e.s().callingCalls->size(), 1 + others);
        const CallPtr answered = e.call(0);
        QStringList waitingIds;
        for (int i = 0; i < others; ++i)
            waitingIds << e.call(1 + i)->id;

        e.bloc->add(AcceptCallControlVoIPEvent{answered->id, true});
        QTRY_COMPARE_WITH_TIMEOUT(caller.count(CallStateKind::Confirmed), 1, 8000);
        QTRY_COMPARE(answered->extendedStatus, ExtendedCallStatuses::progress);
        if (declineInbound) {
            for (const auto& end : waitingEnds) {
                QTRY_COMPARE_WITH_TIMEOUT(end->count(CallStateKind::Failed), 1, 8000);
                QCOMPARE(end->listener.last(CallStateKind::Failed)->causeCode, 486);
            }
            QVERIFY(e.waitCalls(1));
            QCOMPARE(e.call(0), answered);
            QCOMPARE(e.s().activeCall, answered);
        } else {
            QCOMPARE(e.s().calls->size(), 1 + others);
            QCOMPARE(e.s().callingCalls->keys(), waitingIds);
            for (const auto& end : waitingEnds)
                QCOMPARE(end->count(CallStateKind::Failed), 0);
        }
        e.bloc->add(EndAllCallsVoIPEvent{});
        QVERIFY(e.waitCalls(0));
    }

    // The caller's CANCEL ends the ringing call and its ring-tone; a new call
    // that comes before the call screen's close keeps the screen open until
    // it has ended too.
    void cancelStopsRingtoneAndNewCallKeepsScreen() {
        VoIPTimings timings = EngineFixture::fastTimings();
        timings.closeCallViewMs = 600;
        EngineFixture e("101", {}, timings);
        FarEnd caller("102");
        QVERIFY(e.waitRegistered() && caller.waitRegistered());
        QPointer<sip::Call> first = caller.dial("101");
        QVERIFY(e.waitCalls(1));
        const CallPtr firstRecord = e.call(0);
        QTRY_COMPARE(e.player.journal, QStringList{kRingtone});

        // Redial the moment the first call has left the state, and count
        // close requests that come while a call exists.
        QElapsedTimer sinceFirstEnd;
        QPointer<sip::Call> second;
        int closesWithCalls = 0;
        QObject::connect(e.bloc.get(), &BlocBase::stateChanged, e.bloc.get(), [&] {
            if (e.s().isCloseCallView && !e.s().calls->isEmpty()) ++closesWithCalls;
            if (!sinceFirstEnd.isValid() && e.s().calls->isEmpty()) {
                sinceFirstEnd.start();
                second = caller.dial("101");
            }
        });
        QVERIFY(first && first->hangup());  // CANCEL
        QTRY_VERIFY_WITH_TIMEOUT(sinceFirstEnd.isValid(), 8000);
        QCOMPARE(firstRecord->extendedStatus, ExtendedCallStatuses::ended);
        QTRY_VERIFY_WITH_TIMEOUT(e.s().calls->size() == 1 && e.call(0) != firstRecord, 8000);
        QTRY_COMPARE(e.call(0)->extendedStatus, ExtendedCallStatuses::connecting);
        QCOMPARE(e.player.journal.last(), kRingtone);
        QVERIFY(e.player.playing);
        // Outlast the close interval counted from the first end.
        QTRY_VERIFY(sinceFirstEnd.elapsed() > timings.closeCallViewMs + 200);
        QVERIFY(!e.s().isCloseCallView);
        QCOMPARE(closesWithCalls, 0);

        // This caller gives up too: its ring-tone stops, and the screen
        // closes after the last call.
        QVERIFY(second && second->hangup());
        QVERIFY(e.waitCalls(0));
        QTRY_COMPARE(e.player.journal.last(), kStop);
        QVERIFY(!e.player.playing);
        QTRY_VERIFY(e.s().isCloseCallView);
        QCOMPARE(closesWithCalls, 0);
    }

    // When the talking call ends, the call held for it is resumed and made
    // active.
    void heldCallResumedWhenActiveEnds() {
        EngineFixture e("101", settingsWith(false));
        FarEnd caller("102");
        FarEnd callee("103");
        QVERIFY(e.waitRegistered() && caller.waitRegistered() && callee.waitRegistered());
        caller.dial("101");
        QVERIFY(e.waitCalls(1));
        const CallPtr held = e.call(0);
        e.bloc->add(AcceptCallControlVoIPEvent{held->id, true});
        QTRY_COMPARE_WITH_TIMEOUT(held->extendedStatus, ExtendedCallStatuses::progress, 8000);

        e.bloc->add(CallTheNumberVoipEvent{"103", "", ExtendedCallTypes::outgoing});
        QVERIFY(e.waitCalls(2));
        const CallPtr active = e.call(1);
        QTRY_COMPARE_WITH_TIMEOUT(callee.count(CallStateKind::CallInitiation), 1, 8000);
        QVERIFY(callee.listener.lastCall()->answer(callee.ua.callOptions()));
        QTRY_COMPARE_WITH_TIMEOUT(active->extendedStatus, ExtendedCallStatuses::progress, 8000);
        QTRY_VERIFY_WITH_TIMEOUT(held->isHold(), 8000);
        QVERIFY(e.agentCall(held)->isOnLocalHold());
        QCOMPARE(e.s().activeCall, active);

        callee.listener.lastCall()->hangup();
        QVERIFY(e.waitCalls(1));
        QTRY_COMPARE(e.s().activeCall, held);
        QTRY_COMPARE_WITH_TIMEOUT(held->callState, CallSessionStates::unhold, 8000);
        QVERIFY(e.agentCall(held)->isEstablished() && !e.agentCall(held)->isOnLocalHold());
        QCOMPARE(held->extendedStatus, ExtendedCallStatuses::progress);
        e.bloc->add(EndCallControlVoIPEvent{held->id, false});
        QVERIFY(e.waitCalls(0));
    }

    // Keys pressed while the active call rings or is being dialled send
    // nothing, nor while it is held or when meant for another call; once it
    // talks they go through its media.
    void noDtmfWhileRinging_data() {
        QTest::addColumn<bool>("incoming");
        // clang-format off
        QTest::newRow("incoming call rings") << true;
        QTest::newRow("outgoing call is dialled") << false;
        // clang-format on
    }
    void noDtmfWhileRinging() {
        QFETCH(bool, incoming);
        test::LogCapture logs;
        EngineFixture e("101");
        FarEnd peer("102");
        QVERIFY(e.waitRegistered() && peer.waitRegistered());
        if (incoming) {
            peer.dial("101");
        } else {
            e.bloc->add(CallTheNumberVoipEvent{"102", "", ExtendedCallTypes::outgoing});
        }
        QVERIFY(e.waitCalls(1));
        const CallPtr call = e.call(0);
        QTRY_COMPARE_WITH_TIMEOUT(call->extendedStatus, ExtendedCallStatuses::connecting, 8000);
        QCOMPARE(e.s().activeCall, call);
        e.bloc->add(SendDTMFVoipEvent{"1"});

        if (incoming) {
            e.bloc->add(AcceptCallControlVoIPEvent{call->id, true});
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(peer.count(CallStateKind::CallInitiation), 1, 8000);
            QVERIFY(peer.listener.lastCall()->answer(peer.ua.callOptions()));
        }
        QTRY_COMPARE_WITH_TIMEOUT(call->extendedStatus, ExtendedCallStatuses::progress, 8000);
        e.bloc->add(HoldCallControlVoipEvent{call->id});
        QTRY_VERIFY_WITH_TIMEOUT(call->isHold(), 8000);
        e.bloc->add(SendDTMFVoipEvent{"9", call->id});  // held: its far end hears nothing
        e.bloc->add(UnholdCallControlVoipEvent{call->id});
        QTRY_VERIFY_WITH_TIMEOUT(!call->isHold() && !e.agentCall(call)->isOnLocalHold(), 8000);
        e.bloc->add(SendDTMFVoipEvent{"8", "another call"});
        e.bloc->add(SendDTMFVoipEvent{"2", call->id});
        auto* media = static_cast<sip::test::FakeMediaSession*>(e.agentCall(call)->mediaSession());
        QTRY_VERIFY(media && media->dtmf.contains("2"));
        QCOMPARE(media->dtmf, QStringList{"2"});
        QCOMPARE(logs.matching("SIPUARepository:sendDtmf").size(), 1);
        e.bloc->add(EndCallControlVoIPEvent{call->id, false});
        QVERIFY(e.waitCalls(0));
    }

    // A listen-in request while a listen-in call exists is refused with its
    // own error and dials nothing.
    void secondListenInRefused() {
        test::LogCapture logs;
        EngineFixture e("101");
        QVERIFY(e.waitRegistered());
        e.bloc->add(SpyCallTheNumberVoipEvent{"79001234567", "41", ExtendedCallTypes::deepLinkSpy, "v-1"});
        QVERIFY(test::settle(e.bloc.get()));
        QVERIFY(e.s().getSpyCall());
        e.bloc->add(SpyCallTheNumberVoipEvent{"79007654321", "42", ExtendedCallTypes::deepLinkSpy, "v-2"});
        // The refusal sets its error through an event of its own.
        QVERIFY(test::settle(e.bloc.get()) && test::settle(e.bloc.get()));
        QCOMPARE(e.s().voIPError, std::optional(VoIPError::spyCallExistError));
        QCOMPARE(e.s().calls->size(), 1);
        QCOMPARE(e.s().spyClientNumber, std::optional<QString>("79001234567"));
        QCOMPARE(logs.matching("SIPUARepository:callToSpy").size(), 1);
        // Nobody serves the listen-in channel here: the first one fails too.
        // The error is one-shot (the call screen's close, soon after, clears
        // it): it is seen as it is published, not polled for.
        bool told = false;
        QObject scope;
        QObject::connect(e.bloc.get(), &BlocBase::stateChanged, &scope,
                         [&] { told |= e.s().voIPError == VoIPError::connectToSpyError; });
        QVERIFY(e.waitCalls(0));
        QTRY_VERIFY(told);
    }

    // Caller data by number: each new call keeps a known name, the server's
    // call event gives the visitor id an answered call takes, and the name
    // and the number after a transfer change the call in place.
    void telephonyDataHandlers() {
        EngineFixture e("101", settingsWith(false));
        FarEnd caller("102");
        QVERIFY(e.waitRegistered() && caller.waitRegistered());
        e.telephony.setTelephonyData("102",
                                     TelephonyData{"old-visitor", "102", "101", "Alice Smith", "Acme", 7});
        caller.dial("101");
        QVERIFY(e.waitCalls(1));
        const CallPtr call = e.call(0);
        QTRY_COMPARE(call->extendedStatus, ExtendedCallStatuses::connecting);
        // The new call cleared the visitor id and numbers, not the name.
        QCOMPARE(e.telephony.getTelephonyData("102"), (TelephonyData{"", "", "", "Alice Smith", "Acme", 7}));
        QCOMPARE(call->clientId, std::optional<QString>(""));

        e.bloc->add(SetClientDataFromTelephonyEvent{"102", "visitor-7", "", "101"});
        QTRY_COMPARE(e.telephony.getTelephonyData("102"),
                     (TelephonyData{"visitor-7", "", "101", "Alice Smith", "Acme", 7}));
        e.bloc->add(AcceptCallControlVoIPEvent{call->id, true});
        QTRY_COMPARE_WITH_TIMEOUT(call->extendedStatus, ExtendedCallStatuses::progress, 8000);
        QCOMPARE(call->clientId, std::optional<QString>("visitor-7"));

        e.bloc->add(SetClientNameToCallVoIPEvent{"103", "Nobody"});
        QVERIFY(test::settle(e.bloc.get()));
        QCOMPARE(call->clientName, std::nullopt);
        e.bloc->add(SetClientNameToCallVoIPEvent{"102", "Bob Stone"});
        QTRY_COMPARE(call->clientName, std::optional<QString>("Bob Stone"));

        e.bloc->add(SetActiveCallNumberAfterTransferEvent{"+102", "79005550000"});
        QVERIFY(test::settle(e.bloc.get()));
        QCOMPARE(call->number, QString("102"));
        e.bloc->add(SetActiveCallNumberAfterTransferEvent{"102", "79005550000"});
        QTRY_COMPARE(call->number, QString("79005550000"));
        QCOMPARE(e.s().getCallByNumber("79005550000"), call);

        e.bloc->add(EndCallControlVoIPEvent{call->id, false});
        QVERIFY(e.waitCalls(0));
    }

    // A long call beside a busy desk: the store's bound drops the parties
    // written longest ago, but never the party of a call that is up; once
    // the call is gone its party ages out like any other.
    void liveCallerOutlivesStoreBound() {
        EngineFixture e("101", settingsWith(false));
        FarEnd caller("102");
        QVERIFY(e.waitRegistered() && caller.waitRegistered());
        e.telephony.setTelephonyData("102", TelephonyData{"", "", "", "Alice Smith", "Acme", 7});
        caller.dial("101");
        QVERIFY(e.waitCalls(1));
        const auto others = [&](int base) {
            for (int i = 0; i < 2 * TelephonyDataStoreRepository::kMaxParties; ++i) {
                const QString number = QString::number(380440000000LL + base + i);
                e.telephony.setTelephonyData(number, {"", "", "", number, {}, {}});
            }
        };
        others(0);
        QVERIFY(e.telephony.size() <= TelephonyDataStoreRepository::kMaxParties);
        QCOMPARE(e.telephony.getTelephonyData("102"), (TelephonyData{"", "", "", "Alice Smith", "Acme", 7}));

        e.bloc->add(EndCallControlVoIPEvent{e.call(0)->id, false});
        QVERIFY(e.waitCalls(0));
        others(10000);
        QCOMPARE(e.telephony.getTelephonyData("102"), TelephonyData::dummy("102"));
    }

private:
    sip::test::KamailioRig _kamailio;
};

}  // namespace softdesk

SOFTDESK_TEST_MAIN(softdesk::VoipEngineRulesTest)
#include "voip_engine_rules_test.moc"
