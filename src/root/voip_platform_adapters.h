#pragma once

// The call engine's collaborators on this platform: the sound player over the
// media engine's AudioPlayer (GeneralPlayer), the desktop
// notification and window raise through the application's services, and the
// forced sign-out through AuthenticationRepository.logout(conflictLogout).

#include "bloc/voip/voip_collaborators.h"
#include "media/audio_player.h"

#include <QMetaObject>
#include <QString>

#include <memory>

namespace softdesk {

class AuthenticationRepository;
class SIPUARepository;
struct InternetConnectionListener;

class GeneralPlayer : public CallSoundPlayer {
public:
    // `player` defaults to a player on the default output; `documentsDir`
    // to the user's documents folder (where the chosen ring-tone is kept).
    explicit GeneralPlayer(std::unique_ptr<media::AudioPlayer> player = nullptr, QString documentsDir = {});
    ~GeneralPlayer() override;

    void setRingtoneVolume(double volume) override;
    // The file of the documents folder, or the built-in "ringtone.mp3" when
    // it is missing or its name is not a plain file name.
    void play(const QString& fileName, bool loop) override;
    QCoro::Task<> playAsset(const QString& asset, bool loop) override;
    void stop() override;

    double volume() const { return _volume; }
    media::AudioPlayer* player() const { return _player.get(); }
    // The path play() gives the player for a file name (empty: the asset).
    QString ringtonePath(const QString& fileName) const;

private:
    std::unique_ptr<media::AudioPlayer> _player;
    QString _documentsDir;
    double _volume = 100;
};

// The desktop notification (appNotify, started on first use) and the window
// raise (appWindowManager). Never throws into the engine: a notification
// that cannot be shown is logged and the call rings all the same.
class AppCallDesktop : public CallDesktop {
public:
    QCoro::Task<> notify(const QString& title, const QString& body) override;
    QCoro::Task<> showWindow() override;
};

class AuthenticationSignOut : public VoIPSignOut {
public:
    explicit AuthenticationSignOut(AuthenticationRepository* repository) : _repository(repository) {}
    QCoro::Task<> conflictLogout() override;
    // AuthenticationRepository.logout clears the stored user and settings and
    // pushes the conflict status before it passes on a failed server call,
    // so nothing is left to do here.
    void conflictLogoutLocally() override {}

private:
    AuthenticationRepository* _repository;
};

// What the application learns of the way to the servers, passed to the SIP
// agent: the internet is back, the network changed, the service answered
// again. An agent waiting out its reconnect back-off then tries at once
// rather than up to its longest wait later; a connected one checks its
// connection, which a changed network may have left silent.
class SipReconnectHints {
public:
    explicit SipReconnectHints(SIPUARepository* sipua);
    ~SipReconnectHints();
    SipReconnectHints(const SipReconnectHints&) = delete;
    SipReconnectHints& operator=(const SipReconnectHints&) = delete;

private:
    SIPUARepository* _sipua;
    std::shared_ptr<InternetConnectionListener> _internet;
    QMetaObject::Connection _serviceReturned;
};

}  // namespace softdesk
