#pragma once

// The call-history page's controller: both lists from the repository's
// caches, refreshed in place by their background fetches, and loaded again
// after each ended call and each return of connectivity.

#include "bloc/base/abstract_internet_bloc.h"
#include "bloc/call_history/call_history_event.h"
#include "bloc/call_history/call_history_state.h"

#include <QMetaObject>

#include <optional>

namespace softdesk {

class CallHistoryRepository;
class UserRepository;
class VoIPBloc;

class CallHistoryBloc : public AbstractInternetBloc<CallHistoryState> {
public:
    CallHistoryBloc(CallHistoryRepository* callHistoryRepository, UserRepository* userRepository,
                    VoIPBloc* voipBloc);
    ~CallHistoryBloc() override;

    void onInternetOnline() override;

protected:
    void removeListeners() override;

private:
    void _onVoIPState();

    QCoro::Task<> _onCallHistoryLoadEvent(CallHistoryLoadEvent e, Emitter<CallHistoryState> emitter);
    QCoro::Task<> _onCallHistoryDeferredUpdateMyCallsListEvent(CallHistoryDeferredUpdateMyCallsListEvent e,
                                                               Emitter<CallHistoryState> emitter);
    QCoro::Task<> _onCallHistoryDeferredUpdateMissedCallsListEvent(
        CallHistoryDeferredUpdateMissedCallsListEvent e, Emitter<CallHistoryState> emitter);

    CallHistoryRepository* _callHistoryRepository;
    UserRepository* _userRepository;
    VoIPBloc* _voipBloc;
    // The ended-call id of the latest engine state seen since subscribing
    // (outer none: nothing seen yet).
    std::optional<std::optional<QString>> _latestEndedCallId;
    QMetaObject::Connection _voipSubscription;
};

}  // namespace softdesk
