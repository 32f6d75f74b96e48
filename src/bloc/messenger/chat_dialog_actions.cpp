/*
 * Folds an action's answer or its exception into one value, so awaiting callers inspect an outcome
 * instead of catching.
 */
#include "bloc/messenger/chat_dialog_actions.h"

namespace softdesk {

QCoro::Task<ChatDialogActionOutcome> runChatDialogAction(std::function<QCoro::Task<bool>()> action) {
    ChatDialogActionOutcome outcome;
    try {
        auto task = action();
        outcome.accepted = co_await task;
    } catch (...) {
        outcome.failure = std::current_exception();
    }
    co_return outcome;
}

}  // namespace softdesk
