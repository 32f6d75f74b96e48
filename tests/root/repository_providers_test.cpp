// The root's registry of shared repositories: what it holds, in which
// order, built once each; and the audio devices reaching the calls of the
// registry's SIP agent. A private PulseAudio daemon stands in for the
// system's audio.

#include "root/repository_providers.h"
#include "app/notifications/notification_taskbar.h"
#include "base/app_version.h"
#include "media/webrtc_session_factory.h"
#include "repositories/app_info_repository.h"
#include "repositories/audio_device_repository.h"
#include "repositories/authentication_repository.h"
#include "repositories/call_control_repository.h"
#include "repositories/call_history_repository.h"
#include "repositories/call_statistic_repository.h"
#include "repositories/check_project_status_and_is_tbx_enabled_repository.h"
#include "repositories/clients_on_site_repository.h"
#include "repositories/contact_book_repository.h"
#include "repositories/events_repository.h"
#include "repositories/messenger_api_repository.h"
#include "repositories/mini_crm_repository.h"
#include "repositories/power_dialer_repository.h"
#include "repositories/scout_info_repository.h"
#include "repositories/settings_repository.h"
#include "repositories/sipua_repository.h"
#include "repositories/telephony_data_store_repository.h"
#include "repositories/tools_repository.h"
#include "repositories/user_repository.h"
#include "repositories/version_repository.h"
#include "support/await.h"
#include "support/log_capture.h"
#include "support/memory_storage.h"
#include "support/pulse_fixture.h"
#include "support/test_main.h"

#include <QTest>

using namespace softdesk;

namespace {

// The address of each repository, built at its first lookup.
template <typename... R>
QList<const void*> lookUp(RepositoryProviders& registry) {
    // A braced list is evaluated from left to right, so the repositories are looked up in the
    // order of R. The pointers are borrowed and serve only for comparing identities.
    return {static_cast<const void*>(&registry.get<R>())...};
}

// Names the same 21 types, in the same order, as the expected list in
// holdsTheSharedRepositoriesInOrder(). A repository added to the registry has to be added in both
// places.
QList<const void*> lookUpAll(RepositoryProviders& registry) {
    return lookUp<UserRepository, AuthenticationRepository, EventsRepository, ClientsOnSiteRepository,
                  SIPUARepository, ContactBookRepository, ScoutInfoRepository, SettingsRepository,
                  AppInfoRepository, VersionRepository, CheckProjectStatusAndIsTbxEnabledRepository,
                  CallStatisticRepository, NotificationTaskbarRepository, AudioDeviceRepository,
                  TelephonyDataStoreRepository, MiniCrmRepository, CallControlRepository, ToolsRepository,
                  MessengerAPIRepository, CallHistoryRepository, PowerDialerRepository>(registry);
}

}  // namespace

// Both tests share one PulseAudio daemon, started before the first and stopped after the last, and
// each makes a registry of its own over empty in-memory storage. The first test looks at the
// registry itself, the second at one path through it: from the audio device repository to the
// session factory behind the SIP repository.
class RepositoryProvidersTest : public QObject {
    Q_OBJECT

    media::test::PulseFixture _pulse;

private slots:
    void initTestCase() {
        // If the daemon does not start, initTestCase fails here and QtTest runs none of the tests.
        QVERIFY(_pulse.start());
        // Every ApiClient names the build in its user-agent.
        test::await(appVersion().ensureInitialized());
    }
    void cleanupTestCase() { _pulse.stop(); }

    // Compares the registered names first, then looks everything up twice: the same addresses in
    // both rounds mean that the second round built nothing new.
    void holdsTheSharedRepositoriesInOrder() {
        test::MemoryStorage storage;
        // The storage is declared first, so it is destroyed after the registry that was given its
        // address.
        auto registry = getRepositoryProviders(&storage);
        // clang-format off
        const QStringList expected = {
            "UserRepository", "AuthenticationRepository", "EventsRepository", "ClientsOnSiteRepository",
            "SIPUARepository", "ContactBookRepository", "ScoutInfoRepository", "SettingsRepository",
            "AppInfoRepository", "VersionRepository", "CheckProjectStatusAndIsTbxEnabledRepository",
            "CallStatisticRepository", "NotificationTaskbarRepository", "AudioDeviceRepository",
            "TelephonyDataStoreRepository", "MiniCrmRepository", "CallControlRepository", "ToolsRepository",
            "MessengerAPIRepository", "CallHistoryRepository", "PowerDialerRepository"};
        // clang-format on
        QCOMPARE(registry->names(), expected);
        // Nothing is built before its first lookup.
        QVERIFY(!registry->isBuilt<CallControlRepository>());
        // Asked before lookUpAll(), since a lookup is what builds a repository.
        QVERIFY(!registry->isBuilt<AudioDeviceRepository>());
        const QList<const void*> first = lookUpAll(*registry);
        // Catches a type that was registered and named in the list above but forgotten in
        // lookUpAll().
        QCOMPARE(first.size(), expected.size());
        // Later lookups give the same objects.
        QCOMPARE(lookUpAll(*registry), first);
        // The counterpart of the two checks above: isBuilt() must turn true after a lookup, or
        // their false would prove nothing.
        QVERIFY(registry->isBuilt<ToolsRepository>());
    }

    // The registry's audio devices are the media engine's, and a chosen
    // device reaches the sessions the registry's SIP agent makes.
    void audioDevicesReachTheCalls() {
        test::MemoryStorage storage;
        auto registry = getRepositoryProviders(&storage);
        // Looked up before the log capture starts, so that the first two messages below are those
        // of getInputDevices().
        AudioDeviceRepository& devices = registry->get<AudioDeviceRepository>();
        test::LogCapture logs;
        const std::optional<QList<AudioDevice>> inputs = devices.getInputDevices();
        // The optional is tested before it is read. One entry is the fixture's microphone; a
        // further one, such as the monitor source PulseAudio makes for an output, fails the test.
        QVERIFY(inputs && inputs->size() == 1);
        QCOMPARE(inputs->first(), (AudioDevice{"softdesk_mic", "Test-Microphone", AudioDeviceType::input}));
        // Repository first, then provider. Only the first two messages are compared, so the media
        // engine may log more after them.
        QCOMPARE(logs.messages().mid(0, 2), (QStringList{"AudioDeviceRepository:getInputDevices",
                                                         "AudioDevicesDataProvider:getInputDevices"}));

        devices.setInputDevice(inputs->first());
        // Without a default output an empty device is set, and the comparison with
        // "softdesk_speaker" below fails; reading the optional directly would be undefined.
        devices.setOutputDevice(devices.getDefaultOutputDevice().value_or(AudioDevice{}));
        // The test asks for the SIP repository after both devices are chosen, so the choice has to
        // hold for an agent looked up later. The cast gives null if the factory is of another
        // kind, and the check stops the test before it is used.
        auto* calls =
            dynamic_cast<media::WebRtcSessionFactory*>(&registry->get<SIPUARepository>().mediaFactory());
        QVERIFY(calls);
        QCOMPARE(calls->inputDevice(), QStringLiteral("softdesk_mic"));
        QCOMPARE(calls->outputDevice(), QStringLiteral("softdesk_speaker"));
        // Covers the whole path since the capture began: listing, choosing and the lookup of the
        // SIP repository.
        QVERIFY(logs.linesMatching("[E]").isEmpty());
    }
};

SOFTDESK_TEST_MAIN(RepositoryProvidersTest)
#include "repository_providers_test.moc"
