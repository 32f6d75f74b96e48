// The STUN server of a call, over real media sessions and the project's
// Kamailio as the STUN server (its stun module answers on 127.0.0.1:3478,
// a server the application lists): an answering server is used and waited
// for; a silent one costs the first offer only its short deadline, not the
// gathering bound, and later calls go without it until it answers one of
// our binding requests again. The intervals are shortened: a 1 s deadline
// against a 20 s bound.

#include "media/gst_support.h"
#include "media/stun_servers.h"
#include "media/webrtc_session.h"
#include "media/webrtc_session_factory.h"
#include "support/audio_probe.h"
#include "support/await.h"
#include "support/kamailio_rig.h"

#include <QElapsedTimer>
#include <QNetworkDatagram>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QUdpSocket>

using namespace softdesk;
using namespace softdesk::media;

namespace {

constexpr int kBoundMs = 20000;
// Long enough for a loaded machine's loopback answer, far below the bound.
constexpr int kDeadlineMs = 1000;
const QString kServer = QStringLiteral("stun://127.0.0.1:3478");

sip::IceServer server(int port) {
    return sip::IceServer{QStringLiteral("stun:127.0.0.1:%1").arg(port), {}, {}};
}

std::unique_ptr<WebRtcSession> session(const QList<sip::IceServer>& servers = {server(3478)},
                                       const QStringList& localAddresses = {QStringLiteral("127.0.0.1")}) {
    WebRtcSessionOptions options;
    options.makeInput = [] { return media::test::makeTone(440); };
    options.makeOutput = [] { return makeElement("fakesink"); };
    options.localAddresses = localAddresses;
    sip::MediaSessionConfig config;
    config.iceServers = servers;
    config.iceGatheringTimeoutMs = kBoundMs;
    config.stunAnswerDeadlineMs = kDeadlineMs;
    return std::make_unique<WebRtcSession>(config, options);
}

// How long the session's first offer took, in ms (-1: it failed).
qint64 offerMs(WebRtcSession& s) {
    QElapsedTimer clock;
    clock.start();
    const QString sdp = softdesk::test::await(s.createOffer(sip::MediaDirection::SendRecv));
    if (!sdp.contains(QLatin1String("a=candidate:"))) return -1;
    return clock.elapsed();
}

// A slow path to the real server: what reaches `port` goes on to
// Kamailio's STUN listener at once, its answer comes back `delayMs` later.
class SlowPath : public QObject {
public:
    SlowPath(quint16 port, int delayMs) : delayMs(delayMs) {
        QVERIFY(_front.bind(QHostAddress::LocalHost, port));
        QVERIFY(_back.bind(QHostAddress::LocalHost, 0));
        connect(&_front, &QUdpSocket::readyRead, this, [this] {
            while (_front.hasPendingDatagrams()) {
                const QNetworkDatagram d = _front.receiveDatagram();
                _client = d.senderAddress();
                _clientPort = quint16(d.senderPort());
                _back.writeDatagram(d.data(), QHostAddress::LocalHost, 3478);
            }
        });
        connect(&_back, &QUdpSocket::readyRead, this, [this] {
            while (_back.hasPendingDatagrams()) {
                const QByteArray answer = _back.receiveDatagram().data();
                QTimer::singleShot(this->delayMs, this,
                                   [this, answer] { _front.writeDatagram(answer, _client, _clientPort); });
            }
        });
    }
    int delayMs;

private:
    QUdpSocket _front;
    QUdpSocket _back;
    QHostAddress _client;
    quint16 _clientPort = 0;
};

}  // namespace

class StunDeadlineTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        ensureGstInitialized();
        WebRtcSessionFactory::warmUp();
        QVERIFY2(QFile::exists(sip::test::certDir() + "/ca.crt"), "test certificates missing");
        StunServers::instance().reset();
    }

    void silentServerCostsOnlyTheDeadline() {
        sip::test::KamailioRig kamailio;
        StunServers& servers = StunServers::instance();

        // Nothing answers on the port yet: the first call waits its deadline,
        // far from the bound, with its host candidates.
        auto first = session();
        const qint64 waited = offerMs(*first);
        QVERIFY(waited >= 0);
        QVERIFY2(waited < kBoundMs / 2, qPrintable(QString::number(waited)));
        QVERIFY(servers.isSilent(kServer));

        // The next call goes without it at once, and asks it again.
        auto second = session();
        QVERIFY(offerMs(*second) >= 0);
        QCOMPARE(second->stunServer(), QString());
        QVERIFY(servers.isProbing(kServer));

        // It answers again: calls use it, and its answer is waited for.
        QSignalSpy again(&servers, &StunServers::answeredAgain);
        QVERIFY2(kamailio.start(), "Kamailio did not start");
        // Each pick asks it again once the last request is over.
        QTRY_VERIFY_WITH_TIMEOUT((servers.pick({server(3478)}, kDeadlineMs), !servers.isSilent(kServer)),
                                 15000);
        QCOMPARE(again.size(), 1);
        auto third = session();
        QVERIFY(offerMs(*third) >= 0);
        QCOMPARE(third->stunServer(), kServer);
        QVERIFY(!servers.isSilent(kServer));  // answered within the deadline
        first->close();
        second->close();
        third->close();
    }

    // A list where nothing answers: each server is asked when the first
    // call meets the list, so the calls after it go without any.
    void silentListIsLeftOut() {
        StunServers& servers = StunServers::instance();
        servers.reset();
        const QList<sip::IceServer> list{server(3490), server(3491), server(3492)};
        auto first = session(list);
        QVERIFY(offerMs(*first) >= 0);
        QCOMPARE(first->stunServer(), QString("stun://127.0.0.1:3490"));
        QTRY_VERIFY_WITH_TIMEOUT(
            servers.isSilent("stun://127.0.0.1:3491") && servers.isSilent("stun://127.0.0.1:3492"),
            StunServers::kProbeTimeoutMs * 4);
        auto second = session(list);
        QVERIFY(offerMs(*second) >= 0);
        QCOMPARE(second->stunServer(), QString());
        first->close();
        second->close();
        servers.reset();
    }

    // A server that answers, but later than the deadline, is left out as a
    // silent one is, also when our own request hears its late answer; on
    // a quick path again, calls use it again.
    void slowServerIsLeftOut() {
        sip::test::KamailioRig kamailio;
        QVERIFY2(kamailio.start(), "Kamailio did not start");
        StunServers& servers = StunServers::instance();
        servers.reset();
        const QString slow = QStringLiteral("stun://127.0.0.1:3495");
        // Our request waits long enough to hear the late answer.
        SlowPath path(3495, kDeadlineMs * 2);
        servers.setProbeTimeoutMs(kDeadlineMs * 4);
        const auto restore = qScopeGuard([&] { servers.setProbeTimeoutMs(StunServers::kProbeTimeoutMs); });
        auto first = session({server(3495)});
        const qint64 waited = offerMs(*first);
        QVERIFY(waited >= 0);
        QVERIFY2(waited < kBoundMs / 2, qPrintable(QString::number(waited)));
        QVERIFY(servers.isSilent(slow));
        QTRY_VERIFY_WITH_TIMEOUT(!servers.isProbing(slow), kDeadlineMs * 8);
        QVERIFY(servers.isSilent(slow));  // its late answer did not bring it back

        path.delayMs = 0;
        QTRY_VERIFY_WITH_TIMEOUT((servers.pick({server(3495)}, kDeadlineMs), !servers.isSilent(slow)),
                                 kDeadlineMs * 15);
        auto second = session({server(3495)});
        QVERIFY(offerMs(*second) >= 0);
        QCOMPARE(second->stunServer(), slow);
        first->close();
        second->close();
        servers.reset();
    }

    // With a second interface up (every interface's address a base), the
    // server on loopback answers the call's own request in time, call after
    // call: no offer waits out the deadline, and the server stays in use.
    void answeringServerWithASecondInterface() {
        const auto ip = [](const QString& args) {
            return QProcess::execute(QStringLiteral("ip"), args.split(QLatin1Char(' ')));
        };
        QCOMPARE(ip(QStringLiteral("link add sdstun0 type veth peer name sdstun1")), 0);
        const auto removeLink = qScopeGuard([&] { ip(QStringLiteral("link del sdstun0")); });
        QCOMPARE(ip(QStringLiteral("addr add 10.97.0.1/24 dev sdstun0")), 0);
        QCOMPARE(ip(QStringLiteral("link set sdstun0 up")), 0);
        QCOMPARE(ip(QStringLiteral("link set sdstun1 up")), 0);
        sip::test::KamailioRig kamailio;
        QVERIFY2(kamailio.start(), "Kamailio did not start");
        StunServers& servers = StunServers::instance();
        servers.reset();
        for (int i = 0; i < 4; ++i) {
            auto s = session({server(3478)}, {});
            const qint64 waited = offerMs(*s);
            qInfo("call %d: offer in %lld ms", i, waited);
            QVERIFY(waited >= 0);
            QCOMPARE(s->stunServer(), kServer);
            // Not the deadline: the server is not taken for silent either.
            QVERIFY2(waited < kDeadlineMs / 2, qPrintable(QString::number(waited)));
            QVERIFY(!servers.isSilent(kServer));
            s->close();
        }
        servers.reset();
    }

    // An answering server stays in use call after call.
    void answeringServerStays() {
        sip::test::KamailioRig kamailio;
        QVERIFY2(kamailio.start(), "Kamailio did not start");
        StunServers::instance().reset();
        for (int i = 0; i < 3; ++i) {
            auto s = session();
            QVERIFY(offerMs(*s) >= 0);
            QCOMPARE(s->stunServer(), kServer);
            QVERIFY(!StunServers::instance().isSilent(kServer));
            s->close();
        }
    }
};

QTEST_GUILESS_MAIN(StunDeadlineTest)
#include "stun_deadline_test.moc"
