#pragma once

// What the debug screen shows: the stored records read once when the screen
// opens, and what the device and platform loads report later.

#include "base/app_info.h"
#include "models/settings/audio_device.h"
#include "models/settings/settings.h"
#include "models/user/user.h"

#include <QList>
#include <QString>

#include <optional>

namespace softdesk {

// The loaded fields DebugState::copyWith may set; an unset one keeps its value.
struct DebugChanges {
    std::optional<QString> pushToken;
    std::optional<AudioDevice> defaultInputDevice;
    std::optional<AudioDevice> defaultOutputDevice;
    std::optional<QList<AudioDevice>> inputDevices;
    std::optional<QList<AudioDevice>> outputDevices;
    std::optional<bool> checkLockScreenAllowPrivateNotify;
    std::optional<bool> checkIsFullScreenIntentsAllowed;
    std::optional<bool> checkIsNotificationsAllowed;
    std::optional<bool> checkLockScreenShowNotify;
    std::optional<int> soundEventsVisibility;
    std::optional<int> mutedEventsVisibility;
    std::optional<int> callsEventsVisibility;
};

struct DebugState {
    AppInfo appInfo;
    Settings settings;
    std::optional<User> user;
    std::optional<QString> pushToken;
    std::optional<AudioDevice> defaultInputDevice;
    std::optional<AudioDevice> defaultOutputDevice;
    std::optional<QList<AudioDevice>> inputDevices;
    std::optional<QList<AudioDevice>> outputDevices;
    std::optional<bool> checkLockScreenAllowPrivateNotify;
    std::optional<bool> checkIsFullScreenIntentsAllowed;
    std::optional<bool> checkIsNotificationsAllowed;
    std::optional<bool> checkLockScreenShowNotify;
    std::optional<int> soundEventsVisibility;
    std::optional<int> mutedEventsVisibility;
    std::optional<int> callsEventsVisibility;

    bool operator==(const DebugState&) const = default;

    // The stored records stay; a field that is already set is never cleared.
    DebugState copyWith(const DebugChanges& changes) const;
};

}  // namespace softdesk
