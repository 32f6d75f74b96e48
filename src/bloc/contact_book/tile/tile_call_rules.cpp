/*
 * Answers from one engine state whether a row may dial or transfer; a missing list of calling
 * calls counts as an empty one.
 */
#include "bloc/contact_book/tile/tile_call_rules.h"

#include "bloc/voip/voip_state.h"

namespace softdesk::tile_call_rules {

bool canDial(const VoIPState& state) { return !state.disableOutgoingCall(); }

bool canTransfer(const VoIPState& state) {
    const bool talking =
        state.activeCall && state.activeCall->extendedStatus == ExtendedCallStatuses::progress;
    return talking && (!state.callingCalls || state.callingCalls->isEmpty());
}

}  // namespace softdesk::tile_call_rules
