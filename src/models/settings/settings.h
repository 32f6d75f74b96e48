#pragma once

#include "base/json_helpers.h"
#include "models/settings/audio_device.h"
#include "models/user/account.h"

#include <QList>
#include <QString>

#include <optional>

namespace softdesk {

// Each section: fromJson (throws ModelError when a member breaks its read
// rule), toJson, defaultState() and value equality.

struct AccountsSettings {
    QList<Account> accounts;

    bool operator==(const AccountsSettings&) const = default;
    static AccountsSettings defaultState() { return {}; }
    static AccountsSettings fromJson(const Json& j);
    Json toJson() const;
};

struct ApplicationSettings {
    bool alwaysOnTop = true;
    QString lang = "en";
    double appWidth = 400.0;
    double appHeight = 710.0;

    bool operator==(const ApplicationSettings&) const = default;
    static ApplicationSettings defaultState() { return {}; }
    static ApplicationSettings fromJson(const Json& j);
    Json toJson() const;
};

struct NotificationsAndSoundsSettings {
    double ringtoneVolumeLevel = 100.0;
    QString ringtoneFileName = "ringtone.mp3";
    bool isMessengerPushNotificationEnabled = true;
    bool isMessengerSoundNotificationOnDialogueEnabled = true;
    bool isMessengerSoundNotificationOnMessageEnabled = true;
    std::optional<AudioDevice> audioInput;
    std::optional<AudioDevice> audioOutput;

    bool operator==(const NotificationsAndSoundsSettings&) const = default;
    static NotificationsAndSoundsSettings defaultState() { return {}; }
    static NotificationsAndSoundsSettings fromJson(const Json& j);
    Json toJson() const;
};

struct ScoutSettings {
    QString periodInDays = "7";
    QString sessionsLimit = "10";
    bool enabledGeneralInfo = true;
    bool enabledTopPagesForPeriod = true;
    bool enabledAllSessionsForPeriod = true;

    bool operator==(const ScoutSettings&) const = default;
    static ScoutSettings defaultState() { return {}; }
    static ScoutSettings fromJson(const Json& j);
    Json toJson() const;
};

struct CallHistorySettings {
    QString periodInDays = "7";
    QString callsLimit = "25";

    bool operator==(const CallHistorySettings&) const = default;
    static CallHistorySettings defaultState() { return {}; }
    static CallHistorySettings fromJson(const Json& j);
    Json toJson() const;
};

struct VoIPSettings {
    bool declineInbound = true;
    QString userSTUNServer;

    bool operator==(const VoIPSettings&) const = default;
    static VoIPSettings defaultState() { return {}; }
    static VoIPSettings fromJson(const Json& j);
    Json toJson() const;
};

struct PowerDialerSettings {
    QString timeoutBetweenCalls = "60";
    QString dialingDuration = "30";
    bool isPriority = false;

    bool operator==(const PowerDialerSettings&) const = default;
    static PowerDialerSettings defaultState() { return {}; }
    static PowerDialerSettings fromJson(const Json& j);
    Json toJson() const;
};

// The user's settings record, stored under "settings" and kept in the cloud
// as Base64 of its JSON text.
struct Settings {
    AccountsSettings accountsSettings;
    ApplicationSettings applicationSettings;
    NotificationsAndSoundsSettings notificationsAndSoundsSettings;
    ScoutSettings scoutSettings;
    CallHistorySettings callHistorySettings;
    VoIPSettings voIPSettings;
    PowerDialerSettings powerDialerSettings;

    bool operator==(const Settings&) const = default;

    static Settings defaultState() { return {}; }
    // Throws ModelError when any member breaks its read rule.
    static Settings fromJson(const Json& j);
    Json toJson() const;

    QString toBase64() const;
    // Absent text gives the defaults; a text that cannot be decoded or read
    // is logged and gives the defaults.
    static Settings fromBase64(const std::optional<QString>& text);
    // The same, absent when the text is absent or unreadable (logged).
    static std::optional<Settings> readBase64(const std::optional<QString>& text);
};

}  // namespace softdesk
