// Two call engines, each signed in with a demo account at the local service
// (its SIP account registered through Kamailio over wss), call each other
// with real WebRTC media: ring, answer, audio both ways, hold and resume,
// DTMF, a refused transfer, hang up. The engines' states are checked with the wire and the audio.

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
#include "root/core_scope.h"
#include "root/qvd_app.h"
#include "root/repository_providers.h"
#include "services/storage/preferences_local_storage.h"
#include "sip/sip_call.h"
#include "support/audio_probe.h"
#include "support/await.h"
#include "support/e2e_softphone.h"
#include "support/kamailio_rig.h"
#include "support/local_service_process.h"
#include "support/test_main.h"
#include "support/voip_engine_fixture.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace softdesk {

namespace {

constexpr int kToneA = 440;
constexpr int kToneB = 880;

// Keeps the sessions it makes, to listen to them.
class TrackingFactory : public media::WebRtcSessionFactory {
public:
    using WebRtcSessionFactory::WebRtcSessionFactory;
    std::unique_ptr<sip::MediaSession> createSession(const sip::MediaSessionConfig& config) override {
        auto session = WebRtcSessionFactory::createSession(config);
        sessions << QPointer<media::WebRtcSession>(static_cast<media::WebRtcSession*>(session.get()));
        return session;
    }
    QList<QPointer<media::WebRtcSession>> sessions;
};

media::WebRtcSessionOptions optionsFor(int tone, media::test::AudioProbe& heard) {
    media::WebRtcSessionOptions o;
    o.makeInput = [tone] { return media::test::makeTone(tone); };
    o.makeOutput = [&heard] { return heard.makeSink(); };
    o.localAddresses = {QStringLiteral("127.0.0.1")};
    return o;
}

// A softphone whose calls all play into one probe.
struct SignedInEngine : test::Softphone {
    explicit SignedInEngine(int tone)
        : Softphone(std::make_unique<TrackingFactory>(optionsFor(tone, heard))) {}

    bool hears(int frequency, int ms = 8000) {
        return QTest::qWaitFor([&] { return std::abs(heard.dominant().first - frequency) <= 20; }, ms);
    }
    bool silent(int ms = 5000) {
        return QTest::qWaitFor([&] { return heard.dominant().first == 0; }, ms);
    }

    TrackingFactory& tracking() const { return *static_cast<TrackingFactory*>(made); }

    // Sessions build their speakers when they start, after construction.
    media::test::AudioProbe heard;
};

}  // namespace

class E2eTwoEnginesTest : public QObject {
    Q_OBJECT
    LocalServiceProcess _service;
    sip::test::KamailioRig _kamailio;

private slots:
    void initTestCase() {
        test::await(appVersion().ensureInitialized());
        QVERIFY2(QFile::exists(sip::test::certDir() + "/ca.crt"), "test certificates missing");
        // The demo ports of the env file; this test has its own network namespace.
        QVERIFY2(_service.start({18080, 18081, 18053}), qPrintable(_service.errorString()));
        QVERIFY2(_kamailio.start(), "Kamailio did not start");
        media::ensureGstInitialized();
        media::WebRtcSessionFactory::warmUp();
    }

    void callEachOther() {
        SignedInEngine a(kToneA);
        SignedInEngine b(kToneB);
        a.signIn("demouser", "Softdesk-demo-1", 1001, "101");
        b.signIn("testuser", "Softdesk-test-1", 1003, "104");
        QCOMPARE(a.users.getUser()->qvdSip, QString("101"));
        QCOMPARE(b.users.getUser()->qvdSip, QString("104"));
        a.start();
        b.start();
        QVERIFY(a.waitRegistered());
        QVERIFY(b.waitRegistered());
        QCOMPARE(a.s().kamailioTransportStatus, KamailioTransportStatus::connected);

        // Ring.
        a.bloc->add(CallTheNumberVoipEvent{"104", "", ExtendedCallTypes::outgoing});
        QVERIFY(a.waitCalls(1));
        QVERIFY(b.waitCalls(1));
        const CallPtr out = a.call(0);
        const CallPtr in = b.call(0);
        QCOMPARE(out->extendedType, ExtendedCallTypes::outgoing);
        QCOMPARE(in->extendedType, ExtendedCallTypes::incoming);
        QCOMPARE(in->number, QString("101"));
        QTRY_COMPARE_WITH_TIMEOUT(in->extendedStatus, ExtendedCallStatuses::connecting, 8000);
        QVERIFY(b.player.playing);
        QTRY_COMPARE(b.desktop.notifications.value(0),
                     QString("Dear Manager: You have an incoming call from 101"));
        QTRY_VERIFY_WITH_TIMEOUT(a.player.played.contains("ringing.mp3 loop"), 8000);  // ring-back on 180

        // Answer: audio both ways.
        b.bloc->add(AcceptCallControlVoIPEvent{in->id, true});
        QTRY_COMPARE_WITH_TIMEOUT(out->extendedStatus, ExtendedCallStatuses::progress, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(in->extendedStatus, ExtendedCallStatuses::progress, 10000);
        QVERIFY(!a.player.playing && !b.player.playing);
        QVERIFY(b.hears(kToneA));
        QVERIFY(a.hears(kToneB));

        // Hold and resume from the caller's side.
        a.bloc->add(HoldCallControlVoipEvent{out->id});
        QTRY_VERIFY_WITH_TIMEOUT(out->isHold(), 8000);
        QVERIFY(a.silent());
        a.bloc->add(UnholdCallControlVoipEvent{out->id});
        QTRY_COMPARE_WITH_TIMEOUT(out->callState, CallSessionStates::unhold, 8000);
        QVERIFY(a.hears(kToneB));
        QVERIFY(b.hears(kToneA));

        // DTMF from the caller reaches the callee's media.
        QCOMPARE(b.tracking().sessions.size(), 1);
        QPointer<media::WebRtcSession> bSession = b.tracking().sessions.first();
        QVERIFY(bSession);
        QSignalSpy digits(bSession.data(), &media::WebRtcSession::dtmfReceived);
        a.bloc->add(SendDTMFVoipEvent{"12#"});
        QTRY_COMPARE_WITH_TIMEOUT(digits.count(), 3, 5000);

        // A blind transfer the far agent refuses (our agent takes no transfers
        // from peers): the call goes on, with audio both ways.
        b.bloc->add(BlindTransferVoipEvent{"103"});
        QTest::qWait(1000);
        QCOMPARE(a.s().calls->size(), 1);
        QCOMPARE(b.s().calls->size(), 1);
        QCOMPARE(in->extendedStatus, ExtendedCallStatuses::progress);
        QVERIFY(a.hears(kToneB));
        QVERIFY(b.hears(kToneA));

        // The callee hangs up: both engines end the call and close the call view.
        b.bloc->add(EndCallControlVoIPEvent{in->id, false});
        QVERIFY(a.waitCalls(0));
        QVERIFY(b.waitCalls(0));
        QCOMPARE(out->extendedStatus, ExtendedCallStatuses::ended);
        QCOMPARE(in->extendedStatus, ExtendedCallStatuses::ended);
        QTRY_VERIFY(a.s().isCloseCallView && b.s().isCloseCallView);
        QTRY_VERIFY(!bSession || bSession->isClosed());
    }

    // The application's own road: signing in at the root view makes the
    // call engine, whose agent registers the chosen SIP account; signing out
    // closes it and the account is gone from Kamailio at once.
    void signInAtTheRootRegisters() {
        QTemporaryDir dir;
        PreferencesLocalStorage storage(dir.filePath("preferences.json"));
        test::await(storage.init());
        auto registry = getRepositoryProviders(&storage);
        QvdApp app(registry.get());
        QVERIFY(!app.coreScope());
        auto& auth = registry->get<AuthenticationRepository>();
        const QList<Account> accounts =
            test::await(auth.login("demouser", "Softdesk-demo-1", LoginType::credentials));
        const Account* chosen = nullptr;
        for (const Account& a : accounts) {
            if (a.id == 1001) chosen = &a;
        }
        QVERIFY(chosen);
        const QString sipPassword =
            test::await(auth.authSips("demouser", "Softdesk-demo-1", {"102"}, LoginType::credentials));
        auth.authorization(
            User::fromAccount(*chosen, AppStatus::online, "demouser", "Softdesk-demo-1", sipPassword, "102",
                              std::nullopt, std::nullopt, chosen->apiToken, chosen->crmIntegrationExists,
                              chosen->crmIntegrationEnabled, std::nullopt, LoginType::credentials),
            accounts);
        QTRY_VERIFY_WITH_TIMEOUT(app.coreScope() && app.coreScope()->voipBloc(), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(app.coreScope()->voipBloc()->state().kamailioRegistrationStatus,
                                  KamailioRegistrationStatus::registered, 10000);
        test::FarEnd far("103");
        QVERIFY(far.waitRegistered());
        // The far end calls again the moment its call ends: the server must
        // have dropped the binding by then, whatever the machine's timing.
        far.listener.onCall = [&far](sip::Call*, const sip::CallState& st) {
            if (st.state == sip::CallStateKind::Failed && far.count(sip::CallStateKind::Failed) == 1)
                QTimer::singleShot(0, &far.ua, [&far] { far.dial("102"); });
        };
        far.dial("102");
        QTRY_COMPARE_WITH_TIMEOUT(app.coreScope()->voipBloc()->state().calls->size(), 1, 8000);
        try {
            test::await(auth.logout());
        } catch (...) {
        }
        QTRY_VERIFY_WITH_TIMEOUT(!app.coreScope(), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(far.count(sip::CallStateKind::Failed), 2, 8000);
        QCOMPARE(far.listener.last(sip::CallStateKind::Failed)->causeCode, 404);
    }
};

}  // namespace softdesk

SOFTDESK_TEST_MAIN(softdesk::E2eTwoEnginesTest)
#include "e2e_two_engines_test.moc"
