#include "base/task_helper.h"

namespace softdesk {

namespace {
QCoro::Task<> guarded(QCoro::Task<> task, QString tag) {
    try {
        co_await std::move(task);
    } catch (...) {
        log.e(tag, ErrorInfo::fromCurrentException());
    }
}
}  // namespace

void startTask(QCoro::Task<> task, QString tag) {
    // The returned task is dropped on purpose: QCoro tasks run eagerly and
    // free themselves when done.
    guarded(std::move(task), std::move(tag));
}

}  // namespace softdesk
