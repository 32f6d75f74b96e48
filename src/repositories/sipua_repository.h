#pragma once

// The call engine's only door to the SIP user agent: builds the account
// settings from the stored user and settings, starts and stops the agent,
// listens to it and hands its reports on as plain values keyed by the
// engine's call id, and carries out the engine's commands on those calls.

#include "models/settings/settings.h"
#include "models/user/user.h"
#include "repositories/sipua_listener.h"
#include "sip/sip_types.h"

#include <QHash>
#include <QList>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

// The agent's own classes stay out of this header: only the repository's
// source sees them.
namespace softdesk::sip {
class Call;
class UserAgent;
}  // namespace softdesk::sip

namespace softdesk {

class SettingsDataProvider;
class UserDataProvider;

class SIPUARepository : public sip::UaListener {
public:
    // Adjusts the settings of each start; tests shorten the agent's timers.
    using SettingsTuning = std::function<void(sip::UaSettings&)>;

    SIPUARepository(SettingsDataProvider* settingsDataProvider, UserDataProvider* userDataProvider,
                    std::unique_ptr<sip::MediaSessionFactory> mediaFactory, SettingsTuning tuning = {});
    ~SIPUARepository() override;

    // Starts an agent and reports it to `listener`; a second connect while an
    // agent exists changes nothing. Throws without a stored user.
    void connect(SIPUAListener* listener);
    bool isRegistered() const;
    // A REGISTER is out on a live connection and not answered yet: the
    // registration is under way, not failed.
    bool isRegistering() const;
    // The way to the server may be open again (the network changed or came
    // back, the service answered again, a wake): an agent waiting out its
    // reconnect back-off tries at once. No agent, or a connected one that
    // answers, changes nothing.
    void reconnectNow(const QString& why);
    // BYEs of ended calls wait in the agent for its connection to return; a
    // restart now would drop them.
    bool hasHeldRequests() const;
    // Place a call; false when the agent refused it. Throw when no agent is
    // started.
    bool callTo(const QString& number);
    bool callToSpy(const QString& spyId);
    sip::CallOptions getCallOptions() const;
    // Drops the listener, unregisters and stops the agent. Its BYEs and the
    // un-REGISTER still go out: the stopped agent lives on until it is done.
    void dispose(SIPUAListener* listener);
    // Waits (bounded) until every stopped agent has finished its goodbyes.
    // For the end of the process.
    void waitForStopped(int timeoutMs);

    // Commands on the calls the agent reported, by the engine's id. Each
    // gives whether the agent took it; an id without a call gives false.
    // answer throws, like getCallOptions, when no agent is started.
    bool answer(const QString& id);
    // Rejects, cancels or ends the call; the status is used for a rejection.
    bool terminate(const QString& id, std::optional<int> statusCode);
    bool hangup(const QString& id);
    bool hold(const QString& id);
    bool unhold(const QString& id);
    // Local only: the microphone, without signalling.
    bool mute(const QString& id);
    bool unmute(const QString& id);
    bool sendDtmf(const QString& id, const QString& tones);
    // REFER of the call to the number.
    bool blindTransfer(const QString& id, const QString& number);
    // Joins the two calls: an outgoing dialog is replaced whenever there is
    // one (the active one when both are), REFER goes on the other call.
    // None when there is nothing to send (a call or a tag of the replaced
    // dialog is missing); otherwise whether the agent took the REFER.
    std::optional<bool> attendedTransfer(const QString& heldId, const QString& activeId);

    bool hasCall(const QString& id) const;
    bool isEstablished(const QString& id) const;
    bool isOnLocalHold(const QString& id) const;

    // For tests and diagnostics; the engine goes through the methods above.
    sip::UserAgent* agent() const { return _agent.get(); }
    sip::Call* agentCall(const QString& id) const;
    sip::MediaSessionFactory& mediaFactory() const { return *_mediaFactory; }

    // The media engine of the application's calls (WebRTC over GStreamer).
    static std::unique_ptr<sip::MediaSessionFactory> makeMediaFactory();

    // The settings an agent starts with.
    sip::UaSettings buildSetting(const User& user, const std::optional<Settings>& settings) const;
    // "stun:" entries: the user's own server first, then the built-in ones,
    // duplicates left out.
    static QList<sip::IceServer> buildIceServers(const std::optional<Settings>& settings);

    // sip::UaListener
    void registrationStateChanged(const sip::RegistrationState& state) override;
    void transportStateChanged(const sip::TransportState& state) override;
    void callStateChanged(sip::Call* call, const sip::CallState& state) override;
    void referStateChanged(sip::Call* call, const sip::ReferState& state) override;
    void onNewMessage(const sip::SipMessage& request) override;
    void incomingCallRefused(const sip::SipMessage& invite, int statusCode) override;

private:
    void retire(std::unique_ptr<sip::UserAgent> agent);
    // The engine's id of a call: its first one, else the "X-Uniqueid" of its
    // INVITE (`unique`) unless a record has that id, else the agent's id.
    QString _getCallId(sip::Call* call, const QString& unique) const;
    sip::Call* _find(const QString& id) const;
    void _forgetCalls();

    SettingsDataProvider* _settingsDataProvider;
    UserDataProvider* _userDataProvider;
    std::unique_ptr<sip::MediaSessionFactory> _mediaFactory;
    SettingsTuning _tuning;
    std::unique_ptr<sip::UserAgent> _agent;
    std::vector<std::unique_ptr<sip::UserAgent>> _retiring;
    SIPUAListener* _listener = nullptr;
    // The engine's id of each live agent call, fixed at its first report.
    QHash<const sip::Call*, QString> _callIds;
    // The agent call behind each id, for the commands; an ended call stays
    // while the agent keeps it.
    QHash<QString, QPointer<sip::Call>> _calls;
};

}  // namespace softdesk
