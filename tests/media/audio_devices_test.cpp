// Audio devices against a private PulseAudio daemon: lists, hot-plug,
// defaults, the microphone check, and a live call moved between devices.
// Playback "succeeds" even without devices, so the checks read the lists and
// the server's own view of the streams.

#include "media/audio_devices.h"
#include "media/audio_player.h"
#include "media/gst_support.h"
#include "media/pulse_control.h"
#include "media/webrtc_session.h"
#include "media/webrtc_session_factory.h"
#include "support/audio_probe.h"
#include "support/await.h"
#include "support/pulse_fixture.h"

#include <QEventLoop>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace softdesk;
using namespace softdesk::media;
using sip::MediaDirection;

namespace {

using softdesk::test::await;

QStringList ids(const std::optional<QList<MediaDeviceInfo>>& devices) {
    QStringList result;
    if (devices)
        for (const auto& d : *devices)
            result << d.deviceId;
    return result;
}

}  // namespace

class AudioDevicesTest : public QObject {
    Q_OBJECT

    media::test::PulseFixture _pulse;

    // Index of a sink or source by name in "pactl list short ...".
    QString indexOf(const QString& what, const QString& name) {
        for (const QString& line :
             _pulse.pactl({QStringLiteral("list"), QStringLiteral("short"), what}).split('\n')) {
            const QStringList f = line.split('\t');
            if (f.size() > 1 && f[1] == name) return f[0];
        }
        return {};
    }

    // The devices (indexes) our streams ("sink-inputs"/"source-outputs") are on.
    QStringList streamDevices(const QString& what) {
        QStringList result;
        for (const QString& line :
             _pulse.pactl({QStringLiteral("list"), QStringLiteral("short"), what}).split('\n')) {
            const QStringList f = line.split('\t');
            if (f.size() > 1 && f[1] != _toneSink) result << f[1];
        }
        return result;
    }
    // The sink a test plays its tone into: that stream is not ours.
    QString _toneSink;

private slots:
    void initTestCase() { QVERIFY(_pulse.start()); }

    // The first case loads GStreamer itself; every other one finds it loaded.
    void init() {
        if (QTest::currentTestFunction() != QByteArrayLiteral("loadsTheEngineOffTheEventLoop"))
            ensureGstInitialized();
    }

    // The start-up's player and device list leave GStreamer to a thread of
    // its own: the loop (and so the SIP agent's registration) goes on while
    // it loads, here with a registry of its own, so every plugin is scanned
    // as at the first start after an install.
    void loadsTheEngineOffTheEventLoop() {
        if (gstReady()) QSKIP("GStreamer is already loaded in this process");
        QTemporaryDir registry;
        QVERIFY(registry.isValid());
        qputenv("GST_REGISTRY_1_0", registry.filePath(QStringLiteral("registry.bin")).toUtf8());
        AudioPlayer player;
        AudioDevices devices;
        QVERIFY(!gstReady());
        bool ready = false;
        auto waiting = [&]() -> QCoro::Task<> {
            QCoro::Task<> engine = devices.whenReady();
            co_await std::move(engine);
            ready = true;
        };
        QCoro::Task<> running = waiting();
        QVERIFY(!ready);  // not waited for on this thread
        QTRY_VERIFY_WITH_TIMEOUT(ready, 60000);
        QVERIFY(gstReady());
        QCOMPARE(ids(devices.inputs()), QStringList{QStringLiteral("softdesk_mic")});
    }

    void cleanupTestCase() { _pulse.stop(); }

    void listsInputsAndOutputs() {
        AudioDevices devices;
        const auto all = devices.enumerateDevices();
        QVERIFY(all);
        const QList<MediaDeviceInfo> expected = {
            {QStringLiteral("softdesk_mic"), QStringLiteral("Test-Microphone"), QStringLiteral("audioinput")},
            {QStringLiteral("softdesk_speaker"), QStringLiteral("Test-Speaker"),
             QStringLiteral("audiooutput")}};
        // The null sink's monitor is not an input.
        QCOMPARE(*all, expected);
        QCOMPARE(ids(devices.inputs()), QStringList{QStringLiteral("softdesk_mic")});
        QCOMPARE(ids(devices.outputs()), QStringList{QStringLiteral("softdesk_speaker")});
        QCOMPARE(devices.defaultInput().value_or(MediaDeviceInfo{}), expected[0]);
        QCOMPARE(devices.defaultOutput().value_or(MediaDeviceInfo{}), expected[1]);
    }

    void followsHotPlugAndSetsTheDefaultOutput() {
        AudioDevices devices;
        QSignalSpy changed(&devices, &AudioDevices::devicesChanged);
        const QString module = _pulse
                                   .pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                                           QStringLiteral("sink_name=softdesk_headset"),
                                           QStringLiteral("sink_properties=device.description=Headset")})
                                   .trimmed();
        QVERIFY(!module.isEmpty());
        QVERIFY(changed.wait(3000));
        QTRY_VERIFY(ids(devices.outputs()).contains(QStringLiteral("softdesk_headset")));

        QVERIFY(devices.setDefaultOutput(QStringLiteral("softdesk_headset")));
        QCOMPARE(devices.defaultOutput().value_or(MediaDeviceInfo{}).deviceId,
                 QStringLiteral("softdesk_headset"));
        QCOMPARE(devices.defaultOutput()->label, QStringLiteral("Headset"));
        // Only known outputs can become the default.
        QVERIFY(!devices.setDefaultOutput(QStringLiteral("softdesk_mic")));
        QVERIFY(!devices.setDefaultOutput(QStringLiteral("no_such_sink")));
        QCOMPARE(devices.defaultOutput()->deviceId, QStringLiteral("softdesk_headset"));
        QVERIFY(devices.setDefaultOutput(QStringLiteral("softdesk_speaker")));

        changed.clear();
        _pulse.pactl({QStringLiteral("unload-module"), module});
        QVERIFY(changed.wait(3000));
        QTRY_VERIFY(!ids(devices.outputs()).contains(QStringLiteral("softdesk_headset")));
    }

    void checksTheMicrophone_data() {
        QTest::addColumn<QString>("device");
        QTest::addColumn<bool>("works");
        // clang-format off
        QTest::newRow("default") << QString() << true;
        QTest::newRow("by id") << QStringLiteral("softdesk_mic") << true;
        QTest::newRow("unknown") << QStringLiteral("no_such_source") << false;
        // clang-format on
    }

    void checksTheMicrophone() {
        QFETCH(QString, device);
        QFETCH(bool, works);
        AudioDevices devices;
        QCOMPARE(await(devices.checkMicrophone(device, 3000)), works);
        // The capture is released: no stream stays on the server.
        QTRY_VERIFY(streamDevices(QStringLiteral("source-outputs")).isEmpty());
    }

    // A call whose capture delivers nothing tells what follows the devices
    // (a change of them), and the microphone check fails while it lasts;
    // once the capture delivers, both tell again and the check passes.
    void silentCallMicrophoneFailsTheCheck() {
        AudioDevices devices;
        QVERIFY(await(devices.checkMicrophone({}, 3000)));
        std::atomic<bool> stalled{true};
        WebRtcSessionOptions options;
        options.makeInput = [&stalled] { return media::test::makeStallableTone(440, &stalled); };
        options.makeOutput = [] { return gst_element_factory_make("fakesink", nullptr); };
        options.localAddresses = {QStringLiteral("127.0.0.1")};
        options.silentCaptureMs = options.stalledCaptureMs = options.silentReportMs = 1000;
        sip::MediaSessionConfig config;
        config.iceGatheringTimeoutMs = 1500;
        WebRtcSession session(config, options);
        QSignalSpy changed(&devices, &AudioDevices::devicesChanged);
        QSignalSpy silent(&session, &WebRtcSession::microphoneSilent);
        await(session.createOffer(MediaDirection::SendRecv));
        QVERIFY(silent.count() == 1 || silent.wait(3000));
        QVERIFY(changed.count() > 0 || changed.wait(1000));
        QVERIFY(!await(devices.checkMicrophone({}, 3000)));

        changed.clear();
        stalled = false;
        QVERIFY(silent.wait(3000));
        QVERIFY(changed.count() > 0 || changed.wait(1000));
        QVERIFY(await(devices.checkMicrophone({}, 3000)));

        // A call that ends while its capture is silent leaves nothing behind.
        stalled = true;
        QVERIFY(silent.wait(3000));
        QVERIFY(!await(devices.checkMicrophone({}, 3000)));
        session.close();
        QVERIFY(await(devices.checkMicrophone({}, 3000)));
    }

    void liveCallMovesBetweenDevices() {
        // A second output and an input that sounds a known tone.
        const QString sinkModule =
            _pulse
                .pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                        QStringLiteral("sink_name=softdesk_headset")})
                .trimmed();
        // The tone input is a null sink's monitor with a 660 Hz tone played
        // into it: PulseAudio's own sine source delivers too little, too late,
        // to a capture stream on a loaded machine.
        const QString toneModule =
            _pulse
                .pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                        QStringLiteral("sink_name=softdesk_tone")})
                .trimmed();
        GstElement* tone = gst_parse_launch(
            "audiotestsrc is-live=true freq=660 volume=0.5 ! audioconvert ! pulsesink device=softdesk_tone",
            nullptr);
        QVERIFY(tone);
        _toneSink = indexOf(QStringLiteral("sinks"), QStringLiteral("softdesk_tone"));
        gst_element_set_state(tone, GST_STATE_PLAYING);
        const auto stopTone = qScopeGuard([this, tone] {
            _toneSink.clear();
            gst_element_set_state(tone, GST_STATE_NULL);
            gst_object_unref(tone);
        });
        QVERIFY(!sinkModule.isEmpty() && !toneModule.isEmpty());

        // Ours uses the real devices; the far side is a test peer.
        WebRtcSessionOptions ours;
        ours.localAddresses = {QStringLiteral("127.0.0.1")};
        WebRtcSessionFactory factory(ours);
        sip::MediaSessionConfig config;
        config.iceGatheringTimeoutMs = 1500;
        auto session = factory.createSession(config);

        media::test::AudioProbe farHears;
        WebRtcSessionOptions far = ours;
        far.makeInput = [] { return media::test::makeTone(880); };
        far.makeOutput = [&] { return farHears.makeSink(); };
        WebRtcSession peer(config, far);

        QSignalSpy connected(session.get(), &sip::MediaSession::connected);
        const QString offer = await(session->createOffer(MediaDirection::SendRecv));
        await(session->setRemoteAnswer(await(peer.createAnswer(offer, MediaDirection::SendRecv))));
        QVERIFY(connected.count() == 1 || connected.wait(5000));

        const QString speaker = indexOf(QStringLiteral("sinks"), QStringLiteral("softdesk_speaker"));
        const QString headset = indexOf(QStringLiteral("sinks"), QStringLiteral("softdesk_headset"));
        const QString mic = indexOf(QStringLiteral("sources"), QStringLiteral("softdesk_mic"));
        const QString sine = indexOf(QStringLiteral("sources"), QStringLiteral("softdesk_tone.monitor"));
        // The playback stream opens with the far side's first audio: when it
        // is late, tell which step of both sides was.
        const auto steps = [&] {
            auto line = [](const char* side, const WebRtcSession::Timeline& t, qint64 from) {
                auto at = [from](qint64 stamp) {
                    return stamp ? QString::number(stamp - from) : QStringLiteral("-");
                };
                return QStringLiteral("%1: ice %2, dtls %3, first rtp %4, first decoded %5 ms")
                    .arg(QLatin1String(side), at(t.iceConnected), at(t.connected), at(t.firstRtp),
                         at(t.firstDecoded));
            };
            const auto a = static_cast<WebRtcSession*>(session.get())->timeline();
            return line("ours", a, a.described) + QStringLiteral("; ") +
                   line("far", peer.timeline(), a.described) + QStringLiteral("; streams: ") +
                   streamDevices(QStringLiteral("sink-inputs")).join(',');
        };
        // The far side's first audio may come seconds after the connection
        // on a loaded machine; the stream's device is what is checked here.
        QTRY_VERIFY2_WITH_TIMEOUT(static_cast<WebRtcSession*>(session.get())->timeline().firstDecoded != 0,
                                  qPrintable(steps()), 15000);
        QTRY_VERIFY2(streamDevices(QStringLiteral("sink-inputs")) == QStringList{speaker},
                     qPrintable(steps()));
        QTRY_COMPARE(streamDevices(QStringLiteral("source-outputs")), QStringList{mic});

        // Move the live call: the streams follow, and the far side now hears
        // the new input's tone.
        factory.setInputDevice(QStringLiteral("softdesk_tone.monitor"));
        factory.setOutputDevice(QStringLiteral("softdesk_headset"));
        QTRY_COMPARE(streamDevices(QStringLiteral("sink-inputs")), QStringList{headset});
        QTRY_COMPARE(streamDevices(QStringLiteral("source-outputs")), QStringList{sine});
        QVERIFY2(QTest::qWaitFor([&] { return std::abs(farHears.dominant().first - 660) <= 20; }, 8000),
                 qPrintable(farHears.describe()));

        // The far side's tone plays on the headset: record its monitor.
        media::test::AudioProbe headsetPlays;
        GstElement* record = gst_pipeline_new(nullptr);
        GstElement* src = gst_element_factory_make("pulsesrc", nullptr);
        g_object_set(src, "device", "softdesk_headset.monitor", nullptr);
        GstElement* convert = gst_element_factory_make("audioconvert", nullptr);
        GstElement* resample = gst_element_factory_make("audioresample", nullptr);
        GstElement* sink = headsetPlays.makeSink();
        g_object_set(sink, "sync", FALSE, nullptr);
        gst_bin_add_many(GST_BIN(record), src, convert, resample, sink, nullptr);
        QVERIFY(gst_element_link_many(src, convert, resample, sink, nullptr));
        gst_element_set_state(record, GST_STATE_PLAYING);
        const bool heard =
            QTest::qWaitFor([&] { return std::abs(headsetPlays.dominant().first - 880) <= 20; }, 8000);
        QStringList streams;
        for (const QString& line :
             _pulse.pactl({QStringLiteral("list"), QStringLiteral("sink-inputs")}).split('\n')) {
            const QString field = line.trimmed();
            if (field.startsWith(QLatin1String("Sink:")) || field.startsWith(QLatin1String("Corked:")) ||
                field.startsWith(QLatin1String("Mute:")) || field.startsWith(QLatin1String("media.name")))
                streams << field;
        }
        const QString played = headsetPlays.describe() + QStringLiteral("; streams: ") + streams.join(", ");
        gst_element_set_state(record, GST_STATE_NULL);
        gst_object_unref(record);
        QVERIFY2(heard, qPrintable(played));

        // Back to the defaults: the streams return, the call goes on.
        QSignalSpy failed(session.get(), &sip::MediaSession::failed);
        factory.setOutputDevice({});
        factory.setInputDevice({});
        QTRY_COMPARE(streamDevices(QStringLiteral("sink-inputs")), QStringList{speaker});
        QTRY_COMPARE(streamDevices(QStringLiteral("source-outputs")), QStringList{mic});
        factory.setInputDevice(QStringLiteral("softdesk_tone.monitor"));
        factory.setOutputDevice(QStringLiteral("softdesk_headset"));
        QCOMPARE(failed.count(), 0);

        // Later sessions start on the selected devices.
        auto next = factory.createSession(config);
        QCOMPARE(static_cast<WebRtcSession*>(next.get())->outputDeviceId(),
                 QStringLiteral("softdesk_headset"));
        QCOMPARE(static_cast<WebRtcSession*>(next.get())->inputDeviceId(),
                 QStringLiteral("softdesk_tone.monitor"));

        session->close();
        peer.close();
        QTRY_VERIFY(streamDevices(QStringLiteral("sink-inputs")).isEmpty());
        QTRY_VERIFY(streamDevices(QStringLiteral("source-outputs")).isEmpty());
        gst_element_set_state(tone, GST_STATE_NULL);
        _pulse.pactl({QStringLiteral("unload-module"), toneModule});
        _pulse.pactl({QStringLiteral("unload-module"), sinkModule});
    }

    // Last: points the process at a server that does not exist.
    void withoutAServer() {
        const QByteArray saved = qgetenv("PULSE_SERVER");
        qputenv("PULSE_SERVER", "unix:/nonexistent/softdesk-pulse");
        {
            AudioDevices devices;
            // A failure is not an empty list.
            QVERIFY(!devices.enumerateDevices());
            QVERIFY(!devices.inputs());
            QVERIFY(!devices.defaultOutput());
            QVERIFY(!devices.defaultInput());
            QVERIFY(!devices.setDefaultOutput(QStringLiteral("softdesk_speaker")));
            QVERIFY(!pulse::defaultDevices(500));
            QCOMPARE(await(devices.checkMicrophone({}, 2000)), false);
        }
        qputenv("PULSE_SERVER", saved);
    }
};

QTEST_GUILESS_MAIN(AudioDevicesTest)
#include "audio_devices_test.moc"
