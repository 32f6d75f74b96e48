#pragma once

#include <QString>
#include <QStringList>

namespace softdesk {

struct ChangeRingtoneVolumeLevelEvent {
    double volume = 100;
};
struct PlayRingtoneEvent {};
// The file dialog's result (empty when it was cancelled). `replace` is the
// user's yes to replacing a file of their own of the same name.
struct UploadRingtoneEvent {
    QStringList files;
    bool replace = false;
};
struct UseDefaultRingtoneEvent {};
struct ChangeMessengerPushNotificationEvent {
    bool enabled = true;
};
struct NotificationsAndSoundsSettingsCoreChangedEvent {
    int coreStateHash = 0;
};
struct ChangeMessengerSoundNotificationOnMessageEvent {
    bool enabled = true;
};
struct ChangeMessengerSoundNotificationOnDialogueEvent {
    bool enabled = true;
};

}  // namespace softdesk
