// The demo's answering peer as the demo script runs it: registered through
// Kamailio with the second demo account, it lets a call ring, answers it
// with its tone over real media, reports the caller's DTMF and the end, and
// leaves on SIGTERM.

#include "support/audio_probe.h"
#include "support/demo_accounts.h"
#include "support/kamailio_rig.h"
#include "support/recording_listener.h"
#include "support/test_main.h"

#include "media/gst_support.h"
#include "media/webrtc_session_factory.h"
#include "sip/sip_call.h"
#include "sip/user_agent.h"

#include <QProcess>
#include <QTest>

#include <csignal>

namespace softdesk {

using sip::CallStateKind;

namespace {

constexpr int kPeerTone = 880;

// The peer's process and the lines it printed so far.
struct PeerProcess {
    QProcess process;
    QStringList lines;
    QByteArray pending;

    void start(const QStringList& extra = {}) {
        process.setProgram(qEnvironmentVariable("SOFTDESK_BINARY_DIR") +
                           "/tools/answering_peer/softdesk_answering_peer");
        process.setArguments(QStringList{"--accounts", sip::test::sourceDir() + "/testing/demo_sip_users.tsv",
                                         "--login", "102", "--ca", sip::test::certDir() + "/ca.crt"} +
                             extra);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QObject::connect(&process, &QProcess::readyReadStandardOutput, [this] {
            pending += process.readAllStandardOutput();
            int end;
            while ((end = pending.indexOf('\n')) >= 0) {
                lines << QString::fromUtf8(pending.left(end));
                pending.remove(0, end + 1);
            }
        });
        process.start();
    }
    ~PeerProcess() {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
    bool printed(const QString& line, int ms = 10000) {
        return QTest::qWaitFor([&] { return lines.contains(line); }, ms);
    }
};

}  // namespace

class AnsweringPeerTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QVERIFY2(QFile::exists(sip::test::certDir() + "/ca.crt"), "test certificates missing");
        QVERIFY2(_kamailio.start(), "Kamailio did not start");
        media::ensureGstInitialized();
        media::WebRtcSessionFactory::warmUp();
    }

    // A call rings first, is answered with the peer's tone, carries DTMF to
    // the peer and ends with the caller's BYE.
    void answersAfterARing() {
        PeerProcess peer;
        peer.start({"--ring-ms", "400", "--tone", QString::number(kPeerTone)});
        QVERIFY2(peer.printed("registered login=102"), qPrintable(peer.lines.join('\n')));

        media::test::AudioProbe heard;
        media::WebRtcSessionOptions o;
        o.makeInput = [] { return media::test::makeTone(440); };
        o.makeOutput = [&heard] { return heard.makeSink(); };
        o.localAddresses = {QStringLiteral("127.0.0.1")};
        media::WebRtcSessionFactory factory(o);
        sip::test::RecordingListener listener;
        sip::UserAgent caller(factory);
        sip::UaSettings s = test::demoAccount("101", "answering peer test");
        s.registerContactParams = {};
        s.iceServers = {};
        caller.setListener(&listener);
        QVERIFY(caller.start(s));
        QTRY_VERIFY_WITH_TIMEOUT(caller.isRegistered(), 8000);

        sip::Call* call = caller.call("102", caller.callOptions());
        QVERIFY(call);
        QVERIFY(peer.printed("ringing from=101"));
        QTRY_COMPARE_WITH_TIMEOUT(listener.count(CallStateKind::Confirmed), 1, 10000);
        // It rang (180) before the answer.
        const QList<CallStateKind> states = listener.callStates();
        QVERIFY2(listener.last(CallStateKind::Progress) &&
                     listener.last(CallStateKind::Progress)->provisionalCode == 180 &&
                     states.indexOf(CallStateKind::Progress) < states.indexOf(CallStateKind::Confirmed),
                 qPrintable(QString::number(states.size())));
        QVERIFY(peer.printed("answered from=101"));
        QVERIFY2(QTest::qWaitFor([&] { return std::abs(heard.dominant().first - kPeerTone) <= 20; }, 8000),
                 qPrintable(QString::number(heard.dominant().first)));

        QVERIFY(call->sendDtmf("1#"));
        QVERIFY(peer.printed("dtmf 1"));
        QVERIFY(peer.printed("dtmf #"));
        QCOMPARE(peer.lines.filter(QRegularExpression("^dtmf ")), (QStringList{"dtmf 1", "dtmf #"}));

        call->hangup();
        QVERIFY(peer.printed("ended cause=Bye"));
        caller.stop();

        // The demo stops it with SIGTERM: it unregisters and exits cleanly.
        ::kill(peer.process.processId(), SIGTERM);
        QVERIFY(peer.process.waitForFinished(10000));
        QCOMPARE(peer.process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(peer.process.exitCode(), 0);
    }

    // Without its account in the table it refuses to start.
    void unknownLogin() {
        PeerProcess peer;
        peer.start({"--login", "999"});
        QVERIFY(peer.process.waitForFinished(10000));
        QCOMPARE(peer.process.exitCode(), 2);
    }

private:
    sip::test::KamailioRig _kamailio;
};

}  // namespace softdesk

SOFTDESK_TEST_MAIN(softdesk::AnsweringPeerTest)
#include "answering_peer_test.moc"
