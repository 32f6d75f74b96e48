#pragma once

// The power dialer: fetches the employee's next campaign row, has the call
// engine dial it, and after each call counts down the pause of the
// settings before the next row, until the service says the row was the
// last. The engine pauses it and reports each call's end through the
// VoIPPowerDialer face; the shell reloads it through CorePowerDialer.

#include "bloc/base/abstract_events_bloc.h"
#include "bloc/core/core_collaborators.h"
#include "bloc/power_dialer/power_dialer_event.h"
#include "bloc/power_dialer/power_dialer_state.h"
#include "bloc/voip/voip_bloc.h"
#include "bloc/voip/voip_collaborators.h"

#include <QPointer>
#include <QTimer>

#include <chrono>
#include <memory>

namespace softdesk {

class PowerDialerRepository;
class SettingsRepository;
class TelephonyDataStoreRepository;
class UserRepository;
class VoIPBloc;

struct PowerDialerTimings {
    // One step of the countdown between calls.
    std::chrono::milliseconds countdownTick{1000};
};

class PowerDialerBloc : public AbstractEventsBloc<PowerDialerState>,
                        public VoIPPowerDialer,
                        public CorePowerDialer {
public:
    PowerDialerBloc(PowerDialerRepository* powerDialerRepository, UserRepository* userRepository,
                    TelephonyDataStoreRepository* telephonyDataStore, SettingsRepository* settingsRepository,
                    EventsRepository* eventsRepository, PowerDialerTimings timings = {});
    ~PowerDialerBloc() override;

    // The engine the VoIPPowerDialer face starts and reports calls to (the
    // one made after this controller, which gets it as its collaborator).
    void attachVoIP(VoIPBloc* voip) { _voip = voip; }

    // VoIPPowerDialer
    bool isPowerDialerStarted() const override;
    void setPause(bool paused) override;
    bool isRunning() const override;
    bool isLastNumber() const override;
    void callEnded(const QString& failure) override;
    void start() override;
    // CorePowerDialer
    void load() override;

    // Server events: each acts only for the signed-in SIP login.
    void onPowerDialerHasNewNumbers(QString sipName) override;
    void onStaffWasAddedToPowerDialer(QString sipName) override;
    void onStaffWasRemovedFromPowerDialer(QString sipName) override;
    void onInternetOnline() override;

    QCoro::Task<> close() override;

    // The loaded state, when that is the current one.
    const PowerDialerLoadedState* loaded() const { return std::get_if<PowerDialerLoadedState>(&state()); }

    // Whether a countdown between calls runs.
    bool hasCountdown() const { return bool(_countdown); }

    // Rows in a row that may be skipped as malformed before a start gives up.
    static constexpr int kMaxSkippedRows = 10;

private:
    using E = Emitter<PowerDialerState>;

    QCoro::Task<> _onPowerDialerLoadEvent(PowerDialerLoadEvent, E);
    QCoro::Task<> _onPowerDialerStartEvent(PowerDialerStartEvent, E);
    QCoro::Task<> _onPowerPowerDialerHasNewNumbersEvent(PowerPowerDialerHasNewNumbersEvent, E);
    QCoro::Task<> _onPowerDialerStaffWasAddedToPowerDialerEvent(PowerDialerStaffWasAddedToPowerDialerEvent,
                                                                E);
    QCoro::Task<> _onPowerDialerStaffWasRemovedFromPowerDialerEvent(
        PowerDialerStaffWasRemovedFromPowerDialerEvent, E);
    QCoro::Task<> _onPowerDialerClearDataEvent(PowerDialerClearDataEvent, E);
    QCoro::Task<> _onPowerDialerCallEndedEvent(PowerDialerCallEndedEvent, E);
    QCoro::Task<> _onPowerDialerSetTimeForTimerEvent(PowerDialerSetTimeForTimerEvent, E);
    QCoro::Task<> _onPowerDialerSetTimerValueEvent(PowerDialerSetTimerValueEvent, E);
    QCoro::Task<> _onPowerDialerSetPauseEvent(PowerDialerSetPauseEvent, E);

    // Stores the user with the given flags changed; throws when none is stored.
    QCoro::Task<> _storeFlags(std::optional<bool> hasNumbers, std::optional<bool> hasAccess);
    // Whether the server event names the signed-in SIP login.
    bool _isOurs(const char* tag, const QString& sipName) const;
    void _cancelCountdown();
    // Stands paused, not started, with Start to try again (and `row` shown
    // when one waits).
    void _standPaused(E& emitter, const std::optional<PowerDialer>& row);

    PowerDialerRepository* _repository;
    UserRepository* _userRepository;
    TelephonyDataStoreRepository* _telephonyData;
    SettingsRepository* _settingsRepository;
    PowerDialerTimings _timings;
    QPointer<VoIPBloc> _voip;
    std::unique_ptr<QTimer> _countdown;
    // A row the service handed out that could not be dialled yet (the call
    // limit was reached while it came): the next Start dials it.
    std::optional<PowerDialer> _undialledRow;
};

}  // namespace softdesk
