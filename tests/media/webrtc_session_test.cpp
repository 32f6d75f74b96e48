// Two media sessions in one process, connected over loopback: audio both
// ways at the right frequency, DTMF both ways, hold and resume in the SDP
// text, mute without signalling, errors and teardown.

#include "media/webrtc_session.h"
#include "media/gst_support.h"
#include "media/latency_query_reclaimer.h"
#include "media/sdp_text.h"
#include "media/webrtc_session_factory.h"
#include "support/audio_probe.h"
#include "support/await.h"

#include <QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <mutex>

using namespace softdesk;
using namespace softdesk::media;
using sip::MediaDirection;

Q_DECLARE_METATYPE(MediaDirection)

namespace {

constexpr int kToneA = 440;  // what A sends
constexpr int kToneB = 880;  // what B sends

struct Peer {
    media::test::AudioProbe heard;
    std::unique_ptr<WebRtcSession> session;
    GstElement* input = nullptr;  // the session's, in its pipeline

    Peer(int tone, bool processing = true, int inactivityMs = 30000) {
        WebRtcSessionOptions options;
        options.makeInput = [this, tone] { return input = media::test::makeTone(tone); };
        options.makeOutput = [this] { return heard.makeSink(); };
        options.audioProcessing = processing;
        options.localAddresses = {QStringLiteral("127.0.0.1")};
        sip::MediaSessionConfig config;
        config.iceGatheringTimeoutMs = 1500;
        config.mediaInactivityMs = inactivityMs;
        session = std::make_unique<WebRtcSession>(config, options);
    }

    // Whether the gate in front of the network drops our audio now.
    bool gateCloses() const {
        GstObject* pipeline = input ? gst_element_get_parent(input) : nullptr;
        if (!pipeline) return false;
        GstElement* gate = gst_bin_get_by_name(GST_BIN(pipeline), "gate");
        gboolean drop = FALSE;
        if (gate) g_object_get(gate, "drop", &drop, nullptr);
        if (gate) gst_object_unref(gate);
        gst_object_unref(pipeline);
        return drop;
    }

    // The clock rate of the telephone events our DTMF source last sent
    // (0: none sent yet).
    int sentDtmfClockRate() const {
        GstObject* pipeline = input ? gst_element_get_parent(input) : nullptr;
        if (!pipeline) return 0;
        int rate = 0;
        GstIterator* all = gst_bin_iterate_elements(GST_BIN(pipeline));
        GValue item = G_VALUE_INIT;
        while (gst_iterator_next(all, &item) == GST_ITERATOR_OK) {
            auto* e = GST_ELEMENT(g_value_get_object(&item));
            GstElementFactory* factory = gst_element_get_factory(e);
            if (factory && g_strcmp0(GST_OBJECT_NAME(factory), "rtpdtmfsrc") == 0) {
                GstPad* pad = gst_element_get_static_pad(e, "src");
                if (GstCaps* caps = gst_pad_get_current_caps(pad)) {
                    gst_structure_get_int(gst_caps_get_structure(caps, 0), "clock-rate", &rate);
                    gst_caps_unref(caps);
                }
                gst_object_unref(pad);
            }
            g_value_reset(&item);
        }
        g_value_unset(&item);
        gst_iterator_free(all);
        gst_object_unref(pipeline);
        return rate;
    }
};

// Lines of an SDP without those that start so.
QString without(const QString& sdp, const QString& prefix) {
    QStringList lines = sdp.split(QStringLiteral("\r\n"));
    lines.removeIf([&](const QString& line) { return line.startsWith(prefix); });
    return lines.join(QStringLiteral("\r\n"));
}

// The lines that start so moved from the media to the session level.
QString toSession(const QString& sdp, const QString& prefix) {
    QStringList lines = sdp.split(QStringLiteral("\r\n"));
    QStringList moved;
    for (const QString& line : lines)
        if (line.startsWith(prefix) && !moved.contains(line)) moved << line;
    lines.removeIf([&](const QString& line) { return line.startsWith(prefix); });
    const auto media = std::find_if(lines.begin(), lines.end(),
                                    [](const QString& line) { return line.startsWith(QLatin1String("m=")); });
    lines.insert(media - lines.begin(), moved.join(QStringLiteral("\r\n")));
    return lines.join(QStringLiteral("\r\n"));
}

// Without one payload type: its lines and its place in the m-line.
QString withoutFormat(const QString& sdp, int pt) {
    QStringList lines =
        without(without(sdp, QStringLiteral("a=rtpmap:%1 ").arg(pt)), QStringLiteral("a=fmtp:%1 ").arg(pt))
            .split(QStringLiteral("\r\n"));
    for (QString& line : lines) {
        if (!line.startsWith(QLatin1String("m=audio "))) continue;
        QStringList formats = line.split(QLatin1Char(' '));
        const QStringList head = formats.mid(0, 3);
        formats = formats.mid(3);
        formats.removeAll(QString::number(pt));
        line = (head + formats).join(QLatin1Char(' '));
    }
    return lines.join(QStringLiteral("\r\n"));
}

// A description as other peers write it.
QString edited(const QString& sdp, const QString& edit) {
    if (edit == QLatin1String("no mid"))
        return without(without(sdp, QStringLiteral("a=mid:")), QStringLiteral("a=group:"));
    if (edit == QLatin1String("empty mid")) {
        QString text = without(sdp, QStringLiteral("a=group:"));
        return text.replace(QRegularExpression(QStringLiteral("a=mid:\\S+")), QStringLiteral("a=mid:"));
    }
    if (edit == QLatin1String("no fingerprint")) return without(sdp, QStringLiteral("a=fingerprint:"));
    if (edit == QLatin1String("fingerprint for the session"))
        return toSession(sdp, QStringLiteral("a=fingerprint:"));
    if (edit == QLatin1String("no ICE password")) return without(sdp, QStringLiteral("a=ice-pwd:"));
    if (edit == QLatin1String("ICE credentials for the session"))
        return toSession(toSession(sdp, QStringLiteral("a=ice-ufrag:")), QStringLiteral("a=ice-pwd:"));
    if (edit == QLatin1String("no setup")) return without(sdp, QStringLiteral("a=setup:"));
    if (edit == QLatin1String("setup for the session")) return toSession(sdp, QStringLiteral("a=setup:"));
    // As baresip writes it: credentials, fingerprint and role once, no mid.
    if (edit == QLatin1String("transport for the session"))
        return toSession(toSession(toSession(toSession(edited(sdp, QStringLiteral("no mid")),
                                                       QStringLiteral("a=ice-ufrag:")),
                                             QStringLiteral("a=ice-pwd:")),
                                   QStringLiteral("a=fingerprint:")),
                         QStringLiteral("a=setup:"));
    // As baresip writes its Opus: stereo both ways.
    if (edit == QLatin1String("stereo")) {
        QString text = sdp;
        return text.replace(QRegularExpression(QStringLiteral("a=fmtp:111 ([^\r]*)")),
                            QStringLiteral("a=fmtp:111 \\1;stereo=1;sprop-stereo=1"));
    }
    // Telephone events at one clock rate: at 8000 Hz only as baresip offers
    // them, at 48 kHz only as linphonec answers.
    if (edit == QLatin1String("8000 Hz events only")) return withoutFormat(sdp, 101);
    if (edit == QLatin1String("48 kHz events only")) return withoutFormat(sdp, 126);
    // As linphonec answers: our BUNDLE line copied, no mid, its source.
    if (edit == QLatin1String("group without mid")) return without(sdp, QStringLiteral("a=mid:"));
    return sdp;
}

using softdesk::test::await;

// Whether the session's own silence ever started (the capture switched).
bool silenceStarted(GstElement* input) {
    GstObject* pipeline = input ? gst_element_get_parent(input) : nullptr;
    if (!pipeline) return false;
    GstElement* silence = gst_bin_get_by_name(GST_BIN(pipeline), "silence");
    const bool started = silence && GST_STATE(silence) != GST_STATE_NULL;
    if (silence) gst_object_unref(silence);
    gst_object_unref(pipeline);
    return started;
}

// Waits until the probe's strongest frequency is the one expected (within
// the 10 Hz search step and Opus' error).
bool hears(const media::test::AudioProbe& probe, int frequency, int timeoutMs = 5000) {
    return QTest::qWaitFor(
        [&] {
            const auto [f, rms] = probe.dominant();
            return std::abs(f - frequency) <= 20;
        },
        timeoutMs);
}

// Falls silent (what was on the way drains: the loopback path is slower
// under a loaded machine, and an overloaded one stalls a streaming thread
// for a few hundred ms and then delivers the last buffers in a burst, so
// the drain ends with a second of silence in a row) and stays silent for
// the whole span.
bool staysSilent(const media::test::AudioProbe& probe, int spanMs) {
    QElapsedTimer drain;
    drain.start();
    QElapsedTimer quiet;
    quiet.start();
    while (quiet.elapsed() < 1000) {
        if (drain.elapsed() > 5000) return false;
        if (probe.dominant().first != 0) quiet.restart();
        QTest::qWait(20);
    }
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < spanMs) {
        if (const auto [f, rms] = probe.dominant(); f != 0) {
            qWarning("heard %d Hz at RMS %.0f after %lld ms", f, rms, clock.elapsed());
            return false;
        }
        QTest::qWait(50);
    }
    return true;
}

int threadCount() {
    return int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

// How often the threads whose name ends so have woken up, all together.
qint64 wakeUps(const QByteArray& nameSuffix) {
    qint64 total = 0;
    for (const QString& task :
         QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(task));
        if (!comm.open(QIODevice::ReadOnly) || !comm.readAll().trimmed().endsWith(nameSuffix)) continue;
        QFile status(QStringLiteral("/proc/self/task/%1/status").arg(task));
        if (!status.open(QIODevice::ReadOnly)) continue;
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("voluntary_ctxt_switches:")) total += line.mid(24).trimmed().toLongLong();
    }
    return total;
}

}  // namespace

// A live tone through the echo probe into a synchronised sink, with a
// count of the latency queries passing the probe's source pad that are
// still alive (each marked, and unmarked when freed).
struct EchoProbeRig {
    GstElement* pipeline = gst_pipeline_new(nullptr);
    GstElement* probe = makeElement("webrtcechoprobe");
    std::atomic<int> seen{0}, alive{0}, buffers{0};

    EchoProbeRig() {
        GstElement* src = makeElement("audiotestsrc");
        g_object_set(src, "is-live", TRUE, "samplesperbuffer", 960, nullptr);
        GstElement* caps = makeElement("capsfilter");
        GstCaps* raw =
            gst_caps_from_string("audio/x-raw,format=S16LE,rate=48000,channels=1,layout=interleaved");
        g_object_set(caps, "caps", raw, nullptr);
        gst_caps_unref(raw);
        GstElement* sink = makeElement("fakesink");
        g_object_set(sink, "sync", TRUE, nullptr);
        gst_bin_add_many(GST_BIN(pipeline), src, caps, probe, sink, nullptr);
        gst_element_link_many(src, caps, probe, sink, nullptr);
        GstPad* out = gst_element_get_static_pad(probe, "src");
        gst_pad_add_probe(
            out, GstPadProbeType(GST_PAD_PROBE_TYPE_QUERY_UPSTREAM | GST_PAD_PROBE_TYPE_PUSH),
            [](GstPad*, GstPadProbeInfo* info, gpointer data) -> GstPadProbeReturn {
                GstQuery* query = GST_PAD_PROBE_INFO_QUERY(info);
                static const GQuark mark = g_quark_from_static_string("echo-probe-rig");
                if (GST_QUERY_TYPE(query) != GST_QUERY_LATENCY ||
                    gst_mini_object_get_qdata(GST_MINI_OBJECT(query), mark))
                    return GST_PAD_PROBE_OK;
                auto* rig = static_cast<EchoProbeRig*>(data);
                ++rig->seen;
                ++rig->alive;
                gst_mini_object_set_qdata(GST_MINI_OBJECT(query), mark, rig,
                                          [](gpointer r) { --static_cast<EchoProbeRig*>(r)->alive; });
                return GST_PAD_PROBE_OK;
            },
            this, nullptr);
        gst_object_unref(out);
        GstPad* in = gst_element_get_static_pad(sink, "sink");
        gst_pad_add_probe(
            in, GST_PAD_PROBE_TYPE_BUFFER,
            [](GstPad*, GstPadProbeInfo*, gpointer data) -> GstPadProbeReturn {
                ++static_cast<EchoProbeRig*>(data)->buffers;
                return GST_PAD_PROBE_OK;
            },
            this, nullptr);
        gst_object_unref(in);
    }
    ~EchoProbeRig() {
        gst_element_set_state(pipeline, GST_STATE_NULL);
        gst_object_unref(pipeline);
    }
};

// The RTP time of the Opus packets that leave a session against the wall
// clock, from a probe on its transport's sink (the RTP header of SRTP is
// in the clear): the largest and the smallest lead of RTP time over wall
// time since the first packet.
struct SentRtpClock {
    std::mutex mutex;
    bool started = false;
    qint64 firstWallUs = 0;
    quint32 firstRtp = 0;
    double minLeadMs = 0, maxLeadMs = 0;
    int packets = 0;

    void take(const guint8* data, gsize size) {
        if (size < 12 || (data[0] >> 6) != 2 || (data[1] & 0x7f) != 111) return;
        const quint32 rtp = quint32(data[4]) << 24 | quint32(data[5]) << 16 | quint32(data[6]) << 8 | data[7];
        const qint64 now = g_get_monotonic_time();
        std::lock_guard lock(mutex);
        if (!started) {
            started = true;
            firstWallUs = now;
            firstRtp = rtp;
        }
        const double lead = double(quint32(rtp - firstRtp)) / 48.0 - double(now - firstWallUs) / 1000.0;
        minLeadMs = std::min(minLeadMs, lead);
        maxLeadMs = std::max(maxLeadMs, lead);
        ++packets;
    }

    // On every transport sink of the pipeline that holds `element`.
    bool watch(GstElement* element) {
        GstObject* pipeline = gst_element_get_parent(element);
        if (!pipeline) return false;
        int sinks = 0;
        GstIterator* all = gst_bin_iterate_recurse(GST_BIN(pipeline));
        GValue item = G_VALUE_INIT;
        while (gst_iterator_next(all, &item) == GST_ITERATOR_OK) {
            auto* e = GST_ELEMENT(g_value_get_object(&item));
            GstElementFactory* factory = gst_element_get_factory(e);
            if (factory && g_strcmp0(GST_OBJECT_NAME(factory), "nicesink") == 0) {
                GstPad* pad = gst_element_get_static_pad(e, "sink");
                gst_pad_add_probe(
                    pad, GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_BUFFER_LIST),
                    [](GstPad*, GstPadProbeInfo* info, gpointer data) -> GstPadProbeReturn {
                        auto* clock = static_cast<SentRtpClock*>(data);
                        auto takeBuffer = [clock](GstBuffer* buffer) {
                            GstMapInfo map;
                            if (!gst_buffer_map(buffer, &map, GST_MAP_READ)) return;
                            clock->take(map.data, map.size);
                            gst_buffer_unmap(buffer, &map);
                        };
                        if (GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_BUFFER_LIST) {
                            GstBufferList* list = GST_PAD_PROBE_INFO_BUFFER_LIST(info);
                            for (guint i = 0; i < gst_buffer_list_length(list); ++i)
                                takeBuffer(gst_buffer_list_get(list, i));
                        } else {
                            takeBuffer(GST_PAD_PROBE_INFO_BUFFER(info));
                        }
                        return GST_PAD_PROBE_OK;
                    },
                    this, nullptr);
                gst_object_unref(pad);
                ++sinks;
            }
            g_value_reset(&item);
        }
        g_value_unset(&item);
        gst_iterator_free(all);
        gst_object_unref(pipeline);
        return sinks > 0;
    }

    double spreadMs() {
        std::lock_guard lock(mutex);
        return maxLeadMs - minLeadMs;
    }
};

class WebRtcSessionTest : public QObject {
    Q_OBJECT

private:
    // A offers, B answers.
    void connectPeers(Peer& a, Peer& b, QString* offerOut = nullptr, QString* answerOut = nullptr) {
        QSignalSpy aConnected(a.session.get(), &sip::MediaSession::connected);
        QSignalSpy bConnected(b.session.get(), &sip::MediaSession::connected);
        const QString offer = await(a.session->createOffer(MediaDirection::SendRecv));
        const QString answer = await(b.session->createAnswer(offer, MediaDirection::SendRecv));
        await(a.session->setRemoteAnswer(answer));
        QVERIFY(aConnected.wait(5000) || aConnected.count() == 1);
        QVERIFY(bConnected.count() == 1 || bConnected.wait(5000));
        if (offerOut) *offerOut = offer;
        if (answerOut) *answerOut = answer;
    }

    void reNegotiate(Peer& offerer, MediaDirection offered, Peer& answerer, MediaDirection wanted,
                     QString* answerOut = nullptr) {
        const QString offer = await(offerer.session->createOffer(offered));
        QCOMPARE(sdp::direction(offer), offered);
        QVERIFY2(sdp::candidateCount(offer) > 0, qPrintable(offer));
        const QString answer = await(answerer.session->createAnswer(offer, wanted));
        await(offerer.session->setRemoteAnswer(answer));
        if (answerOut) *answerOut = answer;
    }

private slots:
    void initTestCase() {
        ensureGstInitialized();
        WebRtcSessionFactory::warmUp();
    }

    void audioFlowsBothWays() {
        Peer a(kToneA), b(kToneB);
        QString offer, answer;
        connectPeers(a, b, &offer, &answer);
        if (QTest::currentTestFailed()) return;
        // Negotiation as a SIP peer needs it: Opus, DTMF in both, complete
        // candidates, bundle.
        for (const QString& sdpText : {offer, answer}) {
            QVERIFY(sdp::payloadType(sdpText, QStringLiteral("opus"), 48000));
            QVERIFY2(sdp::payloadType(sdpText, QStringLiteral("telephone-event"), 48000),
                     qPrintable(sdpText));
            QVERIFY2(sdp::candidateCount(sdpText) > 0, qPrintable(sdpText));
            QVERIFY(sdpText.contains(QLatin1String("a=fmtp:101 0-15")));
            QVERIFY(sdpText.contains(QLatin1String("a=group:BUNDLE")));
        }
        QCOMPARE(sdp::setupRole(offer), QStringLiteral("actpass"));
        QCOMPARE(sdp::setupRole(answer), QStringLiteral("active"));
        QVERIFY(a.session->isDtmfNegotiated());
        QVERIFY(b.session->isDtmfNegotiated());
        QVERIFY2(hears(b.heard, kToneA), qPrintable(QString::number(b.heard.dominant().first)));
        QVERIFY2(hears(a.heard, kToneB), qPrintable(QString::number(a.heard.dominant().first)));
    }

    // Nothing of a call's random source ids stays in the process: GLib
    // keeps the caps field names webrtcbin would make of the far side's
    // a=ssrc attributes for good.
    void callsLeaveNoSourceNames() {
        QStringList names;
        {
            Peer a(kToneA), b(kToneB);
            QString offer, answer;
            connectPeers(a, b, &offer, &answer);
            if (QTest::currentTestFailed()) return;
            QVERIFY(hears(b.heard, kToneA));
            static const QRegularExpression source(QStringLiteral("a=ssrc:(\\d+) ([a-z]+):"));
            for (const QString& text : {offer, answer})
                for (auto it = source.globalMatch(text); it.hasNext();) {
                    const auto match = it.next();
                    names << QStringLiteral("ssrc-%1-%2").arg(match.captured(1), match.captured(2));
                }
        }
        QVERIFY(names.size() >= 2);
        for (const QString& name : names)
            QVERIFY2(!g_quark_try_string(name.toUtf8().constData()), qPrintable(name));
    }

    void dtmfBothWays() {
        Peer a(kToneA), b(kToneB);
        connectPeers(a, b);
        if (QTest::currentTestFailed()) return;
        QSignalSpy atB(b.session.get(), &WebRtcSession::dtmfReceived);
        QSignalSpy atA(a.session.get(), &WebRtcSession::dtmfReceived);
        QVERIFY(a.session->sendDtmf(QStringLiteral("159#*d")));
        QVERIFY(b.session->sendDtmf(QStringLiteral("0A")));
        auto digits = [](const QSignalSpy& spy) {
            QString s;
            for (const auto& args : spy)
                s += args.at(0).toChar();
            return s;
        };
        QTRY_COMPARE_WITH_TIMEOUT(digits(atB), QStringLiteral("159#*D"), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(digits(atA), QStringLiteral("0A"), 5000);
        // Audio goes on after the tones.
        QVERIFY(hears(b.heard, kToneA));
    }

    // Digits typed before the media is up (our answer sent, the far end's
    // not yet in) wait for it and then go.
    void dtmfBeforeTheMediaIsUpGoesOnceItIs() {
        Peer a(kToneA), b(kToneB);
        QSignalSpy atB(b.session.get(), &WebRtcSession::dtmfReceived);
        QSignalSpy atA(a.session.get(), &WebRtcSession::dtmfReceived);
        const QString offer = await(a.session->createOffer(MediaDirection::SendRecv));
        QVERIFY(a.session->sendDtmf(QStringLiteral("7")));
        const QString answer = await(b.session->createAnswer(offer, MediaDirection::SendRecv));
        QVERIFY(!b.session->isConnected());
        QVERIFY(b.session->sendDtmf(QStringLiteral("42")));
        await(a.session->setRemoteAnswer(answer));
        auto digits = [](const QSignalSpy& spy) {
            QString s;
            for (const auto& args : spy)
                s += args.at(0).toChar();
            return s;
        };
        QTRY_COMPARE_WITH_TIMEOUT(digits(atA), QStringLiteral("42"), 8000);
        QTRY_COMPARE_WITH_TIMEOUT(digits(atB), QStringLiteral("7"), 8000);
    }

    // The events a call settles, by what the offer carries (edited as other
    // peers write theirs): digits go both ways under the payload type and
    // at the clock rate settled, and later offers keep to those.
    void dtmfAtTheSettledClockRate_data() {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<int>("payloadType");
        QTest::addColumn<int>("clockRate");
        // clang-format off
        QTest::newRow("both rates") << QString() << 101 << 48000;
        QTest::newRow("48 kHz only") << QStringLiteral("48 kHz events only") << 101 << 48000;
        QTest::newRow("8000 Hz only") << QStringLiteral("8000 Hz events only") << 126 << 8000;
        // clang-format on
    }

    void dtmfAtTheSettledClockRate() {
        QFETCH(QString, edit);
        QFETCH(int, payloadType);
        QFETCH(int, clockRate);
        Peer a(kToneA), b(kToneB);
        QSignalSpy aConnected(a.session.get(), &sip::MediaSession::connected);
        QSignalSpy bConnected(b.session.get(), &sip::MediaSession::connected);
        const QString offer = edited(await(a.session->createOffer(MediaDirection::SendRecv)), edit);
        const QString answer = await(b.session->createAnswer(offer, MediaDirection::SendRecv));
        await(a.session->setRemoteAnswer(answer));
        QVERIFY(aConnected.count() == 1 || aConnected.wait(5000));
        QVERIFY(bConnected.count() == 1 || bConnected.wait(5000));
        const sdp::TelephoneEvent settled{payloadType, clockRate};
        QVERIFY(sdp::telephoneEvent(answer) == settled);
        QVERIFY(a.session->dtmfEvents() == settled);
        QVERIFY(b.session->dtmfEvents() == settled);

        // Either side's next offer carries the settled events alone.
        for (Peer* offerer : {&b, &a}) {
            const QString reOffer = await(offerer->session->createOffer(MediaDirection::SendRecv));
            QCOMPARE(reOffer.count(QLatin1String(" telephone-event/")), 1);
            QVERIFY2(sdp::telephoneEvent(reOffer) == settled, qPrintable(reOffer));
            Peer* answerer = offerer == &a ? &b : &a;
            await(offerer->session->setRemoteAnswer(
                await(answerer->session->createAnswer(reOffer, MediaDirection::SendRecv))));
            QVERIFY(answerer->session->dtmfEvents() == settled);
        }
        QSignalSpy atB(b.session.get(), &WebRtcSession::dtmfReceived);
        QSignalSpy atA(a.session.get(), &WebRtcSession::dtmfReceived);
        QVERIFY(a.session->sendDtmf(QStringLiteral("1#")));
        QVERIFY(b.session->sendDtmf(QStringLiteral("9")));
        QTRY_COMPARE_WITH_TIMEOUT(atB.count(), 2, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(atA.count(), 1, 5000);
        QCOMPARE(atB.at(1).at(0).toChar(), QLatin1Char('#'));
        QCOMPARE(atA.at(0).at(0).toChar(), QLatin1Char('9'));
        QCOMPARE(a.sentDtmfClockRate(), clockRate);
        QCOMPARE(b.sentDtmfClockRate(), clockRate);
    }

    // The far side's first packet is an event (A sends no audio: muted).
    // Our next offers (hold, resume) still go, and A's audio plays when it
    // comes.
    void reOffersWhenAnEventCameFirst() {
        Peer a(kToneA), b(kToneB);
        a.session->setMuted(true);
        connectPeers(a, b);
        if (QTest::currentTestFailed()) return;
        QSignalSpy atB(b.session.get(), &WebRtcSession::dtmfReceived);
        QVERIFY(a.session->sendDtmf(QStringLiteral("1")));
        QVERIFY(atB.wait(5000));
        try {
            b.session->setHold(true);
            reNegotiate(b, MediaDirection::SendOnly, a, MediaDirection::SendRecv);
            reNegotiate(b, MediaDirection::SendRecv, a, MediaDirection::SendRecv);
            b.session->setHold(false);
        } catch (const std::exception& e) {
            QFAIL(e.what());
        }
        a.session->setMuted(false);
        QVERIFY(hears(b.heard, kToneA));
        QVERIFY(hears(a.heard, kToneB));
    }

    void dtmfRefused_data() {
        QTest::addColumn<QString>("tones");
        // clang-format off
        QTest::newRow("empty") << QString();
        QTest::newRow("letter") << QStringLiteral("12E");
        QTest::newRow("space") << QStringLiteral("1 2");
        // clang-format on
    }

    void dtmfRefused() {
        QFETCH(QString, tones);
        Peer a(kToneA);
        // Not connected yet: nothing can be sent.
        QVERIFY(!a.session->sendDtmf(QStringLiteral("1")));
        Peer b(kToneB);
        connectPeers(a, b);
        if (QTest::currentTestFailed()) return;
        QVERIFY(!a.session->sendDtmf(tones));
    }

    void holdAndResume() {
        Peer a(kToneA), b(kToneB);
        connectPeers(a, b);
        if (QTest::currentTestFailed()) return;
        QVERIFY(hears(a.heard, kToneB));

        // A holds: its offer says sendonly, B answers recvonly and stops;
        // the held party hears nothing of A either.
        QString answer;
        a.session->setHold(true);
        reNegotiate(a, MediaDirection::SendOnly, b, MediaDirection::SendRecv, &answer);
        QCOMPARE(sdp::direction(answer), MediaDirection::RecvOnly);
        QCOMPARE(sdp::setupRole(answer), QStringLiteral("active"));
        QVERIFY(!b.session->isSending());
        QVERIFY(!a.session->isSending());
        QVERIFY(staysSilent(a.heard, 700));
        QVERIFY(staysSilent(b.heard, 700));

        // A resumes.
        reNegotiate(a, MediaDirection::SendRecv, b, MediaDirection::SendRecv, &answer);
        a.session->setHold(false);
        QCOMPARE(sdp::direction(answer), MediaDirection::SendRecv);
        QVERIFY(hears(a.heard, kToneB));
        QVERIFY(hears(b.heard, kToneA));

        // B holds with inactive, then resumes: the re-answers of the first
        // offerer keep its DTLS role (passive).
        reNegotiate(b, MediaDirection::Inactive, a, MediaDirection::SendRecv, &answer);
        QCOMPARE(sdp::direction(answer), MediaDirection::Inactive);
        QCOMPARE(sdp::setupRole(answer), QStringLiteral("passive"));
        QVERIFY(!a.session->isSending());
        QVERIFY(!b.session->isSending());
        QVERIFY(staysSilent(b.heard, 700));
        reNegotiate(b, MediaDirection::SendRecv, a, MediaDirection::SendRecv);
        QVERIFY(hears(b.heard, kToneA));
        QVERIFY(hears(a.heard, kToneB));
        QVERIFY(a.session->sendDtmf(QStringLiteral("7")));
        QSignalSpy atB(b.session.get(), &WebRtcSession::dtmfReceived);
        QVERIFY(atB.wait(3000));
    }

    // A far end gone without a word (closed, nothing sent) is found by the
    // silence of its media within the bound; a far end that talks, or is
    // held, is not; nor is one whose call did not ask for the watch (early
    // media of a ringing call).
    void farEndSilenceIsFound_data() {
        QTest::addColumn<QString>("far");
        // clang-format off
        QTest::newRow("far end gone") << "gone";
        QTest::newRow("far end talks") << "talks";
        QTest::newRow("far end held") << "held";
        QTest::newRow("far end gone, not watched") << "unwatched";
        // clang-format on
    }
    void farEndSilenceIsFound() {
        QFETCH(QString, far);
        constexpr int kBound = 1200;
        Peer a(kToneA, true, kBound), b(kToneB, true, 0);
        connectPeers(a, b);
        if (QTest::currentTestFailed()) return;
        QVERIFY(hears(a.heard, kToneB));
        QSignalSpy inactive(a.session.get(), &sip::MediaSession::mediaInactive);
        if (far == "unwatched") {
            b.session->close();
            QVERIFY(!inactive.wait(kBound * 3));
            return;
        }
        a.session->watchInactivity();
        if (far == "held") {
            a.session->setHold(true);
            reNegotiate(a, MediaDirection::SendOnly, b, MediaDirection::SendRecv);
        }
        QElapsedTimer since;
        since.start();
        if (far == "gone") b.session->close();
        if (far == "gone") {
            // Closing the far end may itself take a while under load, and
            // the signal may come while it does.
            QTRY_VERIFY_WITH_TIMEOUT(inactive.count() > 0, kBound * 4);
            QVERIFY2(since.elapsed() >= kBound - 100, qPrintable(QString::number(since.elapsed())));
            QTest::qWait(kBound);
            QCOMPARE(inactive.count(), 1);  // told once
        } else {
            QVERIFY(!inactive.wait(kBound * 3));
        }
    }

    // The far end re-offers first (its hold and resume); our own hold and
    // resume after it keep the DTLS role the call began with, and audio
    // flows both ways again. Each side keeps its own SDP origin.
    void ourReofferAfterThePeersKeepsRoleAndOrigin() {
        Peer a(kToneA), b(kToneB);
        QString firstOffer, firstAnswer;
        connectPeers(a, b, &firstOffer, &firstAnswer);
        if (QTest::currentTestFailed()) return;
        QCOMPARE(sdp::setupRole(firstAnswer), QStringLiteral("active"));  // A is passive
        QStringList fromA{firstOffer}, fromB{firstAnswer};
        // The far end re-offers as a browser does, with setup:actpass.
        QString answer;
        for (MediaDirection direction : {MediaDirection::SendOnly, MediaDirection::SendRecv}) {
            const QString offer =
                sdp::withSetupRole(await(b.session->createOffer(direction)), QStringLiteral("actpass"));
            answer = await(a.session->createAnswer(offer, MediaDirection::SendRecv));
            await(b.session->setRemoteAnswer(answer));
            QCOMPARE(sdp::setupRole(answer), QStringLiteral("passive"));
            fromA << answer;
            fromB << offer;
        }
        QVERIFY(hears(a.heard, kToneB));

        a.session->setHold(true);
        const QString holdOffer = await(a.session->createOffer(MediaDirection::SendOnly));
        QCOMPARE(sdp::setupRole(holdOffer), QStringLiteral("passive"));
        answer = await(b.session->createAnswer(holdOffer, MediaDirection::SendRecv));
        await(a.session->setRemoteAnswer(answer));
        fromA << holdOffer;
        fromB << answer;
        QVERIFY(staysSilent(b.heard, 700));

        const QString resumeOffer = await(a.session->createOffer(MediaDirection::SendRecv));
        QCOMPARE(sdp::setupRole(resumeOffer), QStringLiteral("passive"));
        answer = await(b.session->createAnswer(resumeOffer, MediaDirection::SendRecv));
        await(a.session->setRemoteAnswer(answer));
        a.session->setHold(false);
        fromA << resumeOffer;
        fromB << answer;
        QVERIFY(hears(b.heard, kToneA));
        QVERIFY(hears(a.heard, kToneB));

        // o=<user> <id> <version> ...: one id per side for the whole call,
        // versions one up with each description.
        auto origin = [](const QString& text) {
            for (const QString& line : text.split(QStringLiteral("\r\n")))
                if (line.startsWith(QLatin1String("o="))) return line.mid(2).split(QLatin1Char(' '));
            return QStringList();
        };
        for (const QStringList* side : {&fromA, &fromB}) {
            const QStringList first = origin(side->first());
            QCOMPARE(first.size(), 6);
            for (int i = 1; i < side->size(); ++i) {
                const QStringList o = origin(side->at(i));
                QCOMPARE(o.value(1), first[1]);
                QCOMPARE(o.value(2).toLongLong(), first[2].toLongLong() + i);
            }
        }
        QVERIFY(origin(fromA.first())[1] != origin(fromB.first())[1]);
    }

    // The far side's description as peers other than webrtcbin write it
    // (a SIP client or gateway that does not bundle sends no mid). What the
    // check before ringing accepts is answered with audio both ways; what it
    // refuses, the session refuses too.
    void farDescriptionsAsOtherPeersWriteThem_data() {
        QTest::addColumn<bool>("ofOffer");
        QTest::addColumn<QString>("edit");
        QTest::addColumn<bool>("usable");
        // clang-format off
        QTest::newRow("offer as made") << true << QString() << true;
        QTest::newRow("offer without mid") << true << QStringLiteral("no mid") << true;
        QTest::newRow("offer with an empty mid") << true << QStringLiteral("empty mid") << true;
        QTest::newRow("offer without fingerprint") << true << QStringLiteral("no fingerprint") << false;
        QTest::newRow("offer's fingerprint for the session") << true << QStringLiteral("fingerprint for the session") << true;
        QTest::newRow("offer without ICE password") << true << QStringLiteral("no ICE password") << false;
        QTest::newRow("offer's ICE credentials for the session") << true << QStringLiteral("ICE credentials for the session") << true;
        QTest::newRow("offer without setup") << true << QStringLiteral("no setup") << false;
        QTest::newRow("offer's setup for the session") << true << QStringLiteral("setup for the session") << true;
        QTest::newRow("offer's transport for the session") << true << QStringLiteral("transport for the session") << true;
        QTest::newRow("offer asking for stereo") << true << QStringLiteral("stereo") << true;
        QTest::newRow("answer asking for stereo") << false << QStringLiteral("stereo") << true;
        QTest::newRow("answer without mid") << false << QStringLiteral("no mid") << true;
        QTest::newRow("answer with an empty mid") << false << QStringLiteral("empty mid") << true;
        QTest::newRow("answer's ICE credentials for the session") << false << QStringLiteral("ICE credentials for the session") << true;
        QTest::newRow("answer's transport for the session") << false << QStringLiteral("transport for the session") << true;
        QTest::newRow("answer with our group but no mid") << false << QStringLiteral("group without mid") << true;
        // clang-format on
    }

    void farDescriptionsAsOtherPeersWriteThem() {
        QFETCH(bool, ofOffer);
        QFETCH(QString, edit);
        QFETCH(bool, usable);
        Peer a(kToneA), b(kToneB);
        QSignalSpy aConnected(a.session.get(), &sip::MediaSession::connected);
        QString offer = await(a.session->createOffer(MediaDirection::SendRecv));
        if (ofOffer) offer = edited(offer, edit);
        const QString unusable = sdp::unusableOffer(offer);
        QVERIFY2(unusable.isEmpty() == usable, qPrintable(unusable));
        QString answer;
        try {
            answer = await(b.session->createAnswer(offer, MediaDirection::SendRecv));
            QVERIFY2(usable, qPrintable(answer));
        } catch (const sip::MediaError& e) {
            QVERIFY2(!usable, e.what());
            QCOMPARE(QString::fromUtf8(e.what()), unusable);
            return;
        }
        // No mid in the offer, none in the answer (nor a group of them).
        const bool mids = !ofOffer || offer.contains(QRegularExpression(QStringLiteral("a=mid:\\S")));
        const bool editDropsMids =
            !edited(offer, edit).contains(QRegularExpression(QStringLiteral("a=mid:\\S")));
        QCOMPARE(answer.contains(QLatin1String("a=mid")), mids);
        QCOMPARE(answer.contains(QLatin1String("a=group:")), mids);
        if (!ofOffer) answer = edited(answer, edit);
        try {
            await(a.session->setRemoteAnswer(answer));
        } catch (const sip::MediaError& e) {
            QFAIL(e.what());
        }
        QVERIFY(aConnected.count() == 1 || aConnected.wait(5000));
        QVERIFY(hears(b.heard, kToneA));
        QVERIFY(hears(a.heard, kToneB));
        // The far side's hold and resume, written its way, go on with the
        // mids the call began with.
        for (MediaDirection direction : {MediaDirection::SendOnly, MediaDirection::SendRecv}) {
            const QString reoffer = edited(await(b.session->createOffer(direction)), edit);
            const QString reanswer = await(a.session->createAnswer(reoffer, MediaDirection::SendRecv));
            QCOMPARE(reanswer.contains(QLatin1String("a=mid")), !editDropsMids);
            await(b.session->setRemoteAnswer(reanswer));
            QVERIFY(direction == MediaDirection::SendRecv ? hears(b.heard, kToneA)
                                                          : staysSilent(b.heard, 300));
        }
    }

    // A far side that leaves the fingerprint and the DTLS role out of its
    // later descriptions once DTLS is up (linphonec's re-answers): hold and
    // resume either way go on with those the call began with.
    void laterFarDescriptionsWithoutDtlsAttributes_data() {
        QTest::addColumn<bool>("farAnswers");
        QTest::newRow("far re-answers") << true;
        QTest::newRow("far re-offers") << false;
    }

    void laterFarDescriptionsWithoutDtlsAttributes() {
        QFETCH(bool, farAnswers);
        Peer a(kToneA), b(kToneB);
        connectPeers(a, b);
        if (QTest::currentTestFailed()) return;
        QVERIFY(hears(a.heard, kToneB));
        auto stripped = [](const QString& sdp) {
            return without(without(sdp, QStringLiteral("a=fingerprint:")), QStringLiteral("a=setup:"));
        };
        for (MediaDirection direction : {MediaDirection::SendOnly, MediaDirection::SendRecv}) {
            try {
                if (farAnswers) {
                    const QString reoffer = await(a.session->createOffer(direction));
                    await(a.session->setRemoteAnswer(
                        stripped(await(b.session->createAnswer(reoffer, MediaDirection::SendRecv)))));
                } else {
                    const QString reoffer = stripped(await(b.session->createOffer(direction)));
                    await(b.session->setRemoteAnswer(
                        await(a.session->createAnswer(reoffer, MediaDirection::SendRecv))));
                }
            } catch (const sip::MediaError& e) {
                QFAIL(e.what());
            }
        }
        QVERIFY(hears(a.heard, kToneB));
        QVERIFY(hears(b.heard, kToneA));
    }

    // The far side's answer comes late (a phone rings before it answers):
    // what our capture made meanwhile is not sent in a burst once DTLS is
    // up, nor does the RTP time jump by the wait. The RTP time of what we
    // send follows the wall clock from the first packet on, as a far
    // jitter buffer expects of a live stream.
    void sendsNoBacklogOnceConnected() {
        Peer a(kToneA), b(kToneB);
        SentRtpClock sent;
        const QString offer = await(a.session->createOffer(MediaDirection::SendRecv));
        QVERIFY(sent.watch(a.input));
        QTest::qWait(1500);
        await(a.session->setRemoteAnswer(await(b.session->createAnswer(offer, MediaDirection::SendRecv))));
        QVERIFY(hears(b.heard, kToneA));
        QTest::qWait(1000);
        QVERIFY(sent.packets > 25);
        // A backlog or a jump would be the 1.5 s of the wait; a loaded
        // machine's scheduling is a fraction of it.
        QVERIFY2(sent.spreadMs() < 500,
                 qPrintable(QStringLiteral("RTP time against wall time spread %1 ms over %2 packets")
                                .arg(sent.spreadMs())
                                .arg(sent.packets)));
    }

    // When the far side holds us our audio stops as its offer arrives, not
    // once our answer is made; an offer that fails leaves it flowing.
    void farHoldStopsOurAudioAtOnce_data() {
        QTest::addColumn<MediaDirection>("offered");
        QTest::addColumn<bool>("fails");
        // clang-format off
        QTest::newRow("sendonly") << MediaDirection::SendOnly << false;
        QTest::newRow("inactive") << MediaDirection::Inactive << false;
        QTest::newRow("refused offer") << MediaDirection::SendOnly << true;
        // clang-format on
    }

    void farHoldStopsOurAudioAtOnce() {
        QFETCH(MediaDirection, offered);
        QFETCH(bool, fails);
        Peer a(kToneA), b(kToneB);
        connectPeers(a, b);
        if (QTest::currentTestFailed()) return;
        QVERIFY(hears(b.heard, kToneA));
        QVERIFY(!a.gateCloses());
        b.session->setHold(true);
        QString offer = await(b.session->createOffer(offered));
        // webrtcbin refuses a renamed m-section after the checks passed.
        if (fails)
            offer.replace(QRegularExpression(QStringLiteral("a=mid:\\S+")), QStringLiteral("a=mid:renamed"));
        auto answering = a.session->createAnswer(offer, MediaDirection::SendRecv);
        QVERIFY(a.gateCloses());
        QVERIFY(!a.session->isSending());
        if (fails) {
            QVERIFY_THROWS_EXCEPTION(sip::MediaError, await(std::move(answering)));
            QVERIFY(!a.gateCloses());
            QVERIFY(a.session->isSending());
            return;
        }
        await(b.session->setRemoteAnswer(await(std::move(answering))));
        QVERIFY(a.gateCloses());
        QVERIFY(staysSilent(b.heard, 300));
        // Resumed, it sends again once the answer is made.
        b.session->setHold(false);
        reNegotiate(b, MediaDirection::SendRecv, a, MediaDirection::SendRecv);
        QVERIFY(!a.gateCloses());
        QVERIFY(hears(b.heard, kToneA));
    }

    void muteSendsNothingWithoutSignalling() {
        Peer a(kToneA), b(kToneB);
        connectPeers(a, b);
        if (QTest::currentTestFailed()) return;
        QVERIFY(hears(b.heard, kToneA));
        a.session->setMuted(true);
        QVERIFY(a.session->isMuted());
        QVERIFY(staysSilent(b.heard, 700));
        QVERIFY(hears(a.heard, kToneB));  // the other way is untouched
        a.session->setMuted(false);
        QVERIFY(hears(b.heard, kToneA));
    }

    void badRemoteDescriptions_data() {
        QTest::addColumn<QString>("offer");
        QTest::addColumn<QString>("error");
        // clang-format off
        QTest::newRow("garbage") << QStringLiteral("hello") << QStringLiteral("no audio");
        QTest::newRow("no opus")
            << QStringLiteral(
                   "v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\ns=-\r\nt=0 0\r\nm=audio 9 UDP/TLS/RTP/SAVPF 0\r\n"
                   "c=IN IP4 127.0.0.1\r\na=rtpmap:0 PCMU/8000\r\n")
            << QStringLiteral("no common codec");
        // clang-format on
    }

    void badRemoteDescriptions() {
        QFETCH(QString, offer);
        QFETCH(QString, error);
        Peer b(kToneB);
        try {
            await(b.session->createAnswer(offer, MediaDirection::SendRecv));
            QFAIL("no error");
        } catch (const sip::MediaError& e) {
            QVERIFY2(QString::fromUtf8(e.what()).contains(error), e.what());
        }
        // An answer without an offer.
        try {
            await(b.session->setRemoteAnswer(offer));
            QFAIL("no error");
        } catch (const sip::MediaError&) {
        }
        // The session still works afterwards.
        Peer a(kToneA);
        connectPeers(a, b);
    }

    void closedSessionRefusesWork() {
        Peer a(kToneA);
        QSignalSpy failed(a.session.get(), &sip::MediaSession::failed);
        a.session->close();
        a.session->close();
        QVERIFY(a.session->isClosed());
        QVERIFY_THROWS_EXCEPTION(sip::MediaError, await(a.session->createOffer(MediaDirection::SendRecv)));
        QVERIFY(!a.session->sendDtmf(QStringLiteral("1")));
        QCOMPARE(failed.count(), 0);
    }

    void closeWhileGathering() {
        Peer a(kToneA);
        auto task = a.session->createOffer(MediaDirection::SendRecv);
        QTimer::singleShot(5, a.session.get(), [&] { a.session->close(); });
        QVERIFY_THROWS_EXCEPTION(sip::MediaError, await(std::move(task)));
    }

    void captureFailureIsReported() {
        WebRtcSessionOptions options;
        // A capture element that fails when it starts.
        options.makeInput = [] {
            GstElement* src = gst_element_factory_make("filesrc", nullptr);
            g_object_set(src, "location", "/nonexistent/softdesk-media-test", nullptr);
            return src;
        };
        options.makeOutput = [] { return gst_element_factory_make("fakesink", nullptr); };
        WebRtcSession session({}, options);
        QSignalSpy failed(&session, &sip::MediaSession::failed);
        QVERIFY_THROWS_EXCEPTION(sip::MediaError, await(session.createOffer(MediaDirection::SendRecv)));
    }

    // A capture device that delivers nothing (as a pipe source whose writer
    // stopped): calls either way still go, with silence, and the session
    // says so; once the device delivers, its audio goes, and when it stops
    // mid-call the call goes on with silence again.
    void silentMicrophoneCallsGoOn() {
        std::atomic<bool> stalled{true};
        auto stallable = [&stalled] { return media::test::makeStallableTone(kToneA, &stalled); };
        for (const bool weOffer : {true, false}) {
            stalled = true;
            media::test::AudioProbe heardFromA;
            WebRtcSessionOptions options;
            options.makeInput = stallable;
            options.makeOutput = [] { return gst_element_factory_make("fakesink", nullptr); };
            options.localAddresses = {QStringLiteral("127.0.0.1")};
            options.silentCaptureMs = options.stalledCaptureMs = options.silentReportMs = 1000;
            sip::MediaSessionConfig config;
            config.iceGatheringTimeoutMs = 1500;
            WebRtcSession a(config, options);
            QSignalSpy silent(&a, &WebRtcSession::microphoneSilent);
            Peer b(kToneB);
            QSignalSpy aConnected(&a, &sip::MediaSession::connected);
            try {
                if (weOffer) {
                    const QString offer = await(a.createOffer(MediaDirection::SendRecv));
                    await(a.setRemoteAnswer(await(b.session->createAnswer(offer, MediaDirection::SendRecv))));
                } else {
                    const QString offer = await(b.session->createOffer(MediaDirection::SendRecv));
                    await(b.session->setRemoteAnswer(await(a.createAnswer(offer, MediaDirection::SendRecv))));
                }
            } catch (const sip::MediaError& e) {
                QFAIL(e.what());
            }
            QVERIFY(aConnected.count() == 1 || aConnected.wait(5000));
            QVERIFY(a.isMicrophoneSilent());
            QCOMPARE(silent.count(), 1);
            QCOMPARE(silent.at(0).at(0).toBool(), true);
            // The far end receives A's silence.
            const size_t before = b.heard.totalSamples();
            QTRY_VERIFY_WITH_TIMEOUT(b.heard.totalSamples() > before + 48000 / 2, 5000);
            QCOMPARE(b.heard.dominant().first, 0);

            stalled = false;
            QVERIFY2(hears(b.heard, kToneA), qPrintable(b.heard.describe()));
            QTRY_COMPARE_WITH_TIMEOUT(silent.count(), 2, 3000);
            QCOMPARE(silent.at(1).at(0).toBool(), false);
            QVERIFY(!a.isMicrophoneSilent());

            stalled = true;
            QTRY_COMPARE_WITH_TIMEOUT(silent.count(), 3, 5000);
            QVERIFY(a.isMicrophoneSilent());
            const size_t later = b.heard.totalSamples();
            QTRY_VERIFY_WITH_TIMEOUT(b.heard.totalSamples() > later + 48000 / 2, 5000);
            a.close();
        }
    }

    // However long the session would wait for a device that has not
    // delivered yet, an offer that needs its caps does not wait on it; nor
    // when the capture watch starts the silence just as the wait for caps
    // ends (the two bounds alike: the silence's caps were still on their
    // way).
    void silentMicrophoneNeverHoldsTheOffer_data() {
        QTest::addColumn<int>("silentCaptureMs");
        QTest::newRow("the wait for caps ends first") << 60000;
        QTest::newRow("the watch ends as the wait does") << 500;
    }

    void silentMicrophoneNeverHoldsTheOffer() {
        QFETCH(int, silentCaptureMs);
        std::atomic<bool> stalled{true};
        WebRtcSessionOptions options;
        options.makeInput = [&stalled] { return media::test::makeStallableTone(kToneA, &stalled); };
        options.makeOutput = [] { return gst_element_factory_make("fakesink", nullptr); };
        options.localAddresses = {QStringLiteral("127.0.0.1")};
        options.capsTimeoutMs = 500;
        options.silentCaptureMs = silentCaptureMs;
        options.silentReportMs = 60000;
        WebRtcSession a({}, options);
        try {
            QVERIFY(!await(a.createOffer(MediaDirection::SendRecv)).isEmpty());
        } catch (const sip::MediaError& e) {
            QFAIL(e.what());
        }
        QVERIFY(a.isMicrophoneSilent());
        a.close();
    }

    // A working capture that is late to start or pauses mid-call (as under
    // load) is waited for: the capture does not switch to silence, and the
    // agent is not told of a silent microphone.
    void lateOrPausingMicrophoneIsWaitedFor_data() {
        QTest::addColumn<bool>("lateStart");
        QTest::newRow("first samples after 1.5 s") << true;
        QTest::newRow("a 1.5 s gap mid-call") << false;
    }

    void lateOrPausingMicrophoneIsWaitedFor() {
        QFETCH(bool, lateStart);
        std::atomic<bool> stalled{lateStart};
        GstElement* input = nullptr;
        WebRtcSessionOptions options;
        options.makeInput = [&] { return input = media::test::makeStallableTone(kToneA, &stalled); };
        options.makeOutput = [] { return gst_element_factory_make("fakesink", nullptr); };
        options.localAddresses = {QStringLiteral("127.0.0.1")};
        sip::MediaSessionConfig config;
        config.iceGatheringTimeoutMs = 1500;
        WebRtcSession a(config, options);
        QSignalSpy silent(&a, &WebRtcSession::microphoneSilent);
        QSignalSpy aConnected(&a, &sip::MediaSession::connected);
        Peer b(kToneB);
        auto pause = [&] {
            stalled = true;
            QTimer::singleShot(1500, &a, [&stalled] { stalled = false; });
        };
        if (lateStart) QTimer::singleShot(1500, &a, [&stalled] { stalled = false; });
        try {
            const QString offer = await(a.createOffer(MediaDirection::SendRecv));
            await(a.setRemoteAnswer(await(b.session->createAnswer(offer, MediaDirection::SendRecv))));
        } catch (const sip::MediaError& e) {
            QFAIL(e.what());
        }
        QVERIFY(aConnected.count() == 1 || aConnected.wait(5000));
        QVERIFY2(hears(b.heard, kToneA), qPrintable(b.heard.describe()));
        if (!lateStart) {
            pause();
            QTest::qWait(2000);
            QVERIFY2(hears(b.heard, kToneA), qPrintable(b.heard.describe()));
        }
        QTest::qWait(500);
        QVERIFY(!a.isMicrophoneSilent());
        QVERIFY(!silenceStarted(input));
        QCOMPARE(silent.count(), 0);
        a.close();
    }

    // A capture that stalls long enough for the silence to take over and
    // then hands on its backlog (a device thread that was held up):
    // what the encoder gets never goes back in time, or the far end takes
    // it for drift and holds seconds of audio.
    void returningMicrophoneKeepsTimeGoingOn() {
        // The device's blocks wait in a queue while held; one lets the
        // device be taken back, then the backlog follows.
        enum Hold { Pass, Held, PassOne };
        std::atomic<int> hold{Pass};
        GstElement* input = nullptr;
        WebRtcSessionOptions options;
        options.makeInput = [&] {
            input = gst_bin_new(nullptr);
            GstElement* tone = media::test::makeTone(kToneA);
            GstElement* backlog = gst_element_factory_make("queue", nullptr);
            g_object_set(backlog, "max-size-buffers", 0u, "max-size-bytes", 0u, "max-size-time", guint64(0),
                         nullptr);
            gst_bin_add_many(GST_BIN(input), tone, backlog, nullptr);
            gst_element_link(tone, backlog);
            GstPad* pad = gst_element_get_static_pad(backlog, "src");
            gst_element_add_pad(input, gst_ghost_pad_new("src", pad));
            gst_pad_add_probe(
                pad, GST_PAD_PROBE_TYPE_BUFFER,
                [](GstPad*, GstPadProbeInfo*, gpointer data) -> GstPadProbeReturn {
                    auto* hold = static_cast<std::atomic<int>*>(data);
                    int expected = PassOne;
                    if (hold->compare_exchange_strong(expected, Held)) return GST_PAD_PROBE_OK;
                    while (*hold == Held)
                        g_usleep(2000);
                    return GST_PAD_PROBE_OK;
                },
                &hold, nullptr);
            gst_object_unref(pad);
            return input;
        };
        options.makeOutput = [] { return gst_element_factory_make("fakesink", nullptr); };
        options.audioProcessing = false;
        options.localAddresses = {QStringLiteral("127.0.0.1")};
        options.silentCaptureMs = options.stalledCaptureMs = options.silentReportMs = 500;
        sip::MediaSessionConfig config;
        config.iceGatheringTimeoutMs = 1500;
        WebRtcSession a(config, options);
        // A failed check must not leave the device's thread held at close.
        const auto release = qScopeGuard([&hold] { hold = Pass; });
        QSignalSpy silent(&a, &WebRtcSession::microphoneSilent);
        Peer b(kToneB);
        try {
            const QString offer = await(a.createOffer(MediaDirection::SendRecv));
            await(a.setRemoteAnswer(await(b.session->createAnswer(offer, MediaDirection::SendRecv))));
        } catch (const sip::MediaError& e) {
            QFAIL(e.what());
        }
        // What the encoder gets from the capture.
        struct Seen {
            std::mutex lock;
            qint64 until = -1;
            int backwards = 0;
        } seen;
        GstObject* pipeline = gst_element_get_parent(input);
        GstElement* microphone = gst_bin_get_by_name(GST_BIN(pipeline), "microphone");
        GstPad* out = gst_element_get_static_pad(microphone, "src");
        GstPad* encoder = gst_pad_get_peer(out);
        gst_pad_add_probe(
            encoder, GST_PAD_PROBE_TYPE_BUFFER,
            [](GstPad*, GstPadProbeInfo* info, gpointer data) -> GstPadProbeReturn {
                auto* seen = static_cast<Seen*>(data);
                GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
                const auto end = qint64(GST_BUFFER_PTS(buffer) + GST_BUFFER_DURATION(buffer));
                std::lock_guard guard(seen->lock);
                if (end <= seen->until) ++seen->backwards;
                seen->until = std::max(seen->until, end);
                return GST_PAD_PROBE_OK;
            },
            &seen, nullptr);
        for (GstObject* o : {GST_OBJECT(encoder), GST_OBJECT(out), GST_OBJECT(microphone), pipeline})
            gst_object_unref(o);
        QVERIFY2(hears(b.heard, kToneA), qPrintable(b.heard.describe()));

        hold = Held;
        QTRY_COMPARE_WITH_TIMEOUT(silent.count(), 1, 3000);
        QTest::qWait(300);
        hold = PassOne;
        QTRY_COMPARE_WITH_TIMEOUT(silent.count(), 2, 3000);
        hold = Pass;
        QVERIFY2(hears(b.heard, kToneA), qPrintable(b.heard.describe()));
        QTest::qWait(300);
        {
            std::lock_guard guard(seen.lock);
            QCOMPARE(seen.backwards, 0);
        }
        a.close();
    }

    void teardownLeavesNoThreads() {
        // Warm the process's pools, then the same work again must not grow
        // the thread count: each call's threads end with it.
        auto oneCall = [this] {
            Peer a(kToneA), b(kToneB);
            connectPeers(a, b);
            QVERIFY(hears(b.heard, kToneA));
            a.session->close();
            b.session.reset();
        };
        oneCall();
        QTest::qWait(200);
        const int baseline = threadCount();
        for (int i = 0; i < 3; ++i)
            oneCall();
        QTRY_VERIFY_WITH_TIMEOUT(threadCount() <= baseline + 2, 3000);
    }

    // Once ICE has nominated its pair the agents' threads have nothing to do:
    // libnice's check timer stops soon instead of ticking for seconds.
    void iceGoesQuietOnceNominated() {
        Peer a(kToneA), b(kToneB);
        connectPeers(a, b);
        QVERIFY(hears(b.heard, kToneA));
        QTest::qWait(1500);
        const qint64 before = wakeUps(":ice");
        QTest::qWait(1000);
        // Ticking, the two agents wake 200 times a second.
        QCOMPARE_LE(wakeUps(":ice") - before, 10);
    }

    void echoProbeLeavesNoLatencyQuery() {
        // The echo probe of the installed plugins keeps the latency query it
        // makes when the pipeline's latency is set; the reclaimer frees what
        // is left once the pipeline is down.
        EchoProbeRig rig;
        LatencyQueryReclaimer reclaimer;
        reclaimer.watch(rig.probe);
        gst_element_set_state(rig.pipeline, GST_STATE_PLAYING);
        QTRY_VERIFY_WITH_TIMEOUT(rig.buffers >= 3, 5000);
        gst_element_set_state(rig.pipeline, GST_STATE_NULL);
        QVERIFY(rig.seen >= 1);
        reclaimer.reclaim();
        QCOMPARE(rig.alive.load(), 0);
        // Nothing is freed twice: a second pass finds nothing.
        QCOMPARE(reclaimer.reclaim(), 0);
    }

    void reclaimerLeavesQueriesTheirOwnersFreed() {
        EchoProbeRig rig;
        LatencyQueryReclaimer reclaimer;
        reclaimer.watch(rig.probe);
        GstPad* out = gst_element_get_static_pad(rig.probe, "src");
        for (int i = 0; i < 3; ++i) {
            GstQuery* query = gst_query_new_latency();
            gst_pad_query(out, query);
            gst_query_unref(query);
        }
        gst_object_unref(out);
        QCOMPARE(rig.seen.load(), 3);
        QCOMPARE(rig.alive.load(), 0);
        QCOMPARE(reclaimer.reclaim(), 0);
    }
};

QTEST_GUILESS_MAIN(WebRtcSessionTest)
#include "webrtc_session_test.moc"
