#pragma once

// The call-history settings page's controller: every change is written to
// the stored record at once (a fresh read, the change, the write).

#include "bloc/base/base_bloc.h"
#include "bloc/settings/call_history_settings_event.h"
#include "bloc/settings/call_history_settings_state.h"

#include <functional>

namespace softdesk {

class SettingsRepository;

class CallHistorySettingsBloc : public BaseBloc<CallHistorySettingsState> {
public:
    explicit CallHistorySettingsBloc(SettingsRepository* settingsRepository);

private:
    using E = Emitter<CallHistorySettingsState>;
    QCoro::Task<> _callHistorySettingsUpdatePeriodInDaysEvent(CallHistorySettingsUpdatePeriodInDaysEvent e,
                                                              E emitter);
    QCoro::Task<> _callHistorySettingsUpdateCallsLimitEvent(CallHistorySettingsUpdateCallsLimitEvent e,
                                                            E emitter);

    // Applies `change` to a fresh copy of the stored section, starts the
    // write and publishes the state with the same change.
    void update(const QString& tag, const std::function<void(CallHistorySettings&)>& change, E emitter);

    SettingsRepository* _settingsRepository;
};

}  // namespace softdesk
