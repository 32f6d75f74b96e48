// The receiving side of a media session against far ends that renumber,
// re-key or burst their stream: what the far end sends keeps playing.

#include "media/gst_support.h"
#include "media/sdp_text.h"
#include "media/webrtc_session.h"
#include "media/webrtc_session_factory.h"
#include "support/audio_probe.h"
#include "support/await.h"

#include <QCoroTask>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

using namespace softdesk;
using namespace softdesk::media;
using sip::MediaDirection;
using softdesk::test::await;

namespace {

constexpr int kToneA = 440;
constexpr int kToneB = 880;

struct Peer {
    media::test::AudioProbe heard;
    std::unique_ptr<WebRtcSession> session;
    GstElement* input = nullptr;  // the session's, in its pipeline

    explicit Peer(int tone, WebRtcSessionOptions options = {}) {
        options.makeInput = [this, tone] { return input = media::test::makeTone(tone); };
        options.makeOutput = [this] { return heard.makeSink(); };
        options.localAddresses = {QStringLiteral("127.0.0.1")};
        sip::MediaSessionConfig config;
        config.iceGatheringTimeoutMs = 1500;
        session = std::make_unique<WebRtcSession>(config, options);
    }

    // The first element of the session's pipeline made by that factory.
    GstElement* element(const char* factoryName) const {
        GstObject* pipeline = input ? gst_element_get_parent(input) : nullptr;
        if (!pipeline) return nullptr;
        GstElement* found = nullptr;
        GstIterator* all = gst_bin_iterate_recurse(GST_BIN(pipeline));
        GValue item = G_VALUE_INIT;
        while (!found && gst_iterator_next(all, &item) == GST_ITERATOR_OK) {
            auto* e = GST_ELEMENT(g_value_get_object(&item));
            GstElementFactory* factory = gst_element_get_factory(e);
            if (factory && g_strcmp0(GST_OBJECT_NAME(factory), factoryName) == 0) found = e;
            g_value_reset(&item);
        }
        g_value_unset(&item);
        gst_iterator_free(all);
        gst_object_unref(pipeline);
        return found;  // the pipeline holds it
    }
};

bool hears(const media::test::AudioProbe& probe, int frequency, int timeoutMs = 5000) {
    return QTest::qWaitFor([&] { return std::abs(probe.dominant().first - frequency) <= 20; }, timeoutMs);
}

// How many of the 40 ms windows of a span carried the tone: the probe's
// last 100 ms looked at every 40 ms.
int heardWindows(const media::test::AudioProbe& probe, int frequency, int spanMs) {
    int heard = 0;
    QElapsedTimer clock;
    clock.start();
    for (qint64 next = 40; next <= spanMs; next += 40) {
        QTest::qWait(int(std::max<qint64>(0, next - clock.elapsed())));
        if (std::abs(probe.dominant().first - frequency) <= 20) ++heard;
    }
    return heard;
}

// The m-line's formats renumbered (from -> to, each with its rtpmap and
// fmtp), as a gateway writes its re-offer; `first` goes in front of them.
QString renumbered(QString sdp, const QList<QPair<int, int>>& map, const QString& first = {}) {
    for (const auto& [from, to] : map) {
        sdp.replace(QRegularExpression(QStringLiteral("a=(rtpmap|fmtp|rtcp-fb):%1 ").arg(from)),
                    QStringLiteral("a=\\1:%1 ").arg(to));
        sdp.replace(QRegularExpression(QStringLiteral("(m=audio [^\r]*) %1(?=[ \r])").arg(from)),
                    QStringLiteral("\\1 %1").arg(to));
    }
    if (!first.isEmpty()) {
        sdp.replace(QRegularExpression(QStringLiteral("(m=audio \\S+ \\S+)")),
                    QStringLiteral("\\1 ") + first);
        sdp.replace(QRegularExpression(QStringLiteral("(m=audio [^\r]*\r\n)")),
                    QStringLiteral("\\1a=rtpmap:%1 PCMU/8000\r\n").arg(first));
    }
    return sdp;
}

}  // namespace

class WebRtcSessionReceiveTest : public QObject {
    Q_OBJECT

    // A offers, B answers.
    void connectPeers(Peer& a, Peer& b) {
        QSignalSpy aConnected(a.session.get(), &sip::MediaSession::connected);
        QSignalSpy bConnected(b.session.get(), &sip::MediaSession::connected);
        const QString offer = await(a.session->createOffer(MediaDirection::SendRecv));
        const QString answer = await(b.session->createAnswer(offer, MediaDirection::SendRecv));
        await(a.session->setRemoteAnswer(answer));
        QVERIFY(aConnected.count() == 1 || aConnected.wait(5000));
        QVERIFY(bConnected.count() == 1 || bConnected.wait(5000));
    }

private slots:
    void initTestCase() {
        ensureGstInitialized();
        WebRtcSessionFactory::warmUp();
    }

    // We place the call; the far end holds and resumes with a re-offer that
    // renumbers Opus (a transcoding gateway: PCMU in front, Opus and the
    // events under other numbers), reorders the formats or comes with a new
    // source id, and sends so from then on: its audio plays on, and ours
    // reaches it.
    void farEndChangesItsStream_data() {
        QTest::addColumn<QString>("change");
        QTest::newRow("renumbered") << QStringLiteral("renumbered");
        QTest::newRow("reordered") << QStringLiteral("reordered");
        QTest::newRow("re-keyed") << QStringLiteral("re-keyed");
    }

    void farEndChangesItsStream() {
        QFETCH(QString, change);
        Peer a(kToneA);
        WebRtcSessionOptions far;
        far.capsTimeoutMs = 300;  // its payloader changes number under it
        Peer b(kToneB, far);
        connectPeers(a, b);
        if (QTest::currentTestFailed()) return;
        QVERIFY2(hears(a.heard, kToneB), qPrintable(a.heard.describe()));
        QList<QPair<int, int>> map;
        QString first;
        if (change == QLatin1String("renumbered")) {
            GstElement* farPay = b.element("rtpopuspay");
            QVERIFY(farPay);
            g_object_set(farPay, "pt", 96u, nullptr);
            map = {{111, 96}, {101, 97}};
            first = QStringLiteral("0");
        } else if (change == QLatin1String("reordered")) {
            first = QStringLiteral("0");
        } else {
            GstElement* farMux = b.element("rtpdtmfmux");
            QVERIFY(farMux);
            g_object_set(farMux, "ssrc", 0x5eed1234u, nullptr);
        }
        const int opus = change == QLatin1String("renumbered") ? 96 : 111;
        for (MediaDirection direction : {MediaDirection::SendOnly, MediaDirection::SendRecv}) {
            const QString offer = renumbered(await(b.session->createOffer(direction)), map, first);
            QVERIFY2(sdp::payloadType(offer, QStringLiteral("opus"), 48000) == opus, qPrintable(offer));
            const QString answer = await(a.session->createAnswer(offer, MediaDirection::SendRecv));
            QVERIFY2(sdp::payloadType(answer, QStringLiteral("opus"), 48000) == opus, qPrintable(answer));
            await(b.session->setRemoteAnswer(answer));
        }
        QVERIFY2(hears(a.heard, kToneB), qPrintable(a.heard.describe()));
        QVERIFY2(hears(b.heard, kToneA), qPrintable(b.heard.describe()));
        // It plays on, not a moment of it.
        QCOMPARE_GE(heardWindows(a.heard, kToneB, 1000), 22);
    }
};

QTEST_GUILESS_MAIN(WebRtcSessionReceiveTest)
#include "webrtc_session_receive_test.moc"
