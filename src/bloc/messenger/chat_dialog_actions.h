#pragma once

// A dialog action of the messenger and SMS chats that the service answers
// with true or false: a message sent, the dialog closed or handed on.

#include <QCoroTask>

#include <exception>
#include <functional>

namespace softdesk {

struct ChatDialogActionOutcome {
    bool accepted = false;
    // What the action threw; null when the service answered.
    std::exception_ptr failure;
};

// Runs `action`; what making or awaiting its task throws is the outcome's failure.
QCoro::Task<ChatDialogActionOutcome> runChatDialogAction(std::function<QCoro::Task<bool>()> action);

}  // namespace softdesk
