#pragma once

// The Scout page's controller: every change is written to the stored record
// at once (a fresh read, the change, the write, with no wait between them).

#include "bloc/base/base_bloc.h"
#include "bloc/settings/scout_settings_event.h"
#include "bloc/settings/scout_settings_state.h"

#include <functional>

namespace softdesk {

class SettingsRepository;

class ScoutSettingsBloc : public BaseBloc<ScoutSettingsState> {
public:
    explicit ScoutSettingsBloc(SettingsRepository* settingsRepository);

private:
    using E = Emitter<ScoutSettingsState>;
    QCoro::Task<> _scoutSettingsUpdatePeriodInDaysEvent(ScoutSettingsUpdatePeriodInDaysEvent e, E emitter);
    QCoro::Task<> _scoutSettingsUpdateSessionsLimitEvent(ScoutSettingsUpdateSessionsLimitEvent e, E emitter);
    QCoro::Task<> _scoutSettingsUpdateGeneralInfoLimitEvent(ScoutSettingsUpdateGeneralInfoLimitEvent e,
                                                            E emitter);
    QCoro::Task<> _scoutSettingsUpdateAllSessionsForPeriodEvent(
        ScoutSettingsUpdateAllSessionsForPeriodEvent e, E emitter);
    QCoro::Task<> _scoutSettingsUpdateTopPagesForPeriodEvent(ScoutSettingsUpdateTopPagesForPeriodEvent e,
                                                             E emitter);

    // Applies `change` to a fresh copy of the stored section, starts the
    // write and publishes the state with the same change.
    void update(const QString& tag, const std::function<void(ScoutSettings&)>& change, E emitter);

    SettingsRepository* _settingsRepository;
};

}  // namespace softdesk
