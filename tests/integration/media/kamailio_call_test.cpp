// Two of our agents call each other through the project's Kamailio with
// real media sessions: audio both ways at the right frequency, DTMF, hold
// and resume, and an end that leaves no session or thread behind; and a run
// of calls after which the process has not grown. Runs in a private network
// namespace (Kamailio's ports are fixed).

#include "media/gst_support.h"
#include "media/webrtc_session.h"
#include "media/webrtc_session_factory.h"
#include "sip/fake_sip_server.h"
#include "sip/user_agent.h"
#include "support/audio_probe.h"
#include "support/await.h"
#include "support/demo_accounts.h"
#include "support/kamailio_rig.h"
#include "support/process_status.h"
#include "support/recording_listener.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

using namespace softdesk;
using namespace softdesk::media;
using namespace softdesk::sip;

namespace {

constexpr int kToneA = 440;
constexpr int kToneB = 880;

UaSettings accountSettings(const QString& login) {
    return softdesk::test::demoAccount(login, QStringLiteral("Softdesk media test"));
}

QString withoutMidLines(const QString& sdp) {
    QStringList lines = sdp.split(QStringLiteral("\r\n"));
    lines.removeIf([](const QString& line) {
        return line.startsWith(QLatin1String("a=mid:")) || line.startsWith(QLatin1String("a=group:"));
    });
    return lines.join(QStringLiteral("\r\n"));
}

// A session that keeps the descriptions it gives; as a far end that does
// not bundle (a SIP client or gateway) its offers and answers carry no mid.
class WatchedSession : public MediaSession {
public:
    WatchedSession(std::unique_ptr<MediaSession> inner, bool unbundled, QStringList& given)
        : _inner(std::move(inner)), _unbundled(unbundled), _given(given) {
        connect(_inner.get(), &MediaSession::connected, this, &MediaSession::connected);
        connect(_inner.get(), &MediaSession::failed, this, &MediaSession::failed);
        connect(_inner.get(), &MediaSession::mediaInactive, this, &MediaSession::mediaInactive);
    }
    QCoro::Task<QString> createOffer(MediaDirection direction) override {
        auto task = _inner->createOffer(direction);
        const QString offer = co_await std::move(task);
        co_return give(offer);
    }
    QCoro::Task<QString> createAnswer(QString remoteOffer, MediaDirection direction) override {
        auto task = _inner->createAnswer(std::move(remoteOffer), direction);
        const QString answer = co_await std::move(task);
        co_return give(answer);
    }
    QCoro::Task<> setRemoteAnswer(QString remoteAnswer) override {
        return _inner->setRemoteAnswer(std::move(remoteAnswer));
    }
    void setMuted(bool muted) override { _inner->setMuted(muted); }
    bool isMuted() const override { return _inner->isMuted(); }
    void setHold(bool onHold) override { _inner->setHold(onHold); }
    bool sendDtmf(QString tones, int durationMs, int interToneGapMs) override {
        return _inner->sendDtmf(std::move(tones), durationMs, interToneGapMs);
    }
    void setInputDevice(QString deviceId) override { _inner->setInputDevice(std::move(deviceId)); }
    void setOutputDevice(QString deviceId) override { _inner->setOutputDevice(std::move(deviceId)); }
    bool isConnected() const override { return _inner->isConnected(); }
    void watchInactivity() override { _inner->watchInactivity(); }
    void close() override { _inner->close(); }

private:
    QString give(const QString& sdp) {
        _given << (_unbundled ? withoutMidLines(sdp) : sdp);
        return _given.last();
    }

    std::unique_ptr<MediaSession> _inner;
    bool _unbundled;
    QStringList& _given;
};

// Keeps the sessions it makes, to look at them.
class TrackingFactory : public WebRtcSessionFactory {
public:
    using WebRtcSessionFactory::WebRtcSessionFactory;
    std::unique_ptr<MediaSession> createSession(const MediaSessionConfig& config) override {
        auto session = WebRtcSessionFactory::createSession(config);
        auto* s = static_cast<WebRtcSession*>(session.get());
        sessions << QPointer<WebRtcSession>(s);
        QObject::connect(s, &WebRtcSession::firstAudioDecoded, s, [this] {
            if (clock && firstAudioMs < 0) firstAudioMs = clock->elapsed();
        });
        return std::make_unique<WatchedSession>(std::move(session), unbundled, descriptions);
    }
    QList<QPointer<WebRtcSession>> sessions;
    bool unbundled = false;
    QStringList descriptions;  // the offers and answers of our sessions
    // For the reported figures: the first far audio, from the INVITE.
    const QElapsedTimer* clock = nullptr;
    qint64 firstAudioMs = -1;
};

// Loopback only, unless the agent runs as the application does (every
// interface of the machine).
WebRtcSessionOptions optionsFor(int tone, media::test::AudioProbe& heard, bool everyInterface) {
    WebRtcSessionOptions o;
    o.makeInput = [tone] { return media::test::makeTone(tone); };
    o.makeOutput = [&heard] { return heard.makeSink(); };
    if (!everyInterface) o.localAddresses = {QStringLiteral("127.0.0.1")};
    return o;
}

struct Agent {
    Agent(const QString& login, int tone, bool everyInterface = false)
        : media(optionsFor(tone, heard, everyInterface)),
          ua(media, [this](LogLevel, const QString& line) { logLines.append(line); }) {
        ua.setListener(&listener);
        ok = ua.start(accountSettings(login));
    }
    bool hears(int frequency, int timeoutMs = 8000) {
        return QTest::qWaitFor([&] { return std::abs(heard.dominant().first - frequency) <= 20; }, timeoutMs);
    }
    bool silent(int timeoutMs = 5000) {
        return QTest::qWaitFor([&] { return heard.dominant().first == 0; }, timeoutMs);
    }
    media::test::AudioProbe heard;
    TrackingFactory media;
    sip::test::RecordingListener listener;
    QStringList logLines;
    UserAgent ua;
    bool ok = false;
};

// An INVITE from the scripted peer to agent 101 (a re-INVITE with our tag).
QByteArray peerInvite(int cseq, const QByteArray& toTag, const QByteArray& sdp) {
    const QByteArray head =
        "INVITE sip:101@127.0.0.1:5071;transport=ws SIP/2.0\r\n"
        "Via: SIP/2.0/WSS peer.invalid;branch=z9hG4bK-peer" +
        QByteArray::number(cseq) + "\r\nFrom: <sip:200@127.0.0.1>;tag=peer1\r\nTo: <sip:101@127.0.0.1>" +
        (toTag.isEmpty() ? QByteArray() : ";tag=" + toTag) +
        "\r\nCall-ID: peer-call\r\nCSeq: " + QByteArray::number(cseq) +
        " INVITE\r\nContact: <sip:200@127.0.0.1:5060>\r\nMax-Forwards: 70\r\n"
        "Content-Type: application/sdp\r\n";
    return head + "Content-Length: " + QByteArray::number(sdp.size()) + "\r\n\r\n" + sdp;
}

QByteArray peerAck(int cseq, const QByteArray& toTag) {
    return "ACK sip:101@127.0.0.1:5071;transport=ws SIP/2.0\r\nVia: SIP/2.0/WSS "
           "peer.invalid;branch=z9hG4bK-ack" +
           QByteArray::number(cseq) +
           "\r\nFrom: <sip:200@127.0.0.1>;tag=peer1\r\nTo: <sip:101@127.0.0.1>;tag=" + toTag +
           "\r\nCall-ID: peer-call\r\nCSeq: " + QByteArray::number(cseq) +
           " ACK\r\nMax-Forwards: 70\r\nContent-Length: 0\r\n\r\n";
}

int threadCount() {
    return int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

// An agent for many calls: a tone in, a fake sink out, and a listener that
// keeps nothing of ended calls.
struct PlainAgent {
    explicit PlainAgent(const QString& login, int tone)
        : media([tone] {
              WebRtcSessionOptions o;
              o.makeInput = [tone] { return media::test::makeTone(tone); };
              o.makeOutput = [] { return gst_element_factory_make("fakesink", nullptr); };
              o.localAddresses = {QStringLiteral("127.0.0.1")};
              return o;
          }()),
          ua(media, [](LogLevel, const QString&) {}) {
        ua.setListener(&listener);
        ok = ua.start(accountSettings(login));
    }
    TrackingFactory media;
    sip::test::RecordingListener listener;
    UserAgent ua;
    bool ok = false;
};

}  // namespace

class KamailioCallTest : public QObject {
    Q_OBJECT
    sip::test::KamailioRig _kamailio;

private slots:
    void initTestCase() {
        QVERIFY2(QFile::exists(sip::test::certDir() + QStringLiteral("/ca.crt")),
                 "test certificates missing");
        QVERIFY2(_kamailio.start(), "Kamailio did not start");
        ensureGstInitialized();
        WebRtcSessionFactory::warmUp();
    }

    void cleanupTestCase() { _kamailio.stop(); }

    void callWithAudioDtmfAndHold() {
        const int threadsBefore = threadCount();
        {
            Agent a(QStringLiteral("101"), kToneA);
            Agent b(QStringLiteral("102"), kToneB);
            QVERIFY(a.ok && b.ok);
            QTRY_VERIFY_WITH_TIMEOUT(a.listener.count(RegistrationStateKind::Registered) >= 1, 8000);
            QTRY_VERIFY_WITH_TIMEOUT(b.listener.count(RegistrationStateKind::Registered) >= 1, 8000);
            b.listener.onCall = [&b](Call* call, const CallState& state) {
                if (state.state == CallStateKind::Progress && call->direction() == Call::Direction::Incoming)
                    QTimer::singleShot(50, call, [&b, call] { call->answer(b.ua.callOptions()); });
            };

            QElapsedTimer clock;
            a.media.clock = b.media.clock = &clock;
            qint64 confirmedMs = -1;
            a.listener.onCall = [&](Call*, const CallState& state) {
                if (state.state == CallStateKind::Confirmed && confirmedMs < 0) confirmedMs = clock.elapsed();
            };
            clock.start();
            QPointer<Call> call = a.ua.call(QStringLiteral("102"), a.ua.callOptions());
            QVERIFY(call);
            QTRY_VERIFY_WITH_TIMEOUT(a.listener.count(CallStateKind::Confirmed) == 1, 10000);
            QTRY_VERIFY_WITH_TIMEOUT(b.listener.count(CallStateKind::Confirmed) == 1, 10000);
            QCOMPARE(a.media.sessions.size(), 1);
            QCOMPARE(b.media.sessions.size(), 1);
            QPointer<WebRtcSession> sa = a.media.sessions.first(), sb = b.media.sessions.first();
            QTRY_VERIFY_WITH_TIMEOUT(sa && sa->isConnected() && sb && sb->isConnected(), 8000);

            QVERIFY2(b.hears(kToneA), qPrintable(a.logLines.join('\n')));
            QVERIFY(a.hears(kToneB));
            // Figures for the record (not checked: timing is the benchmark's).
            qInfo("INVITE to confirmed %lld ms; to first decoded audio: caller %lld ms, callee %lld ms",
                  confirmedMs, a.media.firstAudioMs, b.media.firstAudioMs);

            QSignalSpy digits(sb.data(), &WebRtcSession::dtmfReceived);
            QVERIFY(call->sendDtmf(QStringLiteral("12#")));
            QTRY_COMPARE_WITH_TIMEOUT(digits.count(), 3, 5000);

            // Hold: A's re-INVITE says sendonly, B stops sending, and the
            // held party hears nothing of A either.
            QVERIFY(call->hold());
            QTRY_VERIFY_WITH_TIMEOUT(a.listener.count(CallStateKind::Hold) == 1, 8000);
            QVERIFY(a.silent());
            QVERIFY(b.silent());
            QVERIFY(call->unhold());
            QTRY_VERIFY_WITH_TIMEOUT(a.listener.count(CallStateKind::Unhold) == 1, 8000);
            QVERIFY(a.hears(kToneB));
            QVERIFY(b.hears(kToneA));

            // Mute: B hears nothing, no signalling.
            call->mute();
            QVERIFY(b.silent());
            call->unmute();
            QVERIFY(b.hears(kToneA));

            QVERIFY(call->hangup());
            QTRY_VERIFY_WITH_TIMEOUT(a.listener.count(CallStateKind::Ended) == 1, 8000);
            QTRY_VERIFY_WITH_TIMEOUT(b.listener.count(CallStateKind::Ended) == 1, 8000);
            // The sessions end with the call.
            QTRY_VERIFY(!sa || sa->isClosed());
            QTRY_VERIFY(!sb || sb->isClosed());
            a.ua.stop();
            b.ua.stop();
            QTest::qWait(300);
        }
        // No streaming thread stays behind: a call's threads end with it
        // (a call has a dozen). A few of the process's own may have started
        // meanwhile: GStreamer's clock thread and GLib's shared workers,
        // which idle out later.
        QTRY_VERIFY_WITH_TIMEOUT(threadCount() <= threadsBefore + 3, 5000);
    }

    // A far end that does not bundle, calling or called: the call carries
    // audio both ways, and hold and resume from either side work.
    void callWithAPeerThatDoesNotBundle_data() {
        QTest::addColumn<bool>("weCall");
        QTest::newRow("we call") << true;
        QTest::newRow("we are called") << false;
    }

    void callWithAPeerThatDoesNotBundle() {
        QFETCH(bool, weCall);
        Agent ours(QStringLiteral("101"), kToneA);
        Agent far(QStringLiteral("102"), kToneB);
        far.media.unbundled = true;
        QVERIFY(ours.ok && far.ok);
        QTRY_VERIFY_WITH_TIMEOUT(ours.listener.count(RegistrationStateKind::Registered) >= 1, 8000);
        QTRY_VERIFY_WITH_TIMEOUT(far.listener.count(RegistrationStateKind::Registered) >= 1, 8000);
        Agent& caller = weCall ? ours : far;
        Agent& callee = weCall ? far : ours;
        QPointer<Call> answered;
        callee.listener.onCall = [&](Call* call, const CallState& state) {
            if (state.state == CallStateKind::Progress && call->direction() == Call::Direction::Incoming)
                QTimer::singleShot(0, call, [&, call] {
                    answered = call;
                    call->answer(callee.ua.callOptions());
                });
        };
        QPointer<Call> call =
            caller.ua.call(weCall ? QStringLiteral("102") : QStringLiteral("101"), caller.ua.callOptions());
        QVERIFY(call);
        QTRY_VERIFY_WITH_TIMEOUT(caller.listener.count(CallStateKind::Confirmed) == 1, 10000);
        QVERIFY2(ours.hears(kToneB), qPrintable(ours.logLines.join('\n')));
        QVERIFY(far.hears(kToneA));
        QVERIFY(answered);
        for (Call* holding : {call.data(), answered.data()}) {
            Agent& holder = holding == call ? caller : callee;
            Agent& held = holding == call ? callee : caller;
            const int holds = holder.listener.count(CallStateKind::Hold);
            QVERIFY(holding->hold());
            QTRY_VERIFY_WITH_TIMEOUT(holder.listener.count(CallStateKind::Hold) == holds + 1, 8000);
            QVERIFY(held.silent());
            QVERIFY(holding->unhold());
            QVERIFY(held.hears(held.media.unbundled ? kToneA : kToneB));
        }
        QCOMPARE(ours.listener.count(CallStateKind::Ended), 0);
        QVERIFY(call->hangup());
        QTRY_VERIFY_WITH_TIMEOUT(callee.listener.count(CallStateKind::Ended) == 1, 8000);
        ours.ua.stop();
        far.ua.stop();
        QTest::qWait(300);
    }

    // A machine has a network interface besides loopback (or none), and the
    // far end (the demo's answering peer) is on the same machine at
    // 127.0.0.1 only: a call our way and one the other way both carry audio.
    // The interface is one end of a veth pair in this test's private
    // namespace.
    void callWithASecondInterface_data() {
        QTest::addColumn<bool>("weCall");
        QTest::addColumn<bool>("link");
        QTest::newRow("we call") << true << true;
        QTest::newRow("we are called") << false << true;
        QTest::newRow("loopback only") << true << false;
    }

    void callWithASecondInterface() {
        QFETCH(bool, weCall);
        QFETCH(bool, link);
        if (qEnvironmentVariable("SOFTDESK_IN_NETNS") != QLatin1String("1"))
            QSKIP("needs the private network namespace (root)");
        auto ip = [](const QString& args) {
            return QProcess::execute(QStringLiteral("ip"), args.split(QLatin1Char(' ')));
        };
        ip(QStringLiteral("link del softdesk0"));
        auto dropLink = qScopeGuard([&] { ip(QStringLiteral("link del softdesk0")); });
        if (link) {
            QCOMPARE(ip(QStringLiteral("link add softdesk0 type veth peer name softdesk1")), 0);
            QCOMPARE(ip(QStringLiteral("addr add 10.99.0.1/24 dev softdesk0")), 0);
            QCOMPARE(ip(QStringLiteral("link set softdesk1 up")), 0);
            QCOMPARE(ip(QStringLiteral("link set softdesk0 up")), 0);
        }

        Agent ours(QStringLiteral("101"), kToneA, true);
        Agent far(QStringLiteral("102"), kToneB);
        QVERIFY(ours.ok && far.ok);
        QTRY_VERIFY_WITH_TIMEOUT(ours.listener.count(RegistrationStateKind::Registered) >= 1, 8000);
        QTRY_VERIFY_WITH_TIMEOUT(far.listener.count(RegistrationStateKind::Registered) >= 1, 8000);
        Agent& caller = weCall ? ours : far;
        Agent& callee = weCall ? far : ours;
        callee.listener.onCall = [&callee](Call* call, const CallState& state) {
            if (state.state == CallStateKind::Progress && call->direction() == Call::Direction::Incoming)
                QTimer::singleShot(0, call, [&callee, call] { call->answer(callee.ua.callOptions()); });
        };
        QPointer<Call> call =
            caller.ua.call(weCall ? QStringLiteral("102") : QStringLiteral("101"), caller.ua.callOptions());
        QVERIFY(call);
        QTRY_VERIFY_WITH_TIMEOUT(caller.listener.count(CallStateKind::Confirmed) == 1, 10000);
        // Our side sees the link: its address is among our candidates, and
        // the default one for a peer without ICE.
        QCOMPARE(ours.media.descriptions.size(), 1);
        const QString& ourSdp = ours.media.descriptions.first();
        QVERIFY2(ourSdp.contains(QLatin1String(" 127.0.0.1 ")) &&
                     ourSdp.contains(QLatin1String(" 10.99.0.1 ")) == link &&
                     ourSdp.contains(QLatin1String("\r\nc=IN IP4 10.99.0.1\r\n")) == link,
                 qPrintable(ourSdp));
        QVERIFY2(ours.hears(kToneB), qPrintable(ours.logLines.join('\n')));
        QVERIFY(far.hears(kToneA));
        QVERIFY(call->hangup());
        QTRY_VERIFY_WITH_TIMEOUT(callee.listener.count(CallStateKind::Ended) == 1, 8000);
        ours.ua.stop();
        far.ua.stop();
        QTest::qWait(300);
    }

    // Re-INVITEs from a peer (a media session of its own behind a scripted
    // SIP peer) to an agent whose ICE gathering never completes, as on a
    // machine without a usable interface: the first answer waits out the
    // gathering bound (2 s), the re-INVITEs must not wait again. Ten of them,
    // new offers and the last one sent again, are answered well within 5 s
    // (once 2 s each).
    void reinvitesAreAnsweredWithoutWaitingForGathering() {
        sip::test::FakeSipServer peer;
        QVERIFY(peer.listen());
        media::test::AudioProbe heard, peerHeard;
        WebRtcSessionOptions options = optionsFor(kToneA, heard, false);
        options.localAddresses = {QStringLiteral("192.0.2.77")};  // on no interface
        TrackingFactory media(options);
        sip::test::RecordingListener listener;
        UserAgent ua(media);
        ua.setListener(&listener);
        UaSettings settings = accountSettings(QStringLiteral("101"));
        settings.webSocketUrl = peer.url();
        settings.registerOnStart = false;
        QVERIFY(ua.start(settings));
        QTRY_VERIFY(peer.connected() && ua.isConnected());
        WebRtcSession peerMedia(MediaSessionConfig{}, optionsFor(kToneB, peerHeard, false));

        QByteArray offer = softdesk::test::await(peerMedia.createOffer(MediaDirection::SendRecv)).toUtf8();
        peer.send(peerInvite(1, {}, offer));
        QTRY_COMPARE(listener.count(CallStateKind::Progress), 1);
        QPointer<Call> call = listener.lastCall();
        QVERIFY(call->answer(ua.callOptions()));
        auto answer = peer.waitResponseTo(200, "INVITE", 1, 10000);
        QVERIFY(answer);
        softdesk::test::await(peerMedia.setRemoteAnswer(QString::fromUtf8(answer->body())));
        const QByteArray tag = call->localTag().toUtf8();
        peer.send(peerAck(1, tag));
        QTRY_COMPARE(listener.count(CallStateKind::Confirmed), 1);

        QElapsedTimer clock;
        clock.start();
        for (int cseq = 2; cseq <= 11; ++cseq) {
            const bool again = cseq % 2;  // the last offer once more
            if (!again)
                offer = softdesk::test::await(peerMedia.createOffer(MediaDirection::SendRecv)).toUtf8();
            peer.send(peerInvite(cseq, tag, offer));
            auto reanswer = peer.waitResponseTo(200, "INVITE", cseq, 5000);
            QVERIFY2(reanswer, qPrintable(QStringLiteral("re-INVITE %1 not answered").arg(cseq)));
            if (again)
                QCOMPARE(reanswer->body(), answer->body());
            else
                softdesk::test::await(peerMedia.setRemoteAnswer(QString::fromUtf8(reanswer->body())));
            answer = reanswer;
            peer.send(peerAck(cseq, tag));
        }
        qInfo("ten re-INVITEs answered in %lld ms", clock.elapsed());
        QVERIFY2(clock.elapsed() < 5000, qPrintable(QStringLiteral("%1 ms").arg(clock.elapsed())));
        QCOMPARE(listener.count(CallStateKind::Ended) + listener.count(CallStateKind::Failed), 0);
        peerMedia.close();
        ua.stop();
    }

    // A far end whose offer has ICE credentials and a fingerprint but no
    // ICE agent behind them: the answered call's media never comes up, and
    // the call ends once the bound after the answer is over, with a BYE
    // that says why.
    void mediaThatNeverComesUpEndsTheCall() {
        sip::test::FakeSipServer peer;
        QVERIFY(peer.listen());
        media::test::AudioProbe heard;
        TrackingFactory media(optionsFor(kToneA, heard, false));
        sip::test::RecordingListener listener;
        UserAgent ua(media);
        ua.setListener(&listener);
        UaSettings settings = accountSettings(QStringLiteral("101"));
        settings.webSocketUrl = peer.url();
        settings.registerOnStart = false;
        constexpr int kBoundMs = 1500;
        settings.timers.mediaConnectMs = kBoundMs;
        QVERIFY(ua.start(settings));
        QTRY_VERIFY(peer.connected() && ua.isConnected());
        const QByteArray offer =
            "v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\ns=-\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\n"
            "m=audio 40000 UDP/TLS/RTP/SAVPF 111\r\na=rtpmap:111 opus/48000/2\r\n"
            "a=fingerprint:sha-256 "
            "4A:AD:B9:B1:3F:82:18:3B:54:02:12:DF:3E:5D:49:6B:19:E5:7C:AB:3F:4D:5E:6F:70:81:92:A3:B4:C5:D6:"
            "E7\r\n"
            "a=setup:actpass\r\na=ice-ufrag:deaf\r\na=ice-pwd:deafdeafdeafdeafdeafdeaf\r\na=sendrecv\r\n";
        peer.send(peerInvite(1, {}, offer));
        QTRY_COMPARE(listener.count(CallStateKind::Progress), 1);
        QPointer<Call> call = listener.lastCall();
        QVERIFY(call->answer(ua.callOptions()));
        QVERIFY(peer.waitResponseTo(200, "INVITE", 1, 10000));
        QElapsedTimer sinceAnswer;
        sinceAnswer.start();
        peer.send(peerAck(1, call->localTag().toUtf8()));
        QTRY_COMPARE(listener.count(CallStateKind::Confirmed), 1);
        auto bye = peer.waitRequest("BYE", 1, kBoundMs * 4);
        QVERIFY(bye);
        QVERIFY2(sinceAnswer.elapsed() >= kBoundMs - 100, qPrintable(QString::number(sinceAnswer.elapsed())));
        QCOMPARE(bye->header("Reason"), QByteArray("SIP ;cause=408 ;text=\"Media Not Connected\""));
        QTRY_COMPARE(listener.count(CallStateKind::Ended), 1);
        QVERIFY(!media.sessions.value(0) || !media.sessions.value(0)->isConnected());
        ua.stop();
    }

    // A shift of calls must not grow the process: after a warm-up (pools,
    // caches, the agents' short list of ended calls) fifty more calls with
    // media both ways leave the memory where it was, within a few MiB. Run
    // by its own CTest entry (SOFTDESK_CALL_MEMORY_RUN=1).
    void manyCallsLeaveMemoryFlat() {
        if (qEnvironmentVariable("SOFTDESK_CALL_MEMORY_RUN") != QLatin1String("1"))
            QSKIP("run by media_kamailio_call_memory");
        constexpr int kWarmUp = 10, kCalls = 50;
        // The agents' ended calls and their transactions of the last 32 s
        // take 1.5 to 1.7 MiB of these 50 calls (some 33 KiB a call); a leak
        // of a session or of a pipeline's elements is hundreds of KiB a
        // call, that of one jitter buffer some 25 more.
        constexpr long kAllowedKiB = 2560;
        PlainAgent a(QStringLiteral("101"), kToneA);
        PlainAgent b(QStringLiteral("102"), kToneB);
        QVERIFY(a.ok && b.ok);
        QTRY_VERIFY_WITH_TIMEOUT(a.listener.count(RegistrationStateKind::Registered) >= 1, 8000);
        QTRY_VERIFY_WITH_TIMEOUT(b.listener.count(RegistrationStateKind::Registered) >= 1, 8000);
        b.listener.onCall = [&b](Call* call, const CallState& state) {
            if (state.state == CallStateKind::Progress && call->direction() == Call::Direction::Incoming)
                QTimer::singleShot(0, call, [&b, call] { call->answer(b.ua.callOptions()); });
        };
        QElapsedTimer clock;
        clock.start();
        a.media.clock = b.media.clock = &clock;
        long warm = -1;
        for (int i = 1; i <= kWarmUp + kCalls; ++i) {
            a.media.sessions.clear();
            b.media.sessions.clear();
            a.media.firstAudioMs = b.media.firstAudioMs = -1;
            a.listener.calls.clear();
            b.listener.calls.clear();
            QPointer<Call> call = a.ua.call(QStringLiteral("102"), a.ua.callOptions());
            QVERIFY(call);
            // Up when each side decoded the other's audio.
            QTRY_VERIFY2_WITH_TIMEOUT(a.media.firstAudioMs >= 0 && b.media.firstAudioMs >= 0,
                                      qPrintable(QStringLiteral("call %1 has no audio").arg(i)), 15000);
            QCOMPARE(a.media.sessions.size(), 1);
            QCOMPARE(b.media.sessions.size(), 1);
            QPointer<WebRtcSession> sa = a.media.sessions.first(), sb = b.media.sessions.first();
            QVERIFY(call->hangup());
            QTRY_VERIFY_WITH_TIMEOUT(a.listener.count(CallStateKind::Ended) == 1, 8000);
            QTRY_VERIFY_WITH_TIMEOUT(b.listener.count(CallStateKind::Ended) == 1, 8000);
            QTRY_VERIFY((!sa || sa->isClosed()) && (!sb || sb->isClosed()));
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            if (i == kWarmUp) warm = softdesk::test::anonymousKiB();
        }
        const long after = softdesk::test::anonymousKiB();
        QVERIFY(warm > 0 && after > 0);
        qInfo("anonymous memory after %d calls %ld KiB, after %d more %ld KiB (%+ld KiB, %+.1f KiB a call)",
              kWarmUp, warm, kCalls, after, after - warm, double(after - warm) / kCalls);
        QVERIFY2(after - warm <= kAllowedKiB,
                 qPrintable(QStringLiteral("grew by %1 KiB over %2 calls (%3 KiB a call)")
                                .arg(after - warm)
                                .arg(kCalls)
                                .arg(double(after - warm) / kCalls, 0, 'f', 1)));
        a.ua.stop();
        b.ua.stop();
        QTest::qWait(300);
    }
};

QTEST_GUILESS_MAIN(KamailioCallTest)
#include "kamailio_call_test.moc"
