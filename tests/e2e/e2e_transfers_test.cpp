// Transfers end to end: three call engines, each signed in with a demo
// account at the local service, talk through the project's Kamailio with
// real WebRTC media. A blind transfer that the far agent refuses (our agent
// takes no transfers from peers: 603) leaves the call talking; so does an
// attended transfer (REFER with Replaces on the held call) that it refuses:
// both calls stay. The engines' states, the messages on the wire and the
// audio are checked after each step.

#include "base/app_debug.h"
#include "base/app_logs.h"
#include "base/app_version.h"
#include "bloc/voip/voip_bloc.h"
#include "data_providers/store_data_providers/settings_data_provider.h"
#include "data_providers/store_data_providers/user_data_provider.h"
#include "media/gst_support.h"
#include "media/webrtc_session.h"
#include "media/webrtc_session_factory.h"
#include "repositories/authentication_repository.h"
#include "repositories/settings_repository.h"
#include "repositories/sipua_repository.h"
#include "repositories/telephony_data_store_repository.h"
#include "repositories/user_repository.h"
#include "services/storage/preferences_local_storage.h"
#include "sip/sip_call.h"
#include "sip/sip_uri.h"
#include "support/audio_probe.h"
#include "support/await.h"
#include "support/e2e_softphone.h"
#include "support/kamailio_rig.h"
#include "support/local_service_process.h"
#include "support/log_capture.h"
#include "support/test_main.h"
#include "support/voip_engine_fixture.h"

#include "answering_peer.h"

#include <QTemporaryDir>
#include <QTest>

#include <deque>

namespace softdesk {

namespace {

constexpr int kToneA = 440;
constexpr int kToneB = 880;
constexpr int kToneC = 660;

// The real media engine with a tone as the microphone and one probe as the
// speaker of each session, in the order the sessions are made.
class ProbingFactory : public media::WebRtcSessionFactory {
    using Probes = std::deque<std::unique_ptr<media::test::AudioProbe>>;

public:
    explicit ProbingFactory(int tone, std::shared_ptr<Probes> probes = std::make_shared<Probes>())
        : WebRtcSessionFactory(options(tone, probes)), _probes(std::move(probes)) {}
    std::unique_ptr<sip::MediaSession> createSession(const sip::MediaSessionConfig& config) override {
        _probes->push_back(std::make_unique<media::test::AudioProbe>());
        return WebRtcSessionFactory::createSession(config);
    }
    // The probe of the n-th session.
    media::test::AudioProbe& probe(int n) const { return *_probes->at(size_t(n)); }
    int sessions() const { return int(_probes->size()); }

private:
    static media::WebRtcSessionOptions options(int tone, const std::shared_ptr<Probes>& probes) {
        media::WebRtcSessionOptions o;
        o.makeInput = [tone] { return media::test::makeTone(tone); };
        // Sessions build their speakers when they start, in the order they
        // were made here.
        o.makeOutput = [probes, built = std::make_shared<size_t>(0)] {
            return probes->at((*built)++)->makeSink();
        };
        o.localAddresses = {QStringLiteral("127.0.0.1")};
        return o;
    }
    std::shared_ptr<Probes> _probes;
};

// A softphone with one probe as the speaker of each of its calls.
struct Softphone : test::Softphone {
    explicit Softphone(int tone) : test::Softphone(std::make_unique<ProbingFactory>(tone)) {}

    // The speaker of the n-th session plays `frequency` (0: silence).
    bool hears(int session, int frequency, int ms = 8000) {
        return QTest::qWaitFor(
            [&] {
                const auto& media = *static_cast<ProbingFactory*>(made);
                if (media.sessions() <= session) return false;
                const int heard = media.probe(session).dominant().first;
                return frequency == 0 ? heard == 0 : std::abs(heard - frequency) <= 20;
            },
            ms);
    }
};

// The SIP messages the agents logged as received whose first line starts
// with `start`.
QStringList received(const test::LogCapture& logs, const QString& start) {
    QStringList out;
    const QString head = QStringLiteral("SIPUA: UserAgent: received\n") + start;
    for (const QString& m : logs.messages()) {
        if (m.startsWith(head)) out << m;
    }
    return out;
}

}  // namespace

class E2eTransfersTest : public QObject {
    Q_OBJECT
    LocalServiceProcess _service;
    sip::test::KamailioRig _kamailio;
    std::unique_ptr<test::LogCapture> _logs;

private slots:
    void initTestCase() {
        test::await(appVersion().ensureInitialized());
        QVERIFY2(QFile::exists(sip::test::certDir() + "/ca.crt"), "test certificates missing");
        // The demo ports of the env file; this test has its own network namespace.
        QVERIFY2(_service.start({18080, 18081, 18053}), qPrintable(_service.errorString()));
        QVERIFY2(_kamailio.start(), "Kamailio did not start");
        media::ensureGstInitialized();
        media::WebRtcSessionFactory::warmUp();
        // The agents log every message they send and receive: the wire
        // checks read them. Kept out of the output unless a step fails.
        appDebug().apply({{"SIP_LOGS", "true"}});
        AppLogs::instance().initializeWriter(false, {});
    }
    void init() { _logs = std::make_unique<test::LogCapture>(); }
    void cleanup() {
        if (QTest::currentTestFailed()) {
            for (const QString& line :
                 _logs->messages().mid(std::max<qsizetype>(0, _logs->messages().size() - 80)))
                qInfo("%s", qPrintable(line.left(600)));
        }
        _logs.reset();
    }

    void transfers() {
        Softphone a(kToneA);
        Softphone b(kToneB);
        Softphone c(kToneC);
        a.signIn("demouser", "Softdesk-demo-1", 1001, "101");
        b.signIn("testuser", "Softdesk-test-1", 1003, "104");
        c.signIn("demouser", "Softdesk-demo-1", 1002, "103");
        a.start();
        b.start();
        c.start();
        QVERIFY(a.waitRegistered() && b.waitRegistered() && c.waitRegistered());

        // A calls B; B answers.
        a.bloc->add(CallTheNumberVoipEvent{"104", "", ExtendedCallTypes::outgoing});
        QVERIFY(a.waitCalls(1) && b.waitCalls(1));
        const CallPtr ab = a.call(0);
        const CallPtr ba = b.call(0);
        QTRY_COMPARE_WITH_TIMEOUT(ba->extendedStatus, ExtendedCallStatuses::connecting, 8000);
        b.bloc->add(AcceptCallControlVoIPEvent{ba->id, true});
        QTRY_COMPARE_WITH_TIMEOUT(ab->extendedStatus, ExtendedCallStatuses::progress, 10000);
        QVERIFY(a.hears(0, kToneB) && b.hears(0, kToneA));

        // Blind transfer to C: B's agent takes no transfers (603), so the
        // call stays up and talking, and C never rings.
        a.bloc->add(BlindTransferVoipEvent{"103"});
        QTRY_COMPARE_WITH_TIMEOUT(received(*_logs, "SIP/2.0 603").size(), 1, 8000);
        const QStringList blindRefer = received(*_logs, "REFER ");
        QCOMPARE(blindRefer.size(), 1);
        QVERIFY2(blindRefer[0].contains("REFER sip:104@"), qPrintable(blindRefer[0]));  // on B's leg
        QVERIFY2(blindRefer[0].contains("Refer-To: <sip:103@127.0.0.1:5071>"), qPrintable(blindRefer[0]));
        QTest::qWait(300);
        QCOMPARE(a.s().calls->size(), 1);
        QCOMPARE(a.s().activeCall, ab);
        QCOMPARE(ab->extendedStatus, ExtendedCallStatuses::progress);
        QCOMPARE(b.s().calls->size(), 1);
        QVERIFY(c.s().calls->isEmpty());
        QVERIFY(a.hears(0, kToneB) && b.hears(0, kToneA));

        // A consults C: the call with B goes on hold on both engines.
        a.bloc->add(CallTheNumberVoipEvent{"103", "", ExtendedCallTypes::outgoing});
        QVERIFY(a.waitCalls(2) && c.waitCalls(1));
        const CallPtr ac = a.call(1);
        const CallPtr ca = c.call(0);
        QTRY_COMPARE(a.s().activeCall, ac);
        QTRY_VERIFY_WITH_TIMEOUT(ab->isHold(), 8000);
        QTRY_VERIFY_WITH_TIMEOUT(ba->isHold(), 8000);
        QTRY_COMPARE_WITH_TIMEOUT(ca->extendedStatus, ExtendedCallStatuses::connecting, 8000);
        QCOMPARE(ca->number, QString("101"));
        c.bloc->add(AcceptCallControlVoIPEvent{ca->id, true});
        QTRY_COMPARE_WITH_TIMEOUT(ac->extendedStatus, ExtendedCallStatuses::progress, 10000);
        QVERIFY(a.hears(1, kToneC) && c.hears(0, kToneA));
        QVERIFY(a.hears(0, 0));  // B is held: nothing comes from it
        QCOMPARE(a.s().getWaitingCallsWithoutActive().keys(), QStringList{ab->id});

        // Attended transfer: both of A's calls are outgoing, so REFER goes
        // on the held call (to B) and replaces A's dialog with C. B's agent
        // takes no transfers (603): both calls go on as they were, A still
        // talking to C with B held, and A says so.
        const QString callId = a.agentCall(ac)->sipCallId();
        const QString localTag = a.agentCall(ac)->localTag();
        const QString remoteTag = a.agentCall(ac)->remoteTag();
        // The error lives for one state: the screens show it as it comes.
        bool told = false;
        QObject scope;
        QObject::connect(a.bloc.get(), &BlocBase::stateChanged, &scope,
                         [&] { told |= a.s().voIPError == VoIPError::transferFailed; });
        a.bloc->add(AttendedTransferTheNumberVoipEvent{ab->id});
        QTRY_COMPARE_WITH_TIMEOUT(received(*_logs, "SIP/2.0 603").size(), 2, 8000);
        QTRY_VERIFY_WITH_TIMEOUT(told, 8000);
        const QStringList refers = received(*_logs, "REFER ");
        QCOMPARE(refers.size(), 2);
        const QString replaces = "Refer-To: <sip:103@127.0.0.1:5071?Replaces=" +
                                 QString::fromLatin1(sip::escapeUriHeaderValue(callId.toUtf8())) +
                                 "%3Bto-tag%3D" + remoteTag + "%3Bfrom-tag%3D" + localTag + ">";
        QVERIFY2(refers[1].contains("REFER sip:104@"), qPrintable(refers[1]));  // on the held leg, to B
        QVERIFY2(refers[1].contains(replaces), qPrintable(replaces + "\n" + refers[1]));
        QVERIFY2(refers[1].contains("Referred-By: <sip:104@127.0.0.1>"), qPrintable(refers[1]));
        QCOMPARE(a.s().calls->size(), 2);
        QCOMPARE(a.s().activeCall, ac);
        QVERIFY(ab->isHold() && !ac->isHold());
        QCOMPARE(b.s().calls->size(), 1);
        QCOMPARE(c.s().calls->size(), 1);
        QVERIFY(a.hears(1, kToneC) && c.hears(0, kToneA));

        a.bloc->add(EndAllCallsVoIPEvent{});
        QVERIFY(a.waitCalls(0));
        QVERIFY(b.waitCalls(0));
        QVERIFY(c.waitCalls(0));
        QVERIFY(a.s().callingCalls->isEmpty() && b.s().callingCalls->isEmpty() &&
                c.s().callingCalls->isEmpty());
        QTRY_VERIFY(a.s().isCloseCallView && b.s().isCloseCallView && c.s().isCloseCallView);
    }

    // An attended transfer that the far ends really complete: B (a peer that
    // takes transfers) calls C with the Replaces of A's dialog with C, C
    // (a peer that takes Replaces) answers it and drops A. A keeps both
    // calls until then and ends both after; B and C talk to each other.
    void attendedTransferCompletes() {
        Softphone a(kToneA);
        a.signIn("demouser", "Softdesk-demo-1", 1001, "101");
        a.start();
        QStringList bSays;
        QStringList cSays;
        const auto peer = [](const QString& login, int tone, bool transfers, QStringList& says) {
            tools::AnsweringPeerOptions o;
            o.account = test::demoAccount(login, "transfer peer " + login);
            o.account.registerContactParams = {};
            o.ringMs = 100;
            o.toneHz = tone;
            o.takeTransfers = transfers;
            o.takeReplaces = !transfers;
            return std::make_unique<tools::AnsweringPeer>(o, [&says](const QString& line) { says << line; });
        };
        auto b = peer("104", kToneB, true, bSays);
        auto c = peer("103", kToneC, false, cSays);
        QString error;
        QVERIFY2(b->start(&error) && c->start(&error), qPrintable(error));
        QVERIFY(a.waitRegistered());
        QTRY_VERIFY_WITH_TIMEOUT(
            bSays.contains("registered login=104") && cSays.contains("registered login=103"), 10000);

        a.bloc->add(CallTheNumberVoipEvent{"104", "", ExtendedCallTypes::outgoing});
        QVERIFY(a.waitCalls(1));
        const CallPtr ab = a.call(0);
        QTRY_COMPARE_WITH_TIMEOUT(ab->extendedStatus, ExtendedCallStatuses::progress, 10000);
        a.bloc->add(CallTheNumberVoipEvent{"103", "", ExtendedCallTypes::outgoing});
        QVERIFY(a.waitCalls(2));
        const CallPtr ac = a.call(1);
        QTRY_COMPARE_WITH_TIMEOUT(ac->extendedStatus, ExtendedCallStatuses::progress, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(ab->isHold(), 8000);
        QVERIFY(a.hears(1, kToneC, 15000));

        a.bloc->add(AttendedTransferTheNumberVoipEvent{ab->id});
        QTRY_VERIFY_WITH_TIMEOUT(bSays.contains("transferred to=103"), 10000);
        QVERIFY(a.waitCalls(0));
        QVERIFY2(cSays.contains("replacing from=104 replaced=101"), qPrintable(cSays.join('\n')));
        // C's answer is confirmed by B's ACK, which may come after A's end.
        QTRY_VERIFY_WITH_TIMEOUT(bSays.contains("answered from=103") && cSays.contains("answered from=104"),
                                 8000);
        // A dropped out (each peer ended its call with A); B and C still talk.
        QTRY_COMPARE_WITH_TIMEOUT(bSays.filter("ended").size(), 1, 8000);
        QCOMPARE(cSays.filter("ended").size(), 1);
        QVERIFY(!received(*_logs, "NOTIFY ").isEmpty());
        b->stop();
        c->stop();
    }
};

}  // namespace softdesk

SOFTDESK_TEST_MAIN(softdesk::E2eTransfersTest)
#include "e2e_transfers_test.moc"
