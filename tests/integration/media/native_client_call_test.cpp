// Calls between our agent and Debian's native SIP clients, baresip and
// linphonec, through the project's Kamailio (WebSocket on our side, UDP on
// theirs; DTLS-SRTP and ICE end to end): calls both ways, audio both ways
// by tone detection (and in 40 ms windows, with our jitter buffer's skew
// resets, for the record), hold from either side with the audio back
// after, and DTMF both ways. Each client is an independent far end, run as
// Debian ships it, in a network of its own behind our second interface (a
// veth pair, as a peer elsewhere on the LAN); our capture is the
// application's own, the PulseAudio source. Runs in a private network
// namespace (Kamailio's ports are fixed).

#include "media/gst_support.h"
#include "media/webrtc_session.h"
#include "media/webrtc_session_factory.h"
#include "sip/user_agent.h"
#include "support/audio_probe.h"
#include "support/demo_accounts.h"
#include "support/kamailio_rig.h"
#include "support/native_sip_client.h"
#include "support/pulse_fixture.h"
#include "support/recording_listener.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryFile>
#include <QTest>

#include <atomic>

using namespace softdesk;
using namespace softdesk::media;
using namespace softdesk::sip;
using media::test::NativeSipClient;

Q_DECLARE_METATYPE(NativeSipClient::Kind)

namespace {

constexpr int kOurTone = 440;
constexpr int kTheirTone = 880;
constexpr int kClientPort = 7300;

// Jitter-buffer skew resets of this process (GStreamer's warning), counted.
std::atomic<int> skewResets{0};

void countSkewResets(GstDebugCategory*, GstDebugLevel, const gchar*, const gchar* function, gint, GObject*,
                     GstDebugMessage* message, gpointer) {
    if (g_strcmp0(function, "calculate_skew") != 0) return;
    const gchar* text = gst_debug_message_get(message);
    if (text && strstr(text, "reset skew")) ++skewResets;
}

// Keeps the sessions it makes, to look at them.
class KeepingFactory : public WebRtcSessionFactory {
public:
    using WebRtcSessionFactory::WebRtcSessionFactory;
    std::unique_ptr<MediaSession> createSession(const MediaSessionConfig& config) override {
        auto session = WebRtcSessionFactory::createSession(config);
        sessions << QPointer<WebRtcSession>(static_cast<WebRtcSession*>(session.get()));
        return session;
    }
    QList<QPointer<WebRtcSession>> sessions;
};

// The application's own capture path (the PulseAudio source: the test
// daemon's, fed with our tone), a probe for playback, every interface.
WebRtcSessionOptions ourOptions(media::test::AudioProbe& heard) {
    WebRtcSessionOptions o;
    o.makeOutput = [&heard] { return heard.makeSink(); };
    return o;
}

// 40 ms windows of a recording whose strongest frequency is the tone.
int windowsWithTone(const std::vector<double>& samples, int rate, int frequency) {
    const size_t n = size_t(rate / 25);
    int heard = 0;
    for (size_t at = 0; n > 0 && at + n <= samples.size(); at += n)
        heard += std::abs(media::test::dominantFrequency(samples.data() + at, n, rate) - frequency) <= 20;
    return heard;
}

}  // namespace

class NativeClientCallTest : public QObject {
    Q_OBJECT
    media::test::FarNetwork _network;
    media::test::PulseFixture _pulse;
    QTemporaryFile _toneFile;
    QProcess _player;
    sip::test::KamailioRig _kamailio;

    struct Us {
        media::test::AudioProbe heard;
        KeepingFactory media{ourOptions(heard)};
        sip::test::RecordingListener listener;
        QStringList logLines;
        UserAgent ua{media, [this](LogLevel, const QString& line) { logLines.append(line); }};
        Us() { ua.setListener(&listener); }

        bool hears(int frequency, int timeoutMs = 8000) {
            return QTest::qWaitFor([&] { return std::abs(heard.dominant().first - frequency) <= 20; },
                                   timeoutMs);
        }
        bool silent(int timeoutMs = 5000) {
            return QTest::qWaitFor([&] { return heard.dominant().first == 0; }, timeoutMs);
        }
        QString log() const { return logLines.join(QLatin1Char('\n')); }
    };

    static bool farHears(NativeSipClient& far, int frequency, int timeoutMs = 10000) {
        size_t since = 0;
        return QTest::qWaitFor(
            [&] {
                const int f = far.hearsNow(&since);
                return std::abs(f - frequency) <= 20;
            },
            timeoutMs);
    }
    // Its recording stays free of our tone for a whole second (what was on
    // the way drains first).
    static bool farSilent(NativeSipClient& far, int timeoutMs = 6000) {
        size_t since = 0;
        QElapsedTimer all, quiet;
        all.start();
        quiet.start();
        while (all.elapsed() < timeoutMs) {
            if (far.hearsNow(&since) != 0)
                quiet.restart();
            else if (quiet.elapsed() >= 1000)
                return true;
            QTest::qWait(20);
        }
        return false;
    }

    // Starts our agent, registered; on a failure both sides' logs go whole
    // to a file beside the test's (a message is cut short).
    static bool startUs(Us& us) {
        return us.ua.start(
                   softdesk::test::demoAccount(QStringLiteral("101"), QStringLiteral("Softdesk native"))) &&
               QTest::qWaitFor([&] { return us.listener.count(RegistrationStateKind::Registered) >= 1; },
                               8000);
    }
    static auto dumpOnFailure(Us& us, NativeSipClient& far) {
        return qScopeGuard([&] {
            if (!QTest::currentTestFailed()) return;
            const QString path = QStringLiteral("%1/Testing/Temporary/native-%2-%3.log")
                                     .arg(qEnvironmentVariable("SOFTDESK_BINARY_DIR"),
                                          QLatin1String(QTest::currentTestFunction()), far.name());
            QFile file(path);
            if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
                file.write((us.log() + QStringLiteral("\n----- ") + far.name() + QStringLiteral(" -----\n") +
                            far.log())
                               .toUtf8());
            qInfo("both sides' logs: %s", qPrintable(path));
        });
    }

    // Starts both ends, calls the far end and waits until it answers and
    // each end hears the other's tone; the call is left set on a failure too.
    static void callUntilBothHear(Us& us, NativeSipClient& far, QPointer<Call>& call) {
        QVERIFY(far.start());
        QVERIFY(startUs(us));
        call = us.ua.call(far.user(), us.ua.callOptions());
        QVERIFY(call);
        QVERIFY(QTest::qWaitFor([&] { return far.ringing(); }, 10000));
        far.answer();
        QTRY_VERIFY_WITH_TIMEOUT(us.listener.count(CallStateKind::Confirmed) == 1, 10000);
        QVERIFY(us.hears(kTheirTone));
        QVERIFY(farHears(far, kOurTone));
    }

    // Audio both ways over a few seconds, counted in 40 ms windows: the far
    // end's recording of ours, and ours of theirs (sampled as it plays).
    void measureAudio(Us& us, NativeSipClient& far, int seconds) {
        const size_t farBefore = far.heard().samples.size();
        skewResets = 0;
        int ourWindows = 0, ourHeard = 0;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < seconds * 1000) {
            QTest::qWait(40);
            ++ourWindows;
            ourHeard += std::abs(us.heard.dominant(std::chrono::milliseconds(60)).first - kTheirTone) <= 20;
        }
        const auto tail = far.heard();
        const std::vector<double> span(tail.samples.begin() + long(std::min(farBefore, tail.samples.size())),
                                       tail.samples.end());
        const int farWindows = int(span.size() / size_t(std::max(1, tail.rate / 25)));
        const int farHeard = windowsWithTone(span, tail.rate, kOurTone);
        qInfo("%s heard our tone in %d of %d windows, we heard its tone in %d of %d; skew resets %d",
              qPrintable(far.name()), farHeard, farWindows, ourHeard, ourWindows, int(skewResets));
        // Partial audio was heard in a tenth to a third of the windows;
        // what a loaded machine (or the far end's own pacing under load)
        // loses is a few.
        QVERIFY2(farHeard >= farWindows * 2 / 3 && farWindows >= seconds * 20,
                 qPrintable(QStringLiteral("%1 of %2").arg(farHeard).arg(farWindows)));
        QVERIFY2(ourHeard >= ourWindows * 2 / 3,
                 qPrintable(QStringLiteral("%1 of %2").arg(ourHeard).arg(ourWindows)));
    }

    // Hold from our side, then from theirs: silence both ways, and the audio
    // back both ways after each.
    void holdBothWays(Us& us, NativeSipClient& far, Call* call) {
        QVERIFY(call->hold());
        QTRY_VERIFY_WITH_TIMEOUT(us.listener.count(CallStateKind::Hold) == 1, 8000);
        QVERIFY(farSilent(far));
        QVERIFY(us.silent());
        QVERIFY(call->unhold());
        QTRY_VERIFY_WITH_TIMEOUT(us.listener.count(CallStateKind::Unhold) == 1, 8000);
        QVERIFY(farHears(far, kOurTone));
        QVERIFY(us.hears(kTheirTone));

        // Their hold: we stop sending at once (what they send on hold is
        // theirs: linphonec plays music).
        auto* session = us.media.sessions.value(0).data();
        QVERIFY(session);
        const int settled = far.settledHolds();
        far.hold();
        QTRY_VERIFY_WITH_TIMEOUT(!session->isSending(), 8000);
        QTRY_VERIFY_WITH_TIMEOUT(far.settledHolds() > settled, 8000);
        QVERIFY(farSilent(far));
        far.resume();
        QTRY_VERIFY_WITH_TIMEOUT(session->isSending(), 8000);
        QVERIFY(farHears(far, kOurTone));
        QVERIFY(us.hears(kTheirTone));
        QCOMPARE(us.listener.count(CallStateKind::Ended), 0);
    }

    // RFC 4733 events both ways, at the clock rate the call settled: the
    // only one baresip knows, Opus' with linphonec.
    void dtmfBothWays(NativeSipClient& far, Call* call, WebRtcSession* session) {
        QVERIFY(session);
        QCOMPARE(session->dtmfEvents().clockRate, far.name() == QLatin1String("baresip") ? 8000 : 48000);
        QVERIFY(call->sendDtmf(QStringLiteral("12#")));
        QTRY_COMPARE_WITH_TIMEOUT(far.receivedDtmf(), QStringLiteral("12#"), 8000);
        QSignalSpy digits(session, &WebRtcSession::dtmfReceived);
        for (QChar digit : QStringLiteral("4*"))
            far.sendDtmf(digit);
        QTRY_COMPARE_WITH_TIMEOUT(digits.count(), 2, 8000);
        QCOMPARE(digits.at(0).at(0).value<QChar>(), QLatin1Char('4'));
        QCOMPARE(digits.at(1).at(0).value<QChar>(), QLatin1Char('*'));
    }

private slots:
    void initTestCase() {
        if (qEnvironmentVariable("SOFTDESK_IN_NETNS") != QLatin1String("1"))
            QSKIP("needs the private network namespace (root)");
        QVERIFY2(QFile::exists(sip::test::certDir() + QStringLiteral("/ca.crt")),
                 "test certificates missing");
        // The far network, and Kamailio on it besides loopback.
        QVERIFY2(_network.start(), "no far network");
        qputenv("SOFTDESK_KAMAILIO_LAN", media::test::FarNetwork::ourAddress);
        qputenv("SOFTDESK_KAMAILIO_FAR_HOST", media::test::FarNetwork::farAddress);
        QVERIFY2(_kamailio.start(), "Kamailio did not start");
        // Our tone through the sound server as a microphone's would come: a
        // player into the null sink, captured from its monitor.
        QVERIFY(_pulse.start());
        _pulse.pactl({QStringLiteral("set-default-source"), QStringLiteral("softdesk_speaker.monitor")});
        QVERIFY(_toneFile.open());
        _toneFile.write(media::test::toneWav(kOurTone, 300, 48000));
        _toneFile.flush();
        _player.start(QStringLiteral("pacat"),
                      {QStringLiteral("--playback"), QStringLiteral("--file-format=wav"),
                       QStringLiteral("-d"), QStringLiteral("softdesk_speaker"), _toneFile.fileName()});
        QVERIFY(_player.waitForStarted(5000));
        ensureGstInitialized();
        gst_debug_set_threshold_for_name("rtpjitterbuffer", GST_LEVEL_WARNING);
        gst_debug_add_log_function(&countSkewResets, nullptr, nullptr);
        WebRtcSessionFactory::warmUp();
    }

    void cleanupTestCase() {
        _player.kill();
        _player.waitForFinished(2000);
        _pulse.stop();
        _kamailio.stop();
        _network.stop();
    }

    // We call each client: audio both ways, DTMF both ways (baresip 1.0
    // answers telephone-event at 8000 Hz only, linphonec at 48 kHz), hold
    // both ways.
    void weCall_data() {
        QTest::addColumn<NativeSipClient::Kind>("kind");
        QTest::newRow("baresip") << NativeSipClient::Kind::Baresip;
        QTest::newRow("linphonec") << NativeSipClient::Kind::Linphonec;
    }

    void weCall() {
        QFETCH(NativeSipClient::Kind, kind);
        NativeSipClient far(_network, kind, kClientPort, kTheirTone);
        Us us;
        auto dump = dumpOnFailure(us, far);
        QPointer<Call> call;
        callUntilBothHear(us, far, call);
        if (QTest::currentTestFailed()) return;
        measureAudio(us, far, 4);
        if (QTest::currentTestFailed()) return;
        dtmfBothWays(far, call, us.media.sessions.value(0));
        if (QTest::currentTestFailed()) return;
        holdBothWays(us, far, call);
        if (QTest::currentTestFailed()) return;
        QVERIFY(call->hangup());
        QTRY_VERIFY_WITH_TIMEOUT(far.ended(), 8000);
        us.ua.stop();
    }

    // baresip beside us on loopback, our second interface (the veth) up:
    // ICE finds pairs on both, and the DTLS handshake must keep to the pair
    // it began on (baresip takes DTLS from the first address only). Audio
    // both ways.
    void weCallOnLoopback() {
        NativeSipClient far(_network, NativeSipClient::Kind::Baresip, kClientPort + 100, kTheirTone,
                            NativeSipClient::Place::Loopback);
        Us us;
        auto dump = dumpOnFailure(us, far);
        QPointer<Call> call;
        callUntilBothHear(us, far, call);
        if (QTest::currentTestFailed()) return;
        QVERIFY(call->hangup());
        QTRY_VERIFY_WITH_TIMEOUT(far.ended(), 8000);
        us.ua.stop();
    }

    // A client calls us: baresip's offer writes its setup role, fingerprint
    // and ICE credentials for the session, and telephone-event at 8000 Hz
    // only. (linphonec 5.1 calling with DTLS-SRTP fails in its own DTLS
    // server, against Chromium too: not ours to mend; we call it above.)
    void theyCall() {
        NativeSipClient far(_network, NativeSipClient::Kind::Baresip, kClientPort, kTheirTone);
        Us us;
        auto dump = dumpOnFailure(us, far);
        QVERIFY(far.start());
        QVERIFY(startUs(us));
        us.listener.onCall = [&us](Call* call, const CallState& state) {
            if (state.state == CallStateKind::Progress && call->direction() == Call::Direction::Incoming)
                QTimer::singleShot(0, call, [&us, call] { call->answer(us.ua.callOptions()); });
        };
        far.dial(NativeSipClient::uriOf(QStringLiteral("101")));
        QTRY_VERIFY_WITH_TIMEOUT(us.listener.count(CallStateKind::Confirmed) == 1, 10000);
        QVERIFY(QTest::qWaitFor([&] { return far.established(); }, 8000));
        QVERIFY(us.hears(kTheirTone));
        QVERIFY(farHears(far, kOurTone));
        measureAudio(us, far, 3);
        if (QTest::currentTestFailed()) return;
        QPointer<Call> call = us.listener.lastCall();
        QVERIFY(call);
        dtmfBothWays(far, call, us.media.sessions.value(0));
        if (QTest::currentTestFailed()) return;
        holdBothWays(us, far, call);
        if (QTest::currentTestFailed()) return;
        far.hangup();
        QTRY_VERIFY_WITH_TIMEOUT(us.listener.count(CallStateKind::Ended) == 1, 8000);
        us.ua.stop();
    }
};

QTEST_GUILESS_MAIN(NativeClientCallTest)
#include "native_client_call_test.moc"
