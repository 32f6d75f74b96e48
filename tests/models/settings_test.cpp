/*
 * Checks that application settings survive the trip to JSON and to base64 text and back, and which
 * damaged inputs are refused and which are filled with defaults. The tests share one default JSON
 * text: it is compared with the written output as it stands, or parsed afresh and changed in one
 * place before reading. Reading signals bad JSON by throwing ModelError, while the base64 entry
 * point falls back to the defaults and logs instead.
 */
#include "models/settings/settings.h"
#include "models/model_log.h"
#include "support/test_main.h"

#include <QTest>

using softdesk::AudioDevice;
using softdesk::AudioDeviceType;
using softdesk::Json;
using softdesk::Settings;

namespace {

// Adjacent raw strings join into one line without blanks. Member order, the missing spaces and
// fractions such as 400.0 all count, since the text is compared byte for byte with the written
// default state.
const char* kDefaults =
    R"({"accountsSettings":{"accounts":[]},)"
    R"("applicationSettings":{"alwaysOnTop":true,"lang":"en","appWidth":400.0,"appHeight":710.0},)"
    R"("notificationsAndSoundsSettings":{"ringtoneVolumeLevel":100.0,"ringtoneFileName":"ringtone.mp3",)"
    R"("isMessengerPushNotificationEnabled":true,"isMessengerSoundNotificationOnDialogueEnabled":true,)"
    R"("isMessengerSoundNotificationOnMessageEnabled":true,"audioInput":null,"audioOutput":null},)"
    R"("scoutSettings":{"periodInDays":"7","sessionsLimit":"10","enabledGeneralInfo":true,)"
    R"("enabledTopPagesForPeriod":true,"enabledAllSessionsForPeriod":true},)"
    R"("callHistorySettings":{"periodInDays":"7","callsLimit":"25"},)"
    R"("voIPSettings":{"declineInbound":true,"userSTUNServer":""},)"
    R"("powerDialerSettings":{"timeoutBetweenCalls":"60","dialingDuration":"30","isPriority":false}})";

// Parses anew on each call, so a test may change its copy without touching another.
Json defaults() { return Json::parse(kDefaults); }

// Only ModelError counts as unreadable; an exception of another type passes through and is not
// mistaken for a refusal.
bool readable(const Json& j) {
    try {
        Settings::fromJson(j);
        return true;
    } catch (const softdesk::ModelError&) {
        return false;
    }
}

}  // namespace

class SettingsTest : public QObject {
    Q_OBJECT
private slots:
    void defaultsByteForByte() {
        QCOMPARE(QByteArray::fromStdString(Settings::defaultState().toJson().dump()), QByteArray(kDefaults));
        // The other direction: the same text read back must equal the state built in code.
        QCOMPARE(Settings::fromJson(defaults()), Settings::defaultState());
    }

    // Each row changes one member of the default JSON. An empty section means the member sits at
    // the top level, and the value "null" stores a JSON null, which differs from the empty value
    // that removes the member.
    void readRules_data() {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("member");
        QTest::addColumn<QString>("value");  // JSON text; empty = member removed
        QTest::addColumn<bool>("readable");

        // clang-format off
        QTest::newRow("no powerDialerSettings") << "" << "powerDialerSettings" << "" << true;
        QTest::newRow("null powerDialerSettings") << "" << "powerDialerSettings" << "null" << true;
        // Unlike powerDialerSettings above, this section is required, so leaving it out makes the
        // whole read fail.
        QTest::newRow("no voIPSettings") << "" << "voIPSettings" << "" << false;
        QTest::newRow("voIPSettings not an object") << "" << "voIPSettings" << "[]" << false;
        // A whole number is accepted where a fraction is usual, but the same digits as text are
        // not.
        QTest::newRow("appWidth integer") << "applicationSettings" << "appWidth" << "400" << true;
        QTest::newRow("appWidth text") << "applicationSettings" << "appWidth" << "\"400\"" << false;
        QTest::newRow("no appHeight") << "applicationSettings" << "appHeight" << "" << true;
        QTest::newRow("no lang") << "applicationSettings" << "lang" << "" << false;
        QTest::newRow("volume integer") << "notificationsAndSoundsSettings" << "ringtoneVolumeLevel" << "50" << true;
        // A type number outside the known ones is refused, while a device without any type is
        // still readable.
        QTest::newRow("audio type 7") << "notificationsAndSoundsSettings" << "audioInput"
                                      << R"({"id":"a","label":"A","type":7})" << false;
        QTest::newRow("audio no type") << "notificationsAndSoundsSettings" << "audioInput"
                                       << R"({"id":"a","label":"A"})" << true;
        QTest::newRow("audio not object") << "notificationsAndSoundsSettings" << "audioOutput" << "\"x\"" << false;
        // The limits are kept as text, so the JSON number 25 is refused although the default is
        // "25".
        QTest::newRow("limit as number") << "callHistorySettings" << "callsLimit" << "25" << false;
        QTest::newRow("no dialingDuration") << "powerDialerSettings" << "dialingDuration" << "" << true;
        QTest::newRow("isPriority text") << "powerDialerSettings" << "isPriority" << "\"yes\"" << false;
        // One account lacking its required members is enough to refuse the settings as a whole.
        QTest::newRow("account broken") << "accountsSettings" << "accounts" << R"([{"id":1}])" << false;
        QTest::newRow("accounts not list") << "accountsSettings" << "accounts" << "{}" << false;
        // clang-format on
    }
    void readRules() {
        QFETCH(QString, section);
        QFETCH(QString, member);
        QFETCH(QString, value);
        QFETCH(bool, readable);
        Json j = defaults();
        // A reference, so the change lands inside j. For "applicationSettings", "appWidth" and
        // "\"400\"", j["applicationSettings"]["appWidth"] becomes the text 400 and the read must
        // fail.
        Json& target = section.isEmpty() ? j : j[section.toStdString()];
        if (value.isEmpty())
            target.erase(member.toStdString());
        else
            target[member.toStdString()] = Json::parse(value.toStdString());
        // The fetched bool hides the helper of the same name, so the leading colons are needed to
        // reach the function.
        QCOMPARE(::readable(j), readable);
    }

    void missingMembersTakeTheirDefaults() {
        Json j = defaults();
        j.erase("powerDialerSettings");
        j["applicationSettings"].erase("appHeight");
        // Stored as an integer on purpose of the check below: it is read as 512.0 and must be
        // written as 512.0, not 512.
        j["applicationSettings"]["appWidth"] = 512;
        const Settings s = Settings::fromJson(j);
        QCOMPARE(s.powerDialerSettings.timeoutBetweenCalls, QString("60"));
        QCOMPARE(s.powerDialerSettings.dialingDuration, QString("30"));
        QCOMPARE(s.powerDialerSettings.isPriority, false);
        QCOMPARE(s.applicationSettings.appHeight, 710.0);
        QCOMPARE(s.applicationSettings.appWidth, 512.0);
        // Written back with the fraction.
        QVERIFY(s.toJson().dump().find("\"appWidth\":512.0") != std::string::npos);
    }

    void audioDevices() {
        Settings s;
        s.notificationsAndSoundsSettings.audioInput =
            AudioDevice{"mic-1", "Microphone", AudioDeviceType::input};
        s.notificationsAndSoundsSettings.audioOutput = AudioDevice{"spk", "Speaker", AudioDeviceType::output};
        const Json j = s.toJson();
        // The device type is written as a number, 0 for input, not as a name.
        QCOMPARE(QByteArray::fromStdString(j["notificationsAndSoundsSettings"]["audioInput"].dump()),
                 QByteArray(R"({"id":"mic-1","label":"Microphone","type":0})"));
        QCOMPARE(Settings::fromJson(j), s);
        // Without this check, an equality that ignored the audio devices would let the round trip
        // above pass.
        QVERIFY(!(Settings::fromJson(j) == Settings::defaultState()));
        QCOMPARE(s.notificationsAndSoundsSettings.audioOutput->toString(),
                 QString("id: spk, label: Speaker, type: output"));

        QCOMPARE(AudioDevice::fromMediaDeviceInfo("1", "L", "audioinput").type, AudioDeviceType::input);
        QCOMPARE(AudioDevice::fromMediaDeviceInfo("1", "L", "audiooutput").type, AudioDeviceType::output);
        // A media kind that is neither audio input nor audio output gives unknown, the same result
        // as JSON without a type.
        QCOMPARE(AudioDevice::fromMediaDeviceInfo("1", "L", "videoinput").type, AudioDeviceType::unknown);
        QCOMPARE(AudioDevice::fromJson(Json::parse(R"({"id":"a","label":"b"})")).type,
                 AudioDeviceType::unknown);
    }

    void base64() {
        Settings s;
        s.applicationSettings.lang = "uk";
        s.voIPSettings.userSTUNServer = "stun:127.0.0.1:3478";
        const QString text = s.toBase64();
        // The base64 text wraps exactly the JSON dump, with nothing added around it.
        QCOMPARE(QByteArray::fromBase64(text.toLatin1()), QByteArray::fromStdString(s.toJson().dump()));
        QCOMPARE(Settings::fromBase64(text), s);
        QCOMPARE(Settings::fromBase64(std::nullopt), Settings::defaultState());

        QStringList logged;
        // Collects only the tags, so the check depends on where and how often something was
        // logged, not on the wording of the message.
        softdesk::setModelLogHook([&](const QString& tag, const QString&) { logged << tag; });
        QCOMPARE(Settings::fromBase64(QString("not base64 !!")), Settings::defaultState());
        // This text decodes to valid JSON but lacks the required sections. Like the undecodable
        // text before it, it yields the defaults and leaves one log entry, hence the two equal
        // tags expected below.
        QCOMPARE(Settings::fromBase64(QString::fromLatin1(QByteArray("{\"a\":1}").toBase64())),
                 Settings::defaultState());
        softdesk::setModelLogHook({});
        QCOMPARE(logged, QStringList({"Settings:fromBase64", "Settings:fromBase64"}));
    }
};

SOFTDESK_TEST_MAIN(SettingsTest)
#include "settings_test.moc"
