#pragma once

namespace softdesk {

class VoIPBloc;

struct PowerDialerLoadEvent {};
// Fetches the next row and has `voip` dial it.
struct PowerDialerStartEvent {
    VoIPBloc* voip = nullptr;
};
struct PowerPowerDialerHasNewNumbersEvent {
    bool hasNumbers = false;
};
struct PowerDialerStaffWasAddedToPowerDialerEvent {};
// A power-dialer call of `voip` ended without failure.
struct PowerDialerCallEndedEvent {
    VoIPBloc* voip = nullptr;
};
struct PowerDialerSetTimeForTimerEvent {
    int seconds = 0;
};
struct PowerDialerSetTimerValueEvent {
    bool isTimer = false;
};
struct PowerDialerSetPauseEvent {
    bool isPaused = true;
};
struct PowerDialerStaffWasRemovedFromPowerDialerEvent {};
struct PowerDialerClearDataEvent {};

}  // namespace softdesk
