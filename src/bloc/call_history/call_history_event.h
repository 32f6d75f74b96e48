#pragma once

#include "models/call_history/missed_call.h"
#include "models/call_history/my_call.h"

#include <vector>

namespace softdesk {

// Both lists again (through the loading state).
struct CallHistoryLoadEvent {};

// Fresh lists that a cache's background refresh delivers.
struct CallHistoryDeferredUpdateMyCallsListEvent {
    std::vector<MyCall> myCallsList;
};
struct CallHistoryDeferredUpdateMissedCallsListEvent {
    std::vector<MissedCall> missedCallsList;
};

enum class CallsListType { my, missed };

inline QString callsListTypeText(CallsListType type) {
    return type == CallsListType::my ? QStringLiteral("CallsListType.my")
                                     : QStringLiteral("CallsListType.missed");
}

}  // namespace softdesk
