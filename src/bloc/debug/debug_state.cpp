/*
 * Builds a new debug state from an old one and a set of changes: copyWith copies the whole state,
 * then take overwrites the fields that the changes carry.
 */
#include "bloc/debug/debug_state.h"

namespace softdesk {

namespace {
template <typename T>
void take(std::optional<T>& field, const std::optional<T>& change) {
    // The test is for presence, not for truth: a change to false, 0 or an empty list is still
    // written.
    if (change) field = *change;
}
}  // namespace

DebugState DebugState::copyWith(const DebugChanges& c) const {
    DebugState s = *this;
    take(s.pushToken, c.pushToken);
    take(s.defaultInputDevice, c.defaultInputDevice);
    take(s.defaultOutputDevice, c.defaultOutputDevice);
    take(s.inputDevices, c.inputDevices);
    take(s.outputDevices, c.outputDevices);
    take(s.checkLockScreenAllowPrivateNotify, c.checkLockScreenAllowPrivateNotify);
    take(s.checkIsFullScreenIntentsAllowed, c.checkIsFullScreenIntentsAllowed);
    take(s.checkIsNotificationsAllowed, c.checkIsNotificationsAllowed);
    take(s.checkLockScreenShowNotify, c.checkLockScreenShowNotify);
    take(s.soundEventsVisibility, c.soundEventsVisibility);
    take(s.mutedEventsVisibility, c.mutedEventsVisibility);
    take(s.callsEventsVisibility, c.callsEventsVisibility);
    return s;
}

}  // namespace softdesk
