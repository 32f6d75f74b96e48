#pragma once

// One softphone of the end-to-end tests: its own store, the password sign-in
// of the login page against the local service, and the call engine over the
// real SIP agent and the real media engine (the factory given).

#include "base/app_version.h"
#include "bloc/voip/voip_bloc.h"
#include "data_providers/store_data_providers/settings_data_provider.h"
#include "data_providers/store_data_providers/user_data_provider.h"
#include "media/webrtc_session_factory.h"
#include "repositories/authentication_repository.h"
#include "repositories/settings_repository.h"
#include "repositories/sipua_repository.h"
#include "repositories/telephony_data_store_repository.h"
#include "repositories/user_repository.h"
#include "services/storage/preferences_local_storage.h"
#include "sip/sip_call.h"
#include "sip/user_agent.h"
#include "support/auth_fixture.h"
#include "support/await.h"
#include "support/sanitized_run.h"
#include "support/voip_engine_fixture.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace softdesk::test {

struct Softphone {
    explicit Softphone(std::unique_ptr<media::WebRtcSessionFactory> factory)
        : storage(dir.filePath("preferences.json")),
          users(&storage),
          settings(&storage),
          auth(std::make_unique<AuthenticationAPIDataProvider>(), &settings, &users,
               std::make_unique<GoogleSignInDataProvider>([](const QUrl&) { return false; })),
          userRepository(&users, nullptr),
          settingsRepository(&settings) {
        await(storage.init());
        made = factory.get();
        // Only loopback in the test's namespace: no STUN servers to ask.
        sipua =
            std::make_unique<SIPUARepository>(&settings, &users, std::move(factory), [](sip::UaSettings& s) {
                s.iceServers = {};
                s.timers.stopGraceMs = 500;
            });
    }
    ~Softphone() {
        if (bloc && !bloc->isClosed()) bloc->shutdown(2000);
    }

    void signIn(const QString& login, const QString& password, long long projectId, const QString& sip) {
        signInWithPassword(auth, login, password, projectId, sip);
    }

    void start() {
        VoIPCollaborators c;
        c.player = &player;
        c.desktop = &desktop;
        c.signOut = sharedSignOut;
        bloc = std::make_unique<VoIPBloc>(sipua.get(), &userRepository, &settingsRepository, &telephony, c,
                                          EngineFixture::fastTimings());
    }

    const VoIPState& s() const { return bloc->state(); }
    bool waitRegistered() {
        return QTest::qWaitFor(
            [&] { return s().kamailioRegistrationStatus == KamailioRegistrationStatus::registered; },
            sanitizedWait(10000));
    }
    bool waitCalls(int n, int ms = 10000) {
        return QTest::qWaitFor([&] { return s().calls->size() == n; }, sanitizedWait(ms));
    }
    CallPtr call(int i) const { return s().calls->entries().at(i).second; }
    // The agent's call behind a record (none once the agent let it go).
    sip::Call* agentCall(const CallPtr& record) const {
        return record ? sipua->agentCall(record->id) : nullptr;
    }

    VersionReady version;
    QTemporaryDir dir;
    PreferencesLocalStorage storage;
    UserDataProvider users;
    SettingsDataProvider settings;
    AuthenticationRepository auth;
    UserRepository userRepository;
    SettingsRepository settingsRepository;
    TelephonyDataStoreRepository telephony;
    RecordingPlayer player;
    RecordingDesktop desktop;
    std::shared_ptr<RecordingSignOut> sharedSignOut = std::make_shared<RecordingSignOut>();
    RecordingSignOut& signOut = *sharedSignOut;
    media::WebRtcSessionFactory* made = nullptr;  // owned by the agent's repository
    std::unique_ptr<SIPUARepository> sipua;
    std::unique_ptr<VoIPBloc> bloc;
};

}  // namespace softdesk::test
