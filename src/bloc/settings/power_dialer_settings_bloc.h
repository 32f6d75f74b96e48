#pragma once

// The power-dialer settings page's controller: every change is written to
// the stored record at once (a fresh read, the change, the write).

#include "bloc/base/base_bloc.h"
#include "bloc/settings/power_dialer_settings_event.h"
#include "bloc/settings/power_dialer_settings_state.h"

#include <functional>

namespace softdesk {

class SettingsRepository;

class PowerDialerSettingsBloc : public BaseBloc<PowerDialerSettingsState> {
public:
    explicit PowerDialerSettingsBloc(SettingsRepository* settingsRepository);

private:
    using E = Emitter<PowerDialerSettingsState>;
    QCoro::Task<> _onPowerDialerUpdateTimeoutBetweenCallsEvent(
        PowerDialerSettingsUpdateTimeoutBetweenCallsEvent e, E emitter);
    QCoro::Task<> _onPowerDialerUpdateDialingDurationEvent(PowerDialerSettingsUpdateDialingDurationEvent e,
                                                           E emitter);
    QCoro::Task<> _onPowerDialerUpdateIsPriorityEvent(PowerDialerSettingsUpdateIsPriorityEvent e, E emitter);

    // Applies `change` to a fresh copy of the stored section, starts the
    // write and publishes the state with the same change.
    void update(const QString& tag, const std::function<void(PowerDialerSettings&)>& change, E emitter);

    SettingsRepository* _settingsRepository;
};

}  // namespace softdesk
