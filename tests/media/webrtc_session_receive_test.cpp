// The receiving side of a media session against far ends that renumber,
// re-key or burst their stream: what the far end sends keeps playing.

#include "media/gst_support.h"
#include "media/sdp_text.h"
#include "media/webrtc_session.h"
#include "media/webrtc_session_factory.h"
#include "support/audio_probe.h"
#include "support/await.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <atomic>
#include <deque>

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

// Holds a live source's buffers and lets them go together at the end of
// each span of `periodMs` of their time: the far end's audio arrives in
// bursts, with its RTP time as captured (the source catches up with what
// it owes once let go). Runs on the source's thread.
struct Bursts {
    std::atomic<int> periodMs{0};  // 0: as the source delivers

    void watch(GstElement* source) {
        GstPad* pad = gst_element_get_static_pad(source, "src");
        gst_pad_add_probe(
            pad, GST_PAD_PROBE_TYPE_BUFFER,
            [](GstPad* pad, GstPadProbeInfo* info, gpointer data) -> GstPadProbeReturn {
                const qint64 period = qint64(static_cast<Bursts*>(data)->periodMs) * GST_MSECOND;
                GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
                GstElement* element = gst_pad_get_parent_element(pad);
                if (period <= 0 || !element || !GST_BUFFER_PTS_IS_VALID(buffer)) {
                    if (element) gst_object_unref(element);
                    return GST_PAD_PROBE_OK;
                }
                const qint64 release = (qint64(GST_BUFFER_PTS(buffer)) / period + 1) * period;
                for (;;) {
                    const GstClockTime now = gst_element_get_current_running_time(element);
                    if (!GST_CLOCK_TIME_IS_VALID(now) || qint64(now) >= release) break;
                    g_usleep(std::max<gulong>(1000, gulong((release - qint64(now)) / 1000)));
                }
                gst_object_unref(element);
                return GST_PAD_PROBE_OK;
            },
            this, nullptr);
        gst_object_unref(pad);
    }
};

// The latency (ms) of the jitter buffers of a session's pipeline, the
// largest; -1 when it has none yet.
int jitterLatency(const Peer& peer) {
    GstObject* pipeline = peer.input ? gst_element_get_parent(peer.input) : nullptr;
    if (!pipeline) return -1;
    int latency = -1;
    GstIterator* all = gst_bin_iterate_recurse(GST_BIN(pipeline));
    GValue item = G_VALUE_INIT;
    while (gst_iterator_next(all, &item) == GST_ITERATOR_OK) {
        auto* e = GST_ELEMENT(g_value_get_object(&item));
        GstElementFactory* factory = gst_element_get_factory(e);
        if (factory && g_strcmp0(GST_OBJECT_NAME(factory), "rtpjitterbuffer") == 0) {
            guint ms = 0;
            g_object_get(e, "latency", &ms, nullptr);
            latency = std::max(latency, int(ms));
        }
        g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(all);
    gst_object_unref(pipeline);
    return latency;
}

// Weak references to every element of a session's pipeline, the pipeline
// among them, with their names to tell which are left.
struct PipelineElements {
    std::deque<GWeakRef> refs;
    QStringList names;

    explicit PipelineElements(const Peer& peer) {
        GstObject* pipeline = peer.input ? gst_element_get_parent(peer.input) : nullptr;
        if (!pipeline) return;
        add(pipeline);
        GstIterator* all = gst_bin_iterate_recurse(GST_BIN(pipeline));
        GValue item = G_VALUE_INIT;
        while (gst_iterator_next(all, &item) == GST_ITERATOR_OK) {
            add(GST_OBJECT(g_value_get_object(&item)));
            g_value_reset(&item);
        }
        g_value_unset(&item);
        gst_iterator_free(all);
        gst_object_unref(pipeline);
    }
    ~PipelineElements() {
        for (auto& ref : refs)
            g_weak_ref_clear(&ref);
    }
    PipelineElements(const PipelineElements&) = delete;
    PipelineElements& operator=(const PipelineElements&) = delete;

    void add(GstObject* object) {
        g_weak_ref_init(&refs.emplace_back(), object);
        names << QString::fromUtf8(GST_OBJECT_NAME(object));
    }
    QStringList alive() {
        QStringList left;
        for (size_t i = 0; i < refs.size(); ++i)
            if (gpointer object = g_weak_ref_get(&refs[i])) {
                left << names.at(qsizetype(i));
                g_object_unref(object);
            }
        return left;
    }
};

// From B's tone changing (its source's property set) to A hearing the new
// one, in ms; -1 when it is not heard within the bound.
int toneChangeHeardAfter(Peer& speaker, const media::test::AudioProbe& ear, int frequency, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    g_object_set(speaker.input, "freq", double(frequency), nullptr);
    while (clock.elapsed() < timeoutMs) {
        if (std::abs(ear.dominant().first - frequency) <= 20) return int(clock.elapsed());
        QTest::qWait(2);
    }
    return -1;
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
        // A new source takes over once the old one has been quiet a moment,
        // so the tone first heard can be the old stream's last; from the
        // first 200 ms heard whole (the new stream playing), it plays on,
        // not a moment of it.
        QTRY_VERIFY_WITH_TIMEOUT(heardWindows(a.heard, kToneB, 200) == 5, 3000);
        QCOMPARE_GE(heardWindows(a.heard, kToneB, 1000), 22);
    }

    // A call that ends leaves none of its elements behind: not the far
    // streams' jitter buffers, nor the source of a microphone that fell
    // silent (each call would keep them otherwise).
    void closedCallLeavesNoElement_data() {
        QTest::addColumn<bool>("microphoneSilent");
        QTest::newRow("talking") << false;
        QTest::newRow("microphone silent") << true;
    }

    void closedCallLeavesNoElement() {
        QFETCH(bool, microphoneSilent);
        // A pause mid-call turns to silence after a second here, not after
        // the five seconds a loaded machine is given.
        WebRtcSessionOptions quick;
        quick.stalledCaptureMs = 1000;
        Peer a(kToneA, quick), b(kToneB);
        connectPeers(a, b);
        if (QTest::currentTestFailed()) return;
        QVERIFY2(hears(a.heard, kToneB), qPrintable(a.heard.describe()));
        QVERIFY2(hears(b.heard, kToneA), qPrintable(b.heard.describe()));
        if (microphoneSilent) {
            GstRef<GstPad> pad(gst_element_get_static_pad(a.input, "src"));
            gst_pad_add_probe(
                pad.get(), GST_PAD_PROBE_TYPE_BUFFER,
                [](GstPad*, GstPadProbeInfo*, gpointer) { return GST_PAD_PROBE_DROP; }, nullptr, nullptr);
            QTRY_VERIFY_WITH_TIMEOUT(a.session->isMicrophoneSilent(), 5000);
        }
        QVERIFY(a.element("rtpjitterbuffer") && b.element("rtpjitterbuffer"));
        PipelineElements near(a), far(b);
        QVERIFY(near.refs.size() > 10 && far.refs.size() > 10);
        a.session->close();
        a.session.reset();
        b.session.reset();
        QTRY_VERIFY2_WITH_TIMEOUT(
            near.alive().isEmpty() && far.alive().isEmpty(),
            qPrintable(QStringLiteral("left: %1; %2")
                           .arg(near.alive().join(QLatin1Char(' ')), far.alive().join(QLatin1Char(' ')))),
            3000);
    }

    // A far end that delivers its audio in bursts (800 ms of it at a time)
    // is heard all the time once the jitter buffer has grown to the bursts;
    // when the path is calm again the buffer shrinks back, and so does the
    // delay. On a calm path the buffer stays where it starts.
    void burstyFarEndIsHeard() {
        WebRtcSessionOptions near;
        near.jitterCalmMs = 2000;
        Peer a(kToneA, near);
        WebRtcSessionOptions far;
        far.audioProcessing = false;
        Peer b(kToneB, far);
        connectPeers(a, b);
        if (QTest::currentTestFailed()) return;
        Bursts bursts;
        bursts.watch(b.input);
        QVERIFY2(hears(a.heard, kToneB), qPrintable(a.heard.describe()));
        const int calmDelay = toneChangeHeardAfter(b, a.heard, 660, 2000);
        QVERIFY(calmDelay > 0);
        QCOMPARE_LE(jitterLatency(a), 60 + 40);

        bursts.periodMs = 800;
        QTest::qWait(2000);  // the first bursts, which the buffer grows to
        const int heard = heardWindows(a.heard, 660, 4000);
        const int burstLatency = jitterLatency(a);
        QVERIFY2(heard >= 90, qPrintable(QStringLiteral("%1 of 100 windows heard, the jitter buffer at %2 ms")
                                             .arg(heard)
                                             .arg(burstLatency)));
        // Grown to the bursts: to the latest packet's delay and a margin.
        // A burst's first packet waits up to the 800 ms, less what a loaded
        // machine's timer takes off its release (762 ms seen on two cores).
        QCOMPARE_GE(burstLatency, 700);

        bursts.periodMs = 0;
        QTRY_VERIFY_WITH_TIMEOUT(jitterLatency(a) <= 60 + 40, 10000);
        const int calmAgain = toneChangeHeardAfter(b, a.heard, 550, 3000);
        QVERIFY2(
            calmAgain > 0 && calmAgain < calmDelay + 150,
            qPrintable(
                QStringLiteral("heard after %1 ms, %2 ms before the bursts").arg(calmAgain).arg(calmDelay)));
    }
};

QTEST_GUILESS_MAIN(WebRtcSessionReceiveTest)
#include "webrtc_session_receive_test.moc"
