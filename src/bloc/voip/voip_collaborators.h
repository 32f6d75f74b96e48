#pragma once

// What the call engine needs of the parts built around it: the sound player,
// the desktop (notification, window), the forced sign-out, the call history,
// the caller-information repository and the power dialer. Each but the
// repository is a small interface so the engine depends on no concrete
// platform or screen.

#include <QCoroTask>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <optional>

namespace softdesk {

class ScoutInfoRepository;

class CallSoundPlayer {
public:
    virtual ~CallSoundPlayer() = default;
    virtual void setRingtoneVolume(double volume) = 0;  // 0..100
    // A file of the user's documents folder (the ring-tone), looped or once.
    virtual void play(const QString& fileName, bool loop) = 0;
    // A built-in sound ("ringing.mp3", "busy.wav").
    virtual QCoro::Task<> playAsset(const QString& asset, bool loop) = 0;
    virtual void stop() = 0;
};

class CallDesktop {
public:
    virtual ~CallDesktop() = default;
    virtual QCoro::Task<> notify(const QString& title, const QString& body) = 0;
    virtual QCoro::Task<> showWindow() = 0;
    // The notice of a ringing call, which withdrawCallNotice(callId) takes
    // back once the ring is over (answered, declined or ended).
    virtual QCoro::Task<> notifyCall(const QString& callId, const QString& title, const QString& body) {
        Q_UNUSED(callId)
        return notify(title, body);
    }
    virtual void withdrawCallNotice(const QString& callId) { Q_UNUSED(callId) }
};

class VoIPSignOut {
public:
    virtual ~VoIPSignOut() = default;
    // AuthenticationRepository::logout(conflictLogout: true).
    virtual QCoro::Task<> conflictLogout() = 0;
    // The local part of the sign-out (stored user and settings removed, the
    // conflict status pushed), for when the server's logout call fails.
    virtual void conflictLogoutLocally() = 0;
};

class VoIPCallHistory {
public:
    virtual ~VoIPCallHistory() = default;
    // Starts a refresh of the my-calls cache without waiting.
    virtual void refreshMyCalls() = 0;
};

class VoIPPowerDialer {
public:
    virtual ~VoIPPowerDialer() = default;
    virtual bool isPowerDialerStarted() const = 0;
    virtual void setPause(bool paused) = 0;
    // Loaded with access and numbers, started and not paused.
    virtual bool isRunning() const = 0;
    virtual bool isLastNumber() const = 0;
    // A power-dialer call ended; `failure` is the short reason of a failed
    // call ("Busy", "No media", ...), empty for an ordinary end.
    virtual void callEnded(const QString& failure) = 0;
    virtual void start() = 0;
};

// The engine's collaborators; any may be absent (then it does nothing).
struct VoIPCollaborators {
    CallSoundPlayer* player = nullptr;
    CallDesktop* desktop = nullptr;
    // Shared: a forced sign-out outlives the engine and the route's scope,
    // which end while it waits for the server.
    std::shared_ptr<VoIPSignOut> signOut;
    VoIPCallHistory* callHistory = nullptr;
    // Where a ringing caller's CRM card comes from.
    ScoutInfoRepository* scoutInfoRepository = nullptr;
    VoIPPowerDialer* powerDialer = nullptr;
    // The number of the link that started the application, if any.
    std::function<std::optional<QString>()> initialNumber;
};

// Every interval of the engine, so tests run the long rules in milliseconds.
struct VoIPTimings {
    int conflictRegistrationMs = 60000;
    int tickerMs = 1000;
    int closeCallViewMs = 3000;
    int ringtoneStopDelayMs = 500;
    // How long an incoming call may ring before we give up on it (480). The
    // server's own INVITE timer usually ends a ring sooner (the 60 s a
    // vanished caller rings through our test Kamailio are its fr_inv_timer);
    // this is the one bound of the app, for a ring whose CANCEL never comes
    // (a server that keeps no such timer, a CANCEL lost): 3 minutes, as a
    // proxy's Timer C.
    int ringBoundMs = 180000;
    // How long an attended transfer waits for its outcome (the transferee's
    // final NOTIFY): as long as a SIP transaction may last (64 x T1).
    int transferOutcomeMs = 32000;
};

}  // namespace softdesk
