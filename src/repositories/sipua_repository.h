#pragma once

// The call engine's only door to the SIP user agent: builds the account
// settings from the stored user and settings, starts and stops the agent,
// places calls and hands out the answer options.

#include "models/settings/settings.h"
#include "models/user/user.h"
#include "sip/user_agent.h"

#include <QList>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

namespace softdesk {

class SettingsDataProvider;
class UserDataProvider;

class SIPUARepository {
public:
    // Adjusts the settings of each start; tests shorten the agent's timers.
    using SettingsTuning = std::function<void(sip::UaSettings&)>;

    SIPUARepository(SettingsDataProvider* settingsDataProvider, UserDataProvider* userDataProvider,
                    std::unique_ptr<sip::MediaSessionFactory> mediaFactory, SettingsTuning tuning = {});
    ~SIPUARepository();

    // Starts an agent with `listener` as its one listener; a second connect
    // while an agent exists changes nothing. Throws without a stored user.
    void connect(sip::UaListener* listener);
    bool isRegistered() const;
    // Throw when no agent is started.
    sip::Call* callTo(const QString& number);
    sip::Call* callToSpy(const QString& spyId);
    sip::CallOptions getCallOptions() const;
    // Removes the listener, unregisters and stops the agent. Its BYEs and the
    // un-REGISTER still go out: the stopped agent lives on until it is done.
    void dispose(sip::UaListener* listener);
    // Waits (bounded) until every stopped agent has finished its goodbyes.
    // For the end of the process.
    void waitForStopped(int timeoutMs);

    sip::UserAgent* agent() const { return _agent.get(); }
    sip::MediaSessionFactory& mediaFactory() const { return *_mediaFactory; }

    // The media engine of the application's calls (WebRTC over GStreamer).
    static std::unique_ptr<sip::MediaSessionFactory> makeMediaFactory();

    // The settings an agent starts with.
    sip::UaSettings buildSetting(const User& user, const std::optional<Settings>& settings) const;
    // "stun:" entries: the user's own server first, then the built-in ones,
    // duplicates left out.
    static QList<sip::IceServer> buildIceServers(const std::optional<Settings>& settings);

private:
    void retire(std::unique_ptr<sip::UserAgent> agent);

    SettingsDataProvider* _settingsDataProvider;
    UserDataProvider* _userDataProvider;
    std::unique_ptr<sip::MediaSessionFactory> _mediaFactory;
    SettingsTuning _tuning;
    std::unique_ptr<sip::UserAgent> _agent;
    std::vector<std::unique_ptr<sip::UserAgent>> _retiring;
};

}  // namespace softdesk
