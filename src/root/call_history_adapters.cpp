/*
 * Adapts the call-history repository to the interfaces of the shell and the call engine,
 * forwarding each request to it. Three methods can be awaited, while refreshMyCalls starts its
 * work and returns at once.
 */
#include "root/call_history_adapters.h"

#include "base/task_helper.h"
#include "repositories/call_history_repository.h"

namespace softdesk {

QCoro::Task<> RepositoryCallHistory::getCachedMyCallsList() {
    QCoro::Task<std::vector<MyCall>> task = _repository->getCachedMyCallsList();
    // The list itself is dropped: callers here wait only for the load to finish.
    co_await std::move(task);
}

QCoro::Task<> RepositoryCallHistory::getCachedMissedCallsList() {
    QCoro::Task<std::vector<MissedCall>> task = _repository->getCachedMissedCallsList();
    co_await std::move(task);
}

QCoro::Task<> RepositoryCallHistory::dispose() {
    QCoro::Task<> task = _repository->dispose();
    co_await std::move(task);
}

void RepositoryCallHistory::refreshMyCalls() {
    startTask(getCachedMyCallsList(), QStringLiteral("RepositoryCallHistory:refreshMyCalls"));
}

}  // namespace softdesk
