#pragma once

// One call engine over the real SIP agent and repository, with recording
// stand-ins for the sounds, the desktop and the sign-out, and a far end (a
// second agent) for the tests that need one.

#include "base/app_version.h"
#include "bloc/voip/voip_bloc.h"
#include "data_providers/store_data_providers/settings_data_provider.h"
#include "data_providers/store_data_providers/user_data_provider.h"
#include "repositories/scout_info_repository.h"
#include "repositories/settings_repository.h"
#include "repositories/sipua_repository.h"
#include "repositories/telephony_data_store_repository.h"
#include "repositories/user_repository.h"
#include "services/storage/preferences_local_storage.h"
#include "sip/user_agent.h"
#include "support/await.h"
#include "support/demo_accounts.h"
#include "support/fake_media.h"
#include "support/kamailio_rig.h"
#include "support/log_capture.h"
#include "support/recording_listener.h"
#include "support/settle.h"

#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

namespace softdesk::test {

struct RecordingPlayer : CallSoundPlayer {
    void setRingtoneVolume(double v) override { volume = v; }
    void play(const QString& file, bool loop) override {
        played << file + (loop ? " loop" : " once");
        journal << played.last();
        playing = true;
    }
    QCoro::Task<> playAsset(const QString& asset, bool loop) override {
        played << asset + (loop ? " loop" : " once");
        journal << played.last();
        playing = true;
        co_return;
    }
    void stop() override {
        playing = false;
        ++stops;
        journal << QStringLiteral("stop");
    }
    QStringList played;
    // Every start and stop, in order.
    QStringList journal;
    bool playing = false;
    int stops = 0;
    double volume = -1;
};

struct RecordingDesktop : CallDesktop {
    QCoro::Task<> notify(const QString& title, const QString& body) override {
        notifications << title + ": " + body;
        co_return;
    }
    QCoro::Task<> showWindow() override {
        ++shown;
        co_return;
    }
    QCoro::Task<> notifyCall(const QString& callId, const QString& title, const QString& body) override {
        noticed << callId;
        return notify(title, body);
    }
    void withdrawCallNotice(const QString& callId) override { withdrawn << callId; }
    QStringList notifications;
    // The calls whose ring notice was shown, and those it was taken back of.
    QStringList noticed;
    QStringList withdrawn;
    int shown = 0;
};

struct RecordingSignOut : VoIPSignOut {
    QCoro::Task<> conflictLogout() override {
        ++remoteCalls;
        if (serverFails) throw std::runtime_error("server down");
        signedOut = true;
        co_return;
    }
    void conflictLogoutLocally() override { signedOut = true; }
    bool serverFails = false;
    int remoteCalls = 0;
    bool signedOut = false;
};

inline User demoUser(const QString& login) {
    User u;
    u.id = 1001;
    u.registrationServer = QStringLiteral("127.0.0.1");
    u.qvdSip = login;
    u.qvdPassword = QStringLiteral("Demo-%1-pass").arg(login);
    u.appStatus = AppStatus::online;
    return u;
}

// The API clients and the agent name the version in their user agents; made
// before every other member of the fixture.
struct VersionReady {
    VersionReady() { test::await(appVersion().ensureInitialized()); }
};

class EngineFixture {
public:
    // Builds the caller-information repository of the engine's CRM lookup
    // over the fixture's stores.
    using ScoutInfoFactory =
        std::function<std::unique_ptr<ScoutInfoRepository>(UserDataProvider*, SettingsDataProvider*)>;

    // Without `makeScoutInfo` the engine looks no caller up.
    explicit EngineFixture(const QString& login, Settings settings = {}, VoIPTimings timings = fastTimings(),
                           const ScoutInfoFactory& makeScoutInfo = {},
                           std::function<std::optional<QString>()> initialNumber = {},
                           VoIPPowerDialer* powerDialer = nullptr, CallDesktop* desktopInstead = nullptr)
        : storage(dir.filePath("preferences.json")),
          users(&storage),
          settingsStore(&storage),
          userRepository(&users, nullptr),
          settingsRepository(&settingsStore) {
        test::await(storage.init());
        users.setUser(demoUser(login));
        settingsStore.setSettings(settings);
        auto factory = std::make_unique<sip::test::FakeMediaFactory>();
        media = factory.get();
        sipua = std::make_unique<SIPUARepository>(&settingsStore, &users, std::move(factory),
                                                  [this](sip::UaSettings& s) {
                                                      s.timers.reconnectMinMs = 100;
                                                      s.timers.reconnectMaxMs = 300;
                                                      s.timers.stopGraceMs = 500;
                                                      if (sipTuning) sipTuning(s);
                                                  });
        VoIPCollaborators c;
        c.player = &player;
        c.desktop = desktopInstead ? desktopInstead : &desktop;
        c.signOut = sharedSignOut;
        if (makeScoutInfo) scoutInfo = makeScoutInfo(&users, &settingsStore);
        c.scoutInfoRepository = scoutInfo.get();
        c.initialNumber = std::move(initialNumber);
        c.powerDialer = powerDialer;
        bloc = std::make_unique<VoIPBloc>(sipua.get(), &userRepository, &settingsRepository, &telephony, c,
                                          timings);
    }
    ~EngineFixture() {
        if (bloc && !bloc->isClosed()) bloc->shutdown(2000);
    }

    static VoIPTimings fastTimings() {
        VoIPTimings t;
        t.conflictRegistrationMs = 400;
        t.tickerMs = 100;
        t.closeCallViewMs = 300;
        t.ringtoneStopDelayMs = 50;
        t.transferOutcomeMs = 1500;
        return t;
    }

    const VoIPState& s() const { return bloc->state(); }
    bool waitRegistered(int ms = 8000) {
        return QTest::qWaitFor(
            [&] { return s().kamailioRegistrationStatus == KamailioRegistrationStatus::registered; }, ms);
    }
    // Once the count is reached, also lets the events that the agent's
    // reports added start (a new record's placeholder status is replaced by
    // its first handler).
    bool waitCalls(int n, int ms = 8000) {
        return QTest::qWaitFor([&] { return s().calls->size() == n; }, ms) && test::settle(bloc.get());
    }
    CallPtr call(int i) const { return s().calls->entries().at(i).second; }
    // The agent's call behind a record (none once the agent let it go).
    sip::Call* agentCall(const CallPtr& record) const {
        return record ? sipua->agentCall(record->id) : nullptr;
    }

    // More changes to the settings of each agent start, after the fixture's
    // own (the first agent starts with the engine: set it, then restart).
    SIPUARepository::SettingsTuning sipTuning;
    VersionReady version;
    QTemporaryDir dir;
    PreferencesLocalStorage storage;
    UserDataProvider users;
    SettingsDataProvider settingsStore;
    UserRepository userRepository;
    SettingsRepository settingsRepository;
    TelephonyDataStoreRepository telephony;
    RecordingPlayer player;
    RecordingDesktop desktop;
    std::shared_ptr<RecordingSignOut> sharedSignOut = std::make_shared<RecordingSignOut>();
    RecordingSignOut& signOut = *sharedSignOut;
    sip::test::FakeMediaFactory* media = nullptr;
    std::unique_ptr<SIPUARepository> sipua;
    std::unique_ptr<ScoutInfoRepository> scoutInfo;
    std::unique_ptr<VoIPBloc> bloc;
};

// The far end: a plain agent registered as another demo user.
struct FarEnd {
    // `webSocketUrl`: another way to the server than the demo's (a relay).
    explicit FarEnd(const QString& login, const QString& webSocketUrl = {}) : ua(media) {
        sip::UaSettings s = demoAccount(login, QStringLiteral("far end"));
        s.registerContactParams = {};  // the far end registers its Contact as it is
        if (!webSocketUrl.isEmpty()) s.webSocketUrl = webSocketUrl;
        ua.setListener(&listener);
        ok = ua.start(s);
    }
    ~FarEnd() { ua.stop(); }
    bool waitRegistered() {
        return QTest::qWaitFor([&] { return ua.isRegistered(); }, 8000);
    }
    sip::Call* dial(const QString& target) { return ua.call(target, ua.callOptions()); }
    int count(sip::CallStateKind kind) const { return listener.count(kind); }

    sip::test::FakeMediaFactory media;
    sip::test::RecordingListener listener;
    sip::UserAgent ua;
    bool ok = false;
};

}  // namespace softdesk::test
