// The call engine's rules for sounds, driven by the real SIP agent through
// Kamailio on loopback with a second agent or sipp as the far end.

#include "support/log_capture.h"
#include "support/test_main.h"
#include "support/voip_engine_fixture.h"

#include "sip/sip_call.h"

#include <QElapsedTimer>
#include <QTest>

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

// Whether a UDP socket of this network namespace is bound to `port`: sipp
// answers INVITEs only once its socket is there.
bool udpPortBound(quint16 port) {
    QFile table(QStringLiteral("/proc/net/udp"));
    if (!table.open(QIODevice::ReadOnly)) return false;
    const QByteArray local = ':' + QByteArray::number(port, 16).toUpper().rightJustified(4, '0') + ' ';
    const QList<QByteArray> rows = table.readAll().split('\n');
    for (const QByteArray& row : rows) {
        const QList<QByteArray> cells = row.simplified().split(' ');
        if (cells.size() > 1 && (cells[1] + ' ').endsWith(local)) return true;
    }
    return false;
}

// A sipp answerer on `port`, ready for calls.
bool startAnswerer(sip::test::Sipp& sipp, const QString& scenario, quint16 port) {
    sipp.startAnswerer(scenario, port);
    return sipp.waitForStarted() && QTest::qWaitFor([port] { return udpPortBound(port); }, 5000);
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

private:
    sip::test::KamailioRig _kamailio;
};

}  // namespace softdesk

SOFTDESK_TEST_MAIN(softdesk::VoipEngineRulesTest)
#include "voip_engine_rules_test.moc"
