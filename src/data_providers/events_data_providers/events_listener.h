/*
 * Bundles the handlers for server events into one plain struct, with one slot per kind of event. A
 * slot left unset is an empty std::function, and calling an empty one throws, so a dispatcher has
 * to test a slot before it calls it.
 */
#pragma once

#include "base/json_helpers.h"
#include "models/messenger/messenger_wss_dialog_chat.h"

#include <QString>

#include <functional>
#include <optional>

namespace softdesk {

// The server-event callbacks a controller registers with EventsRepository,
// in the order of the channel's dispatch table.
struct EventsListener {
    std::function<void()> onNewDialogEvent;
    std::function<void()> onDialogTakenEvent;
    std::function<void()> onDialogClosedEvent;
    std::function<void(QString clientId, QString callerNumber, QString calledNumber)> onCallEvent;
    // The called number comes first here, while onCallEvent passes the caller before it. Both are
    // plain QStrings, so swapped arguments would still compile.
    std::function<void(QString calledNumber, QString callingNumber)> onOutBoundCallEvent;
    std::function<void(QString clientId)> onLiveEvent;
    std::function<void(QString callerNumber, Json text)> onCrmData;
    std::function<void(QString previousClientId, QString callerNumber)> onTransferCall;
    std::function<void()> onContactsSyncedMiniCrm;
    std::function<void(MessengerWSSDialogChat message)> onChatMessage;
    std::function<void(QString dialogId, QString phoneNumber)> onReceivedPhoneNumber;
    // The optional lets a handler tell a missing phone number from an empty one.
    std::function<void(QString dialogId, std::optional<QString> clientPhoneNumber)> onReceivedClientData;
    std::function<void(QString sipName)> onStaffWasRemovedFromPowerDialer;
    std::function<void(QString sipName)> onStaffWasAddedToPowerDialer;
    std::function<void(QString sipName)> onPowerDialerHasNewNumbers;
};

}  // namespace softdesk
