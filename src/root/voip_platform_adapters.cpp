/*
 * Connects the call engine to the sound player, the desktop and the session, and passes
 * connectivity news to the SIP agent. Sounds go to one owned audio player, with a bundled asset
 * standing in for a ring-tone file that cannot be used. Notifications run as a detached task, so
 * the engine never waits for them, while the forced sign-out is awaited to its end. The reconnect
 * hints register their callbacks on construction and take them back on destruction, so that
 * object's lifetime decides how long hints flow.
 */
#include "root/voip_platform_adapters.h"

#include "app/internet/app_internet_connection_checker.h"
#include "app/notifications/windows_notifications_manager.h"
#include "app/window/app_window_manager.h"
#include "base/app_logs.h"
#include "base/service_availability.h"
#include "base/task_helper.h"
#include "media/audio_player.h"
#include "repositories/authentication_repository.h"
#include "repositories/sipua_repository.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#include <algorithm>

namespace softdesk {

// ---- GeneralPlayer ----------------------------------------------------------

GeneralPlayer::GeneralPlayer(std::unique_ptr<media::AudioPlayer> player, QString documentsDir)
    : _player(player ? std::move(player) : std::make_unique<media::AudioPlayer>()),
      _documentsDir(documentsDir.isEmpty()
                        ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
                        : std::move(documentsDir)) {}

GeneralPlayer::~GeneralPlayer() = default;

// Only stores the level, on a scale of 0 to 100; a sound already playing is not changed. The next
// start divides it by 100: 30 is passed on as 0.3, and 250 is clamped to 100 and passed on as 1.0.
void GeneralPlayer::setRingtoneVolume(double volume) {
    log.d("GeneralPlayer:setRingtoneVolume");
    _volume = std::clamp(volume, 0.0, 100.0);
}

// Returns an empty string for a name that is refused or has no file, which play() takes as the
// sign to use the asset. "bell.mp3" yields its path if that file exists, while "../bell.mp3" is
// refused for its slash.
QString GeneralPlayer::ringtonePath(const QString& fileName) const {
    // The name comes from the settings (uploaded to and downloaded from the
    // server): only a plain file name of the documents folder is played.
    static const QRegularExpression plain(QStringLiteral("^[^/\\\\:\\x00-\\x1f]{1,255}$"));
    // "." and ".." consist of permitted characters and would pass the pattern, so they are
    // excluded by name. An empty name fails because the pattern wants at least one character.
    if (!plain.match(fileName).hasMatch() || fileName == "." || fileName == "..") return {};
    const QString path = QDir(_documentsDir).filePath(fileName);
    // isFile() is false for a directory as well as for a missing entry, so a folder with a
    // matching name also leads to the asset.
    return QFileInfo(path).isFile() ? path : QString();
}

// A refused start and an exception both end in the log, so the caller is not told that no sound
// was started.
void GeneralPlayer::play(const QString& fileName, bool loop) {
    try {
        const QString path = ringtonePath(fileName);
        const bool ok = path.isEmpty()
                            ? _player->playAsset(QStringLiteral("ringtone.mp3"), loop, _volume / 100)
                            : _player->play(path, loop, _volume / 100);
        if (!ok) log.e("GeneralPlayer:play", "the player did not start");
    } catch (...) {
        log.e("GeneralPlayer:play", ErrorInfo::fromCurrentException());
    }
}

// Nothing is awaited here, so the whole body runs during the call and the `asset` reference is not
// needed afterwards.
QCoro::Task<> GeneralPlayer::playAsset(const QString& asset, bool loop) {
    try {
        if (!_player->playAsset(asset, loop, _volume / 100))
            log.e("GeneralPlayer:playAsset", "the player did not start");
    } catch (...) {
        log.e("GeneralPlayer:playAsset", ErrorInfo::fromCurrentException());
    }
    co_return;
}

void GeneralPlayer::stop() {
    log.d("GeneralPlayer:release");
    _player->stop();
}

// ---- AppCallDesktop -----------------------------------------------------------

namespace {
// Takes its strings by value because the coroutine can still be suspended after the caller's own
// strings are gone.
QCoro::Task<> sendNotification(QString title, QString body) {
    auto ensureInitializedTask = appWindowsNotify().ensureInitialized();
    co_await std::move(ensureInitializedTask);
    // Checked after the wait, since initialization can end without a usable service; the
    // notification is then dropped with a warning.
    if (!appNotify().initialized()) {
        log.w("AppCallDesktop:notify", "no notification service");
        co_return;
    }
    auto sendTask = appNotify().send(std::move(title), std::move(body));
    co_await std::move(sendTask);
}
}  // namespace

QCoro::Task<> AppCallDesktop::notify(const QString& title, const QString& body) {
    log.d("AppCallDesktop:notify");
    // Shown in the background: a slow or missing notification server must
    // not hold up the ringing call.
    startTask(sendNotification(title, body), QStringLiteral("AppCallDesktop:notify"));
    // The returned task is already complete, so awaiting it says nothing about whether the
    // notification was shown.
    co_return;
}

QCoro::Task<> AppCallDesktop::showWindow() {
    log.d("AppCallDesktop:showWindow");
    appWindowManager().show();
    co_return;
}

// ---- AuthenticationSignOut ------------------------------------------------------

QCoro::Task<> AuthenticationSignOut::conflictLogout() {
    log.d("AuthenticationSignOut:conflictLogout");
    // The repository must not be null. A failure of logout() is not caught here and reaches
    // whoever awaits this task.
    auto logoutTask = _repository->logout(true);
    co_await std::move(logoutTask);
}

// ---- SipReconnectHints ------------------------------------------------------

SipReconnectHints::SipReconnectHints(SIPUARepository* sipua)
    : _sipua(sipua), _internet(std::make_shared<InternetConnectionListener>()) {
    log.d("SipReconnectHints:constructor");
    // Without an agent nothing is registered, and the destructor tests the same pointer before
    // removing the listener.
    if (!_sipua) return;
    // The callbacks capture this copy instead of `this`, so they depend on the repository alone,
    // which must outlive the registrations.
    SIPUARepository* repository = _sipua;
    _internet->onInternetOnline = [repository] {
        repository->reconnectNow(QStringLiteral("internet online"));
    };
    _internet->onNetworkChanged = [repository] {
        repository->reconnectNow(QStringLiteral("network changed"));
    };
    // Added only once both callbacks are set, so the checker is never given a half-filled
    // listener.
    appInternetChecker().addListener(_internet);
    // This connection has no receiver object that would end it automatically, so the handle is
    // kept for the destructor.
    _serviceReturned = QObject::connect(&serviceAvailability(), &ServiceAvailability::returned, [repository] {
        repository->reconnectNow(QStringLiteral("service returned"));
    });
}

SipReconnectHints::~SipReconnectHints() {
    // Harmless when the constructor returned early: disconnecting a default-constructed handle
    // does nothing.
    QObject::disconnect(_serviceReturned);
    if (_sipua) appInternetChecker().removeListener(_internet);
}

}  // namespace softdesk
