#pragma once

#include "models/settings/settings.h"

#include <QString>

#include <optional>

namespace softdesk {

// What the notifications and sounds page shows. `errorMessage` and
// `replaceRequest` are one-shot: every copy that does not name them clears
// them, so each is shown once; their serials tell a new one from the one the
// page has shown already (the page renders the same state again when it is
// resized), and make the same failure twice in a row a new state. `coreStateHash` changes whenever the
// shell's audio devices do, so the page rebuilds its device lists.
struct NotificationsAndSoundsSettingsState {
    double ringtoneVolumeLevel = 100.0;
    bool isMessengerPushNotificationEnabled = true;
    QString ringtoneFileName = QStringLiteral("ringtone.mp3");
    QString errorMessage;
    int errorSerial = 0;
    bool isMessengerSoundNotificationOnMessageEnabled = true;
    bool isMessengerSoundNotificationOnDialogueEnabled = true;
    int coreStateHash = 0;
    // A chosen file whose name a file of the user's own already has in the
    // documents folder: the page asks before replacing it. The serial tells
    // a repeated request from the one already asked.
    QString replaceRequest;
    int replaceRequestSerial = 0;

    static NotificationsAndSoundsSettingsState fromSettings(const NotificationsAndSoundsSettings& s) {
        NotificationsAndSoundsSettingsState state;
        state.ringtoneVolumeLevel = s.ringtoneVolumeLevel;
        state.isMessengerPushNotificationEnabled = s.isMessengerPushNotificationEnabled;
        state.ringtoneFileName = s.ringtoneFileName;
        state.isMessengerSoundNotificationOnMessageEnabled = s.isMessengerSoundNotificationOnMessageEnabled;
        state.isMessengerSoundNotificationOnDialogueEnabled = s.isMessengerSoundNotificationOnDialogueEnabled;
        return state;
    }

    struct Changes {
        std::optional<double> ringtoneVolumeLevel = std::nullopt;
        std::optional<bool> isMessengerPushNotificationEnabled = std::nullopt;
        std::optional<QString> ringtoneFileName = std::nullopt;
        std::optional<QString> errorMessage = std::nullopt;
        std::optional<int> errorSerial = std::nullopt;
        std::optional<bool> isMessengerSoundNotificationOnMessageEnabled = std::nullopt;
        std::optional<bool> isMessengerSoundNotificationOnDialogueEnabled = std::nullopt;
        std::optional<int> coreStateHash = std::nullopt;
        std::optional<QString> replaceRequest = std::nullopt;
        std::optional<int> replaceRequestSerial = std::nullopt;
    };
    NotificationsAndSoundsSettingsState copyWith(const Changes& c) const {
        NotificationsAndSoundsSettingsState s = *this;
        if (c.ringtoneVolumeLevel) s.ringtoneVolumeLevel = *c.ringtoneVolumeLevel;
        if (c.isMessengerPushNotificationEnabled)
            s.isMessengerPushNotificationEnabled = *c.isMessengerPushNotificationEnabled;
        if (c.ringtoneFileName) s.ringtoneFileName = *c.ringtoneFileName;
        s.errorMessage = c.errorMessage.value_or(QString());
        if (c.errorSerial) s.errorSerial = *c.errorSerial;
        if (c.isMessengerSoundNotificationOnMessageEnabled)
            s.isMessengerSoundNotificationOnMessageEnabled = *c.isMessengerSoundNotificationOnMessageEnabled;
        if (c.isMessengerSoundNotificationOnDialogueEnabled)
            s.isMessengerSoundNotificationOnDialogueEnabled =
                *c.isMessengerSoundNotificationOnDialogueEnabled;
        if (c.coreStateHash) s.coreStateHash = *c.coreStateHash;
        s.replaceRequest = c.replaceRequest.value_or(QString());
        if (c.replaceRequestSerial) s.replaceRequestSerial = *c.replaceRequestSerial;
        return s;
    }

    bool operator==(const NotificationsAndSoundsSettingsState&) const = default;
};

}  // namespace softdesk
