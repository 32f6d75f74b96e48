/*
 * Keeps the dialer page's timeout, dialing duration and priority in step with the stored settings.
 * The constructor takes the first state from the repository and ties three events to handlers.
 * Each handler describes its change as a function on one field, and update() uses that function
 * for the stored section and for the shown one before emitting. The handlers contain no co_await,
 * so each runs to its end without suspending.
 */
#include "bloc/settings/power_dialer_settings_bloc.h"

#include "bloc/settings/settings_update.h"
#include "repositories/settings_repository.h"

namespace softdesk {

// `settingsRepository` is dereferenced while the base class is being built, so it must not be
// null.
PowerDialerSettingsBloc::PowerDialerSettingsBloc(SettingsRepository* settingsRepository)
    : BaseBloc<PowerDialerSettingsState>(
          QStringLiteral("PowerDialerSettingsBloc"),
          PowerDialerSettingsState::fromSettings(settingsRepository->getSettings().powerDialerSettings)),
      _settingsRepository(settingsRepository) {
    log.d("PowerDialerSettingsBloc:constructor");
    on<PowerDialerSettingsUpdateTimeoutBetweenCallsEvent>(
        &PowerDialerSettingsBloc::_onPowerDialerUpdateTimeoutBetweenCallsEvent);
    on<PowerDialerSettingsUpdateDialingDurationEvent>(
        &PowerDialerSettingsBloc::_onPowerDialerUpdateDialingDurationEvent);
    on<PowerDialerSettingsUpdateIsPriorityEvent>(
        &PowerDialerSettingsBloc::_onPowerDialerUpdateIsPriorityEvent);
}

void PowerDialerSettingsBloc::update(const QString& tag,
                                     const std::function<void(PowerDialerSettings&)>& change, E emitter) {
    // The stored section and the shown one are changed separately, so `change` should be a plain
    // assignment. An increment would keep them apart: 5 stored and 3 shown would become 6 and 4.
    updateStoredSettings(_settingsRepository, tag, [&](Settings& s) { change(s.powerDialerSettings); });
    // Only the changed field moves; the rest of the page keeps what it shows.
    PowerDialerSettings shown = state().section();
    change(shown);
    emitter(PowerDialerSettingsState::fromSettings(shown));
}

QCoro::Task<> PowerDialerSettingsBloc::_onPowerDialerUpdateTimeoutBetweenCallsEvent(
    PowerDialerSettingsUpdateTimeoutBetweenCallsEvent e, E emitter) {
    log.d("PowerDialerSettingsBloc:_onPowerDialerUpdateTimeoutBetweenCallsEvent " + e.timeoutBetweenCalls);
    update(
        QStringLiteral("PowerDialerSettingsBloc:_onPowerDialerUpdateTimeoutBetweenCallsEvent"),
        [&](PowerDialerSettings& s) { s.timeoutBetweenCalls = e.timeoutBetweenCalls; }, emitter);
    co_return;
}

QCoro::Task<> PowerDialerSettingsBloc::_onPowerDialerUpdateDialingDurationEvent(
    PowerDialerSettingsUpdateDialingDurationEvent e, E emitter) {
    log.d("PowerDialerSettingsBloc:_onPowerDialerUpdateDialingDurationEvent " + e.dialingDuration);
    update(
        QStringLiteral("PowerDialerSettingsBloc:_onPowerDialerUpdateDialingDurationEvent"),
        [&](PowerDialerSettings& s) { s.dialingDuration = e.dialingDuration; }, emitter);
    co_return;
}

QCoro::Task<> PowerDialerSettingsBloc::_onPowerDialerUpdateIsPriorityEvent(
    PowerDialerSettingsUpdateIsPriorityEvent e, E emitter) {
    log.d(QStringLiteral("PowerDialerSettingsBloc:_onPowerDialerUpdateIsPriorityEvent %1").arg(e.isPriority));
    // The lambda refers to `e`, which lives in this coroutine's frame, so it must not be kept
    // beyond the handler.
    update(
        QStringLiteral("PowerDialerSettingsBloc:_onPowerDialerUpdateIsPriorityEvent"),
        [&](PowerDialerSettings& s) { s.isPriority = e.isPriority; }, emitter);
    co_return;
}

}  // namespace softdesk
