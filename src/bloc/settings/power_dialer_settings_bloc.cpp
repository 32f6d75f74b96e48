#include "bloc/settings/power_dialer_settings_bloc.h"

#include "repositories/settings_repository.h"

namespace softdesk {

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

QCoro::Task<> PowerDialerSettingsBloc::update(std::function<void(PowerDialerSettings&)> change, E emitter) {
    Settings settings = _settingsRepository->getSettings();
    change(settings.powerDialerSettings);
    QCoro::Task<> write = _settingsRepository->setSettings(settings);
    co_await write;
    if (emitter.isDone()) co_return;
    PowerDialerSettings shown = state().section();
    change(shown);
    emitter(PowerDialerSettingsState::fromSettings(shown));
}

QCoro::Task<> PowerDialerSettingsBloc::_onPowerDialerUpdateTimeoutBetweenCallsEvent(
    PowerDialerSettingsUpdateTimeoutBetweenCallsEvent e, E emitter) {
    log.d("PowerDialerSettingsBloc:_onPowerDialerUpdateTimeoutBetweenCallsEvent " + e.timeoutBetweenCalls);
    QCoro::Task<> task =
        update([&](PowerDialerSettings& s) { s.timeoutBetweenCalls = e.timeoutBetweenCalls; }, emitter);
    co_await task;
}

QCoro::Task<> PowerDialerSettingsBloc::_onPowerDialerUpdateDialingDurationEvent(
    PowerDialerSettingsUpdateDialingDurationEvent e, E emitter) {
    log.d("PowerDialerSettingsBloc:_onPowerDialerUpdateDialingDurationEvent " + e.dialingDuration);
    QCoro::Task<> task =
        update([&](PowerDialerSettings& s) { s.dialingDuration = e.dialingDuration; }, emitter);
    co_await task;
}

QCoro::Task<> PowerDialerSettingsBloc::_onPowerDialerUpdateIsPriorityEvent(
    PowerDialerSettingsUpdateIsPriorityEvent e, E emitter) {
    log.d(QStringLiteral("PowerDialerSettingsBloc:_onPowerDialerUpdateIsPriorityEvent %1").arg(e.isPriority));
    QCoro::Task<> task = update([&](PowerDialerSettings& s) { s.isPriority = e.isPriority; }, emitter);
    co_await task;
}

}  // namespace softdesk
