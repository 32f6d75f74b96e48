#pragma once

// The notifications and sounds page's controller: the ring-tone's volume,
// its file in the documents folder with a short preview, and the messenger
// notification switch. It follows the shell's audio devices so that the
// page shows new ones while it is open.

#include "bloc/bloc.h"
#include "bloc/settings/notifications_and_sounds_settings_event.h"
#include "bloc/settings/notifications_and_sounds_settings_state.h"

#include <QMetaObject>
#include <QPointer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace softdesk {

class CallSoundPlayer;
class CoreBloc;
class RingtonePreview;
class SettingsRepository;
struct CoreState;

struct NotificationsAndSoundsSettingsOptions {
    // Makes the preview's player (one per preview); none: no preview.
    std::function<std::unique_ptr<CallSoundPlayer>()> makePlayer;
    // Where the chosen ring-tone is kept: the user's documents folder when
    // empty. The call engine's player reads the same folder.
    QString documentsDir;
    // The record of the files this application copied there (and may
    // therefore remove): in the application's data folder when empty.
    QString copiesRecordPath;
    std::chrono::milliseconds previewLength{5000};
    // A larger file is refused: a ring-tone is a short sound, and the copy
    // is held in memory while it is made.
    qint64 maxRingtoneBytes = 10 * 1024 * 1024;
};

class NotificationsAndSoundsSettingsBloc : public Bloc<NotificationsAndSoundsSettingsState> {
public:
    static constexpr const char* kDefaultRingtone = "ringtone.mp3";

    NotificationsAndSoundsSettingsBloc(SettingsRepository* settingsRepository, CoreBloc* coreBloc,
                                       NotificationsAndSoundsSettingsOptions options = {});
    ~NotificationsAndSoundsSettingsBloc() override;

    // Stops following the shell first, then closes.
    QCoro::Task<> close() override;

    QString documentsDir() const { return _options.documentsDir; }
    // Whether `name` is a plain file name (no folder part, not "." or "..").
    static bool isPlainFileName(const QString& name);

private:
    using E = Emitter<NotificationsAndSoundsSettingsState>;
    QCoro::Task<> _changeCallVolumeLevelEvent(ChangeRingtoneVolumeLevelEvent e, E emitter);
    QCoro::Task<> _playRingtoneEvent(PlayRingtoneEvent e, E emitter);
    QCoro::Task<> _uploadRingtoneEvent(UploadRingtoneEvent e, E emitter);
    QCoro::Task<> _useDefaultRingtoneEvent(UseDefaultRingtoneEvent e, E emitter);
    QCoro::Task<> _changeMessengerPushNotificationEvent(ChangeMessengerPushNotificationEvent e, E emitter);
    QCoro::Task<> _notificationsAndSoundsSettingsCoreChangedEvent(
        NotificationsAndSoundsSettingsCoreChangedEvent e, E emitter);
    QCoro::Task<> _changeMessengerSoundNotificationOnMessageEvent(
        ChangeMessengerSoundNotificationOnMessageEvent e, E emitter);
    QCoro::Task<> _changeMessengerSoundNotificationOnDialogueEvent(
        ChangeMessengerSoundNotificationOnDialogueEvent e, E emitter);

    void onCoreState();
    // Whether the file of `name` in the documents folder is the very copy
    // this application made (same content as recorded).
    bool isOurCopy(const QString& name) const;
    void recordCopy(const QString& name, const QByteArray& content);
    void forgetCopy(const QString& name);

    SettingsRepository* _settingsRepository;
    QPointer<CoreBloc> _coreBloc;
    NotificationsAndSoundsSettingsOptions _options;
    QMetaObject::Connection _coreBlocStreamSubscription;
    std::unique_ptr<CoreState> _previousCoreState;
    std::unique_ptr<CoreState> _latestCoreState;
    int _coreChanges = 0;
    QPointer<RingtonePreview> _preview;
};

}  // namespace softdesk
