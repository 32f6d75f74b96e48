// The audio-device provider against a private PulseAudio daemon (a null
// sink and a null source): the lists and defaults as the application's
// records, the routing of the call audio by device type, the change
// listeners, and the failure answers.

#include "data_providers/system_data_providers/audio_devices_data_provider.h"
#include "media/webrtc_session_factory.h"
#include "support/await.h"
#include "support/log_capture.h"
#include "support/pulse_fixture.h"
#include "support/test_main.h"

#include <QTest>

#include <stdexcept>

using namespace softdesk;

namespace {

// "none", or each device as "id: ..., label: ..., type: ...".
QStringList describe(const std::optional<QList<AudioDevice>>& devices) {
    // A failed query becomes a list with the one entry "none", while an empty list of devices
    // stays empty. The tests depend on this to tell a missing server from a server without
    // devices.
    if (!devices) return {QStringLiteral("none")};
    QStringList out;
    for (const AudioDevice& d : *devices)
        out << d.toString();
    return out;
}

// The same mark for a single device, so a missing default shows as text in a failed comparison.
QString describe(const std::optional<AudioDevice>& device) {
    return device ? device->toString() : QStringLiteral("none");
}

// Id, label and type as the provider must report them: the id is PulseAudio's name of the sink or
// source, the label its description. The speaker and the microphone must match what the fixture
// sets up.
const AudioDevice kSpeaker{"softdesk_speaker", "Test-Speaker", AudioDeviceType::output};
const AudioDevice kHeadset{"softdesk_headset", "Headset", AudioDeviceType::output};
const AudioDevice kMic{"softdesk_mic", "Test-Microphone", AudioDeviceType::input};

}  // namespace

// The slots share one daemon, so a slot that adds or removes a device has to put things back
// before it ends. cleanup() restores just the default output.
class AudioDevicesDataProviderTest : public QObject {
    Q_OBJECT

    media::test::PulseFixture _pulse;
    // The module index as pactl prints it, needed to unload the headset. It is valid for one load,
    // so a reload must store the new one.
    QString _headsetModule;

    // Asks the daemon through pactl and not through the provider, so the check does not rest on
    // the code under test. Any text other than "sink" asks for the default source.
    QString pactlDefault(const QString& what) {
        return _pulse
            .pactl(
                {what == "sink" ? QStringLiteral("get-default-sink") : QStringLiteral("get-default-source")})
            .trimmed();
    }

    // The module that made a device, from "pactl list short modules".
    QString moduleWith(const QString& argument) {
        // A line holds the index, the module name and its arguments, parted by tabs. The size
        // check passes over lines without arguments and the empty last line; the first match wins,
        // and no match gives an empty text.
        for (const QString& line :
             _pulse.pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("modules")})
                 .split('\n')) {
            const QStringList f = line.split('\t');
            if (f.size() > 2 && f[2].contains(argument)) return f[0];
        }
        return {};
    }

private slots:
    void initTestCase() {
        // The daemon must be up before the first pactl call below.
        QVERIFY(_pulse.start());
        // A successful load-module prints the index of the new module with a line break, hence the
        // trim.
        _headsetModule = _pulse
                             .pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                                     QStringLiteral("sink_name=softdesk_headset"),
                                     QStringLiteral("sink_properties=device.description=Headset")})
                             .trimmed();
        // An empty index means the load failed, and the tests that expect two outputs could not
        // work.
        QVERIFY(!_headsetModule.isEmpty());
        // The default is set explicitly, so that it does not depend on which sink the daemon picks
        // after a new one appears.
        _pulse.pactl({QStringLiteral("set-default-sink"), QStringLiteral("softdesk_speaker")});
    }

    void cleanupTestCase() { _pulse.stop(); }

    // Each row starts from the speaker as the default output.
    void cleanup() { _pulse.pactl({QStringLiteral("set-default-sink"), QStringLiteral("softdesk_speaker")}); }

    void listsTheDevicesAndTheDefaults() {
        AudioDevicesDataProvider provider;
        // Tries again until the list is complete, since the first answer may come before the
        // devices are known. The order counts as well: the speaker before the headset.
        QTRY_COMPARE(describe(provider.getOutputDevices()),
                     (QStringList{kSpeaker.toString(), kHeadset.toString()}));
        // PulseAudio gives each sink a monitor source. With two sinks running, a list of just the
        // microphone shows that the monitors are left out.
        QCOMPARE(describe(provider.getInputDevices()), QStringList{kMic.toString()});
        QCOMPARE(describe(provider.getDefaultOutputDevice()), kSpeaker.toString());
        QCOMPARE(describe(provider.getDefaultInputDevice()), kMic.toString());
        // This platform has no connected or speaker-phone devices.
        QVERIFY(!provider.getConnectedOutputDevice() && !provider.getConnectedInputDevice());
        QVERIFY(!provider.getSpeakerPhoneOutputDevice() && !provider.getSpeakerPhoneInputDevice());
        QVERIFY(test::await(provider.checkAudioDevicesAreAvailable()));
    }

    // A device reaches the calls and, for an output, becomes the system's
    // default; a device of the wrong type changes nothing and is logged.
    void setsADeviceOfTheRightType_data() {
        // This column picks the setter; id and type make up the device given to it. The rest is
        // what must hold afterwards, with an empty text for "not routed" or "no error".
        QTest::addColumn<bool>("asOutput");
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("routedOutput");
        QTest::addColumn<QString>("routedInput");
        QTest::addColumn<QString>("defaultSink");
        QTest::addColumn<QString>("error");
        const int in = int(AudioDeviceType::input), out = int(AudioDeviceType::output),
                  unknown = int(AudioDeviceType::unknown);
        // clang-format off
        QTest::newRow("output as output") << true << "softdesk_headset" << out
            << "softdesk_headset" << "" << "softdesk_headset" << "";
        QTest::newRow("input as output") << true << "softdesk_mic" << in
            << "" << "" << "softdesk_speaker" << "Wrong device type: input";
        // The headset is a real output here, and still it is refused: the type in the record
        // decides, not what the id stands for.
        QTest::newRow("unknown as output") << true << "softdesk_headset" << unknown
            << "" << "" << "softdesk_speaker" << "Wrong device type: unknown";
        // An accepted input goes to the calls alone; the default output stays the speaker.
        QTest::newRow("input as input") << false << "softdesk_mic" << in
            << "" << "softdesk_mic" << "softdesk_speaker" << "";
        QTest::newRow("output as input") << false << "softdesk_headset" << out
            << "" << "" << "softdesk_speaker" << "Wrong device type: output";
        // clang-format on
    }
    void setsADeviceOfTheRightType() {
        QFETCH(bool, asOutput);
        QFETCH(QString, id);
        QFETCH(int, type);
        QFETCH(QString, routedOutput);
        QFETCH(QString, routedInput);
        QFETCH(QString, defaultSink);
        QFETCH(QString, error);
        // Read before the change, because the table does not say which source is the default. The
        // default sink needs no such step, since cleanup() sets it after each row.
        const QString defaultSource = pactlDefault("source");
        // Declared before the provider, which gets its address: locals are destroyed in reverse
        // order, so the factory outlives the provider.
        media::WebRtcSessionFactory calls;
        AudioDevicesDataProvider provider(&calls);
        // The label matches no device, so the rows that succeed show that the id is enough to find
        // it.
        const AudioDevice device{id, "label", AudioDeviceType(type)};
        // Starts right before the call, so that lines from building the provider are not counted.
        test::LogCapture logs;
        if (asOutput)
            provider.setOutputDevice(device);
        else
            provider.setInputDevice(device);
        // Both directions are checked in each row, so a device routed to the wrong side fails as
        // well.
        QCOMPARE(calls.outputDevice(), routedOutput);
        QCOMPARE(calls.inputDevice(), routedInput);
        QCOMPARE(pactlDefault("sink"), defaultSink);
        // The system's default input is never changed.
        QCOMPARE(pactlDefault("source"), defaultSource);
        const QString tag =
            asOutput ? "AudioDevicesDataProvider:setOutputDevice" : "AudioDevicesDataProvider:setInputDevice";
        // A refusal is logged exactly once, and an accepted device leaves no error line under this
        // tag.
        QCOMPARE(logs.linesMatching("[E] " + tag).size(), error.isEmpty() ? 0 : 1);
        if (!error.isEmpty()) QVERIFY(logs.linesMatching("[E] " + tag).first().endsWith("ERROR: " + error));
    }

    // Every listener hears each change, in registration order, even after one
    // that fails; removed and absent ones do not.
    void listenersHearDeviceChanges() {
        AudioDevicesDataProvider provider;
        QStringList heard;
        // Throws after it has recorded itself. It is registered first, so "last" is heard only if
        // the provider catches the exception and goes on.
        auto failing = std::make_shared<AudioDevicesChangeListener>(AudioDevicesChangeListener{[&] {
            heard << "failing";
            throw std::runtime_error("listener failed");
        }});
        auto removed = std::make_shared<AudioDevicesChangeListener>(
            AudioDevicesChangeListener{[&] { heard << "removed"; }});
        auto last = std::make_shared<AudioDevicesChangeListener>(
            AudioDevicesChangeListener{[&] { heard << "last"; }});
        provider.addListener(failing);
        // A null listener is ignored and not stored, so the loop over the listeners never meets
        // one.
        provider.addListener(nullptr);
        provider.addListener(removed);
        provider.addListener(last);
        provider.removeListener(removed);
        provider.removeListener(nullptr);
        // A listener is removed by identity: this new one was never added, so it takes nothing
        // away.
        provider.removeListener(std::make_shared<AudioDevicesChangeListener>());
        // Of the four listeners passed in, the null one was not stored and one was removed, which
        // leaves "failing" and "last".
        QCOMPARE(provider.listenerCount(), 2);

        test::LogCapture logs;
        // A new sink is a real change in the daemon, so the notice takes the whole way from
        // PulseAudio to the listeners.
        const QString module = _pulse
                                   .pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                                           QStringLiteral("sink_name=softdesk_usb")})
                                   .trimmed();
        QVERIFY(!module.isEmpty());
        // The notice comes through the event loop, which this macro keeps running while it waits.
        QTRY_VERIFY(heard.size() >= 2);
        // One change may come as several notices; each reaches both, in order.
        QCOMPARE(heard.size() % 2, 0);
        // Takes the record in pairs: two notices give "failing", "last", "failing", "last",
        // checked at 0 and at 2.
        for (qsizetype i = 0; i < heard.size(); i += 2)
            QCOMPARE(heard.mid(i, 2), (QStringList{"failing", "last"}));
        QVERIFY(!logs.linesMatching("[E] AudioDevicesDataProvider:AudioDevicesChangeListener").isEmpty());
        QVERIFY(logs.linesMatching("[E] AudioDevicesDataProvider:AudioDevicesChangeListener")
                    .first()
                    .endsWith("listener failed"));
        // The extra sink must go again, or noDefaultWithoutOutputs would never see an empty list.
        _pulse.pactl({QStringLiteral("unload-module"), module});
    }

    // An empty list is no failure: no default output without outputs, and
    // the inputs are not affected.
    void noDefaultWithoutOutputs() {
        // This class did not load the speaker's module, so its index has to be looked up by the
        // sink name.
        const QString speakerModule = moduleWith("sink_name=softdesk_speaker");
        QVERIFY(!speakerModule.isEmpty());
        _pulse.pactl({QStringLiteral("unload-module"), speakerModule});
        _pulse.pactl({QStringLiteral("unload-module"), _headsetModule});
        AudioDevicesDataProvider provider;
        // Waits for a list that is empty, not for "none": the server still answers, it just has no
        // outputs. PulseAudio may need a moment to drop the sinks.
        QTRY_COMPARE(describe(provider.getOutputDevices()), QStringList{});
        // Starts after the polling above, so the single warning counted below comes from the one
        // call for the default output.
        test::LogCapture logs;
        QCOMPARE(describe(provider.getDefaultOutputDevice()), QStringLiteral("none"));
        QCOMPARE(
            logs.linesMatching("[W] AudioDevicesDataProvider:getDefaultOutputDevice devices list is empty")
                .size(),
            1);
        QCOMPARE(describe(provider.getDefaultInputDevice()), kMic.toString());
        // Loads the speaker before the headset, the order in which listsTheDevicesAndTheDefaults
        // expects them. cleanup() then makes the speaker the default again, which needs the sink
        // to exist.
        _pulse.pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                      QStringLiteral("sink_name=softdesk_speaker"),
                      QStringLiteral("sink_properties=device.description=Test-Speaker")});
        // The reloaded module has a new index, so the old value is replaced.
        _headsetModule = _pulse
                             .pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                                     QStringLiteral("sink_name=softdesk_headset"),
                                     QStringLiteral("sink_properties=device.description=Headset")})
                             .trimmed();
        // Waits for both sinks to be back, so that the next slot does not start halfway through
        // the change.
        QTRY_COMPARE(describe(provider.getOutputDevices()).size(), 2);
    }

    // Without an audio server every answer is a failure, told apart from an
    // empty list, and nothing is raised.
    void withoutAServer() {
        // The PulseAudio client library finds its server through this variable, so a path that
        // does not exist stands for a machine without one.
        const QByteArray saved = qgetenv("PULSE_SERVER");
        qputenv("PULSE_SERVER", "unix:/nonexistent/softdesk-pulse");
        {
            // The inner block ends the life of the provider and the factory while the wrong server
            // is still set, before the variable is restored.
            media::WebRtcSessionFactory calls;
            AudioDevicesDataProvider provider(&calls);
            test::LogCapture logs;
            // "none" and not an empty list: here the query failed, while in
            // noDefaultWithoutOutputs it succeeded with no devices.
            QCOMPARE(describe(provider.getOutputDevices()), QStringList{"none"});
            QCOMPARE(describe(provider.getInputDevices()), QStringList{"none"});
            QCOMPARE(logs.linesMatching("[E] AudioDevicesDataProvider:getOutputDevices").size(), 1);
            QCOMPARE(describe(provider.getDefaultOutputDevice()), QStringLiteral("none"));
            QCOMPARE(describe(provider.getDefaultInputDevice()), QStringLiteral("none"));
            // The future must still finish, with false; one that stayed open or threw would not
            // satisfy this check.
            QVERIFY(!test::await(provider.checkAudioDevicesAreAvailable()));
            QCOMPARE(logs.linesMatching("[E] AudioDevicesDataProvider:checkAudioDevicesAreAvailable").size(),
                     1);
            // The calls still follow the choice; only the default cannot change.
            provider.setOutputDevice(kSpeaker);
            // The choice is kept for the calls without asking the server, so it holds even though
            // the device cannot be found now.
            QCOMPARE(calls.outputDevice(), kSpeaker.id);
            QCOMPARE(logs.linesMatching("[E] AudioDevicesDataProvider:setOutputDevice").size(), 1);
        }
        // The other slots and the cleanup after this one talk to the private daemon, so its
        // address has to come back.
        qputenv("PULSE_SERVER", saved);
    }
};

SOFTDESK_TEST_MAIN(AudioDevicesDataProviderTest)
#include "audio_devices_data_provider_test.moc"
