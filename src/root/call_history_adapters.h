#pragma once

// The call-history caches as the shell and the call engine see them: the
// shell warms and disposes them, the engine refreshes my calls after a call.

#include "bloc/core/core_collaborators.h"
#include "bloc/voip/voip_collaborators.h"

namespace softdesk {

class CallHistoryRepository;

class RepositoryCallHistory : public CoreCallHistory, public VoIPCallHistory {
public:
    explicit RepositoryCallHistory(CallHistoryRepository* repository) : _repository(repository) {}

    QCoro::Task<> getCachedMyCallsList() override;
    QCoro::Task<> getCachedMissedCallsList() override;
    QCoro::Task<> dispose() override;
    void refreshMyCalls() override;

private:
    CallHistoryRepository* _repository;
};

}  // namespace softdesk
