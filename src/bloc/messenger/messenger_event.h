#pragma once

#include "models/messenger/messenger_dialog.h"

#include <QString>

#include <optional>
#include <vector>

namespace softdesk {

// What is given is shown as it stands; what is absent is fetched.
struct MessengerLoadEvent {
    std::optional<std::vector<MessengerDialog>> dialogs;
    std::optional<int> dialogsWithoutManager;
};
// "Take a dialog".
struct MessengerGetFreeDialogEvent {};
struct MessengerOpenDialogChatEvent {
    QString dialogId;
};
// A chat page returned to the list.
struct MessengerCloseDialogChatEvent {};
struct MessengerNoTarnIdEvent {
    long long projectId = 0;
};
struct MessengerUpdateDialogsWithoutManagerEvent {
    int dialogsWithoutManager = 0;
};
// The shell's figures after a dialog was taken, closed or written to.
struct MessengerGetFreeDialogWSSEvent {
    std::vector<MessengerDialog> dialogs;
    int dialogsWithoutManager = 0;
};
struct MessengerCloseDialogWSSEvent {
    std::vector<MessengerDialog> dialogs;
    int dialogsWithoutManager = 0;
};
struct MessengerChatMessageWSSEvent {
    std::vector<MessengerDialog> dialogs;
    int dialogsWithoutManager = 0;
};

}  // namespace softdesk
