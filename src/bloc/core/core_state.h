#pragma once

// What the main shell shows: navigation, presence, connectivity, version
// notice, the close handshake, the audio devices and the window size.

#include "models/new_version_severity.h"
#include "models/settings/audio_device.h"
#include "models/user/login_type.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QSize>
#include <QString>

#include <optional>

namespace softdesk {

// The route of the call screen as the route history reports it.
struct CoreRoute {
    QString name;
    int id = 0;  // tells two pushes of the same page apart

    bool operator==(const CoreRoute&) const = default;
};

// The fields CoreState::copyWith may change. An absent value keeps the
// current one, except for the two one-shot results, which every copy that
// does not name them clears.
struct CoreStateChanges {
    std::optional<QString> pageTitle = std::nullopt;
    std::optional<int> navigationIndex = std::nullopt;
    std::optional<QMap<int, int>> navigationMenuNotifyValues = std::nullopt;
    std::optional<bool> isInternetAvailable = std::nullopt;
    std::optional<AppStatus> appStatus = std::nullopt;
    std::optional<NewVersionSeverity> newVersionSeverity = std::nullopt;
    std::optional<bool> closeWindows = std::nullopt;
    std::optional<bool> confirmedCloseWindows = std::nullopt;
    std::optional<QDateTime> lastCheckVersionTime = std::nullopt;
    std::optional<QString> lang = std::nullopt;
    std::optional<bool> isSaveSettingsToCloudSuccess = std::nullopt;
    std::optional<QString> currentPageName = std::nullopt;
    std::optional<bool> mediaDeviceAccessError = std::nullopt;
    std::optional<QList<AudioDevice>> listAudioOutputDevices = std::nullopt;
    std::optional<QList<AudioDevice>> listAudioInputDevices = std::nullopt;
    std::optional<AudioDevice> selectedAudioInput = std::nullopt;
    std::optional<AudioDevice> selectedAudioOutput = std::nullopt;
    std::optional<bool> isAudioDevicesListChanged = std::nullopt;
    std::optional<bool> isSelectAudioDeviceError = std::nullopt;
    std::optional<QSize> screenSize = std::nullopt;
    std::optional<bool> isSpeakerTurnedOn = std::nullopt;
    std::optional<CoreRoute> callViewRoute = std::nullopt;
};

struct CoreState {
    QString pageTitle = QStringLiteral("Dialer");  // a translation key
    int navigationIndex = 2;
    QMap<int, int> navigationMenuNotifyValues;  // navigation index to badge count
    bool isInternetAvailable = true;
    AppStatus appStatus = AppStatus::online;
    QString username;
    NewVersionSeverity newVersionSeverity = NewVersionSeverity::none;
    bool closeWindows = false;
    bool confirmedCloseWindows = false;
    QDateTime lastCheckVersionTime;
    QString lang;
    std::optional<bool> isSaveSettingsToCloudSuccess;  // one-shot
    std::optional<QString> currentPageName;
    bool mediaDeviceAccessError = false;
    std::optional<QList<AudioDevice>> listAudioOutputDevices;
    std::optional<QList<AudioDevice>> listAudioInputDevices;
    std::optional<AudioDevice> selectedAudioInput;
    std::optional<AudioDevice> selectedAudioOutput;
    bool isAudioDevicesListChanged = false;
    bool isSelectAudioDeviceError = false;  // one-shot
    QSize screenSize{0, 0};
    bool isSpeakerTurnedOn = false;
    std::optional<CoreRoute> callViewRoute;
    // False when the session could not be written to the local store (a
    // full disk): the next start would meet the login page.
    bool isSessionSavedLocally = true;

    bool operator==(const CoreState&) const = default;

    CoreState copyWith(const CoreStateChanges& changes) const;

    // Only the Messengers item (index 0) carries a badge.
    static constexpr int kMessengersIndex = 0;
    CoreState addNavigationMenuNotifyIndex(int count) const;
    CoreState removeNavigationMenuNotifyIndex() const;
};

// The title key of a navigation item (the bottom bar's order).
QString corePageTitleOf(int navigationIndex);

}  // namespace softdesk
