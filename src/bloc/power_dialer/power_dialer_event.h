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
// A power-dialer call of `voip` ended; `failure` says why it failed (empty
// for an ordinary end).
struct PowerDialerCallEndedEvent {
    VoIPBloc* voip = nullptr;
    QString failure = QString();
};
struct PowerDialerSetTimeForTimerEvent {
    int seconds = 0;
};
struct PowerDialerSetTimerValueEvent {
    bool isTimer = false;
};
struct PowerDialerSetPauseEvent {
    bool isPaused = true;
    // Why the dialer stops by itself (a call that could not be placed).
    QString failure = QString();
};
struct PowerDialerStaffWasRemovedFromPowerDialerEvent {};
struct PowerDialerClearDataEvent {};

}  // namespace softdesk
