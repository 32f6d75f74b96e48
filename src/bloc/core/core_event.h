#pragma once

// The events of the main shell's controller, and those it broadcasts on
// coreEvents for the messaging screens.

#include "bloc/core/core_state.h"
#include "models/messenger/messenger_wss_dialog_chat.h"

#include <QSize>

#include <optional>
#include <variant>
#include <vector>

namespace softdesk {

struct NavigatePageCoreEvent {
    int navigationIndex = 2;
};
struct InternetAvailableEvent {};
struct InternetNotAvailableEvent {};
struct NewerVersionIsAvailableEvent {
    NewVersionSeverity severity = NewVersionSeverity::none;
};
struct UserSetAppStatusCoreEvent {
    AppStatus status = AppStatus::online;
};
struct DialogsWSSCoreEvent {
    std::optional<int> count;  // absent: read the figures afresh
};
struct CloseAppEvent {};
struct CancelCloseAppEvent {};
struct ConfirmCloseAppEvent {};
struct CheckProjectStatusEvent {};
struct SetQVDCallStatisticRedisEvent {};
struct ApplyAppSettingsEvent {};
struct CheckVersionEvent {};
struct CoreSaveSettingsToCloudEvent {
    bool showResult = false;
    // A failed upload tried again by itself: its failure is not shown again.
    bool retry = false;
};
// The stored record took values from the cloud copy.
struct CoreSettingsTakenFromCloudEvent {};
struct CoreResetSaveSettingsToCloudSuccessEvent {};
struct CoreChangeCurrentPageEvent {
    std::optional<QString> pageName;
};
struct CoreSetCurrentCallViewRouteEvent {
    CoreRoute route;
};
struct CoreChangeAudioDeviceEvent {
    bool changed = true;
};
struct CoreInitAudioDeviceEvent {};
struct CoreUpdateAudioInputEvent {
    AudioDevice device;
};
struct CoreUpdateAudioOutputEvent {
    AudioDevice device;
};
struct CoreSelectAudioDeviceErrorEvent {};
struct CoreSetSpeakerAudioDeviceEvent {
    bool speakerOn = false;
};
struct CoreScreenSizeChangedEvent {
    QSize size;
};
struct CoreCheckInternetConnectionEvent {};
struct CoreCheckPermissionsAndSetupNotifyEvent {};
struct CoreRequestNotificationsSettingsEvent {};
struct CoreRequestUseFullScreenEvent {};

// A messenger dialog as the shell passes it on: the record as the messenger
// service sent it and whether its last message came from the client.
struct CoreMessengerDialog {
    Json record;
    bool lastMessageFromClient = false;

    bool operator==(const CoreMessengerDialog&) const = default;
};

// Broadcast on coreEvents, never added to the controller.
struct NewDialogNotificationWSSCoreEvent {
    int dialogsWithoutManagerCount = 0;
};
struct DialogTakenNotificationWSSCoreEvent {
    int dialogsWithoutManagerCount = 0;
    std::vector<CoreMessengerDialog> dialogs;
};
struct DialogClosedNotificationWSSCoreEvent {
    int dialogsWithoutManagerCount = 0;
    std::vector<CoreMessengerDialog> dialogs;
};
struct ChatMessageWSSCoreEvent {
    int dialogsWithoutManagerCount = 0;
    std::vector<CoreMessengerDialog> dialogs;
    MessengerWSSDialogChat chat;
};

using CoreBroadcastEvent =
    std::variant<NewDialogNotificationWSSCoreEvent, DialogTakenNotificationWSSCoreEvent,
                 DialogClosedNotificationWSSCoreEvent, ChatMessageWSSCoreEvent>;

}  // namespace softdesk
