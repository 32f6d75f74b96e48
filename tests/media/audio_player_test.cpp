// The sound player: built-in assets decode, once and looped, volume, bad
// input, and playback on the chosen device of a private PulseAudio daemon.

#include "media/audio_player.h"
#include "media/gst_support.h"
#include "support/audio_probe.h"
#include "support/pulse_fixture.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

using namespace softdesk::media;

namespace {

// How long a stream may take to reach the sound server, or move or leave
// it, on a loaded machine: a file is decoded and prerolled first.
constexpr int kStreamWait = 20000;

}  // namespace

class AudioPlayerTest : public QObject {
    Q_OBJECT

    test::PulseFixture _pulse;
    QTemporaryDir _dir;

    QString writeFile(const QString& name, const QByteArray& bytes) {
        QFile f(_dir.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return f.fileName();
    }

    // A sink that takes the sound as fast as it decodes.
    static std::function<GstElement*()> fastSink(test::AudioProbe& probe) {
        return [&probe] {
            GstElement* sink = probe.makeSink();
            g_object_set(sink, "sync", FALSE, nullptr);
            return sink;
        };
    }

    QStringList sinkInputSinks() {
        QStringList result;
        for (const QString& line :
             _pulse.pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sink-inputs")})
                 .split('\n'))
            if (const QStringList f = line.split('\t'); f.size() > 1) result << f[1];
        return result;
    }

private slots:
    void initTestCase() {
        QVERIFY(_pulse.start());
        ensureGstInitialized();
    }

    void cleanupTestCase() { _pulse.stop(); }

    void builtInSoundsPlayOnce_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("seconds");
        // clang-format off
        QTest::newRow("ring-tone") << QStringLiteral("ringtone.mp3") << 3.0;
        QTest::newRow("ring-back") << QStringLiteral("ringing.mp3") << 5.0;
        QTest::newRow("busy") << QStringLiteral("busy.wav") << 3.0;
        // clang-format on
    }

    void builtInSoundsPlayOnce() {
        QFETCH(QString, name);
        QFETCH(double, seconds);
        test::AudioProbe probe;
        AudioPlayer player(nullptr, fastSink(probe));
        QSignalSpy finished(&player, &AudioPlayer::finished);
        QSignalSpy failed(&player, &AudioPlayer::error);
        QVERIFY(player.playAsset(name, false));
        QVERIFY(player.isPlaying());
        QVERIFY(finished.wait(5000));
        QCOMPARE(failed.count(), 0);
        QVERIFY(!player.isPlaying());
        // All of it, once (48 kHz at the sink; MP3 adds a little padding).
        const double played = double(probe.totalSamples()) / 48000.0;
        QVERIFY2(std::abs(played - seconds) < 0.15, qPrintable(QString::number(played)));
    }

    void loopsUntilStopped() {
        test::AudioProbe probe;
        AudioPlayer player(nullptr, fastSink(probe));
        QSignalSpy finished(&player, &AudioPlayer::finished);
        const QString file = writeFile(QStringLiteral("short.wav"), test::toneWav(1000, 0.2));
        QVERIFY(player.play(file, true));
        // Several rounds, and never finished.
        QTRY_VERIFY_WITH_TIMEOUT(probe.totalSamples() > size_t(48000 * 0.2 * 4), 5000);
        QCOMPARE(finished.count(), 0);
        QVERIFY(player.isPlaying());
        player.stop();
        QVERIFY(!player.isPlaying());
        const size_t atStop = probe.totalSamples();
        QTest::qWait(200);
        QCOMPARE(probe.totalSamples(), atStop);
        QCOMPARE(finished.count(), 0);
    }

    void playsAtTheVolume() {
        const QString file = writeFile(QStringLiteral("steady.wav"), test::toneWav(1000, 0.5));
        auto level = [&](double volume) {
            test::AudioProbe probe;
            AudioPlayer player(nullptr, fastSink(probe));
            QSignalSpy finished(&player, &AudioPlayer::finished);
            player.play(file, false, volume);
            finished.wait(3000);
            return probe.dominant(std::chrono::hours(1)).second;  // a file that ended
        };
        const double full = level(1.0);
        const double quarter = level(0.25);
        QVERIFY(full > 1000);
        QVERIFY2(std::abs(full / quarter - 4.0) < 0.4,
                 qPrintable(QStringLiteral("%1 %2").arg(full).arg(quarter)));
        QCOMPARE(level(0.0), 0.0);
    }

    void badInput() {
        AudioPlayer player;
        QVERIFY(!player.play(_dir.filePath(QStringLiteral("missing.mp3")), true));
        QVERIFY(!player.playAsset(QStringLiteral("missing.mp3"), false));
        QVERIFY(!player.play(_dir.path(), false));  // a folder
        QVERIFY(!player.isPlaying());
        // Not audio: the start works, then the player reports and releases.
        QSignalSpy failed(&player, &AudioPlayer::error);
        QVERIFY(player.play(writeFile(QStringLiteral("text.mp3"), QByteArray(4000, 'x')), false));
        QVERIFY(failed.wait(3000));
        QVERIFY(!player.isPlaying());
    }

    void playsOnTheChosenOutput() {
        const QString module = _pulse
                                   .pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                                           QStringLiteral("sink_name=softdesk_headset")})
                                   .trimmed();
        QString headset;
        for (const QString& line :
             _pulse.pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sinks")})
                 .split('\n'))
            if (line.contains(QLatin1String("softdesk_headset"))) headset = line.section('\t', 0, 0);
        QVERIFY(!headset.isEmpty());

        AudioPlayer player;
        player.setOutputDevice(QStringLiteral("softdesk_headset"));
        // A looping sound closes its stream and opens a new one at each
        // start over: each check reads the server once (a QTRY reads it
        // again after it held, and may fall in the gap).
        QStringList sinks;
        auto playsOn = [&](const QStringList& expected) { return (sinks = sinkInputSinks()) == expected; };
        QVERIFY(player.playAsset(QStringLiteral("ringing.mp3"), true, 0.5));
        QVERIFY2(QTest::qWaitFor([&] { return playsOn({headset}); }, kStreamWait),
                 qPrintable(sinks.join(',')));
        // A new start replaces the sound: still one stream.
        QVERIFY(player.playAsset(QStringLiteral("ringtone.mp3"), true, 0.5));
        QTest::qWait(300);
        QVERIFY2(QTest::qWaitFor([&] { return playsOn({headset}); }, kStreamWait),
                 qPrintable(sinks.join(',')));
        // Moving the output moves the sound that plays.
        player.setOutputDevice({});
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         sinks = sinkInputSinks();
                         return sinks.size() == 1 && sinks != QStringList{headset};
                     },
                     kStreamWait),
                 qPrintable(sinks.join(',')));
        player.stop();
        QTRY_VERIFY_WITH_TIMEOUT(sinkInputSinks().isEmpty(), kStreamWait);
        _pulse.pactl({QStringLiteral("unload-module"), module});
    }
};

QTEST_GUILESS_MAIN(AudioPlayerTest)
#include "audio_player_test.moc"
