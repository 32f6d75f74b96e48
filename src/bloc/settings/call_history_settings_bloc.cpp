#include "bloc/settings/call_history_settings_bloc.h"

#include "repositories/settings_repository.h"

namespace softdesk {

CallHistorySettingsBloc::CallHistorySettingsBloc(SettingsRepository* settingsRepository)
    : BaseBloc<CallHistorySettingsState>(
          QStringLiteral("CallHistorySettingsBloc"),
          CallHistorySettingsState::fromSettings(settingsRepository->getSettings().callHistorySettings)),
      _settingsRepository(settingsRepository) {
    log.d("CallHistorySettingsBloc:constructor");
    on<CallHistorySettingsUpdatePeriodInDaysEvent>(
        &CallHistorySettingsBloc::_callHistorySettingsUpdatePeriodInDaysEvent);
    on<CallHistorySettingsUpdateCallsLimitEvent>(
        &CallHistorySettingsBloc::_callHistorySettingsUpdateCallsLimitEvent);
}

QCoro::Task<> CallHistorySettingsBloc::update(std::function<void(CallHistorySettings&)> change, E emitter) {
    Settings settings = _settingsRepository->getSettings();
    change(settings.callHistorySettings);
    QCoro::Task<> write = _settingsRepository->setSettings(settings);
    co_await write;
    if (emitter.isDone()) co_return;
    CallHistorySettings shown = state().section();
    change(shown);
    emitter(CallHistorySettingsState::fromSettings(shown));
}

QCoro::Task<> CallHistorySettingsBloc::_callHistorySettingsUpdatePeriodInDaysEvent(
    CallHistorySettingsUpdatePeriodInDaysEvent e, E emitter) {
    log.d("CallHistorySettingsBloc:_callHistorySettingsUpdatePeriodInDaysEvent " + e.periodInDays);
    QCoro::Task<> task = update([&](CallHistorySettings& s) { s.periodInDays = e.periodInDays; }, emitter);
    co_await task;
}

QCoro::Task<> CallHistorySettingsBloc::_callHistorySettingsUpdateCallsLimitEvent(
    CallHistorySettingsUpdateCallsLimitEvent e, E emitter) {
    log.d("CallHistorySettingsBloc:_callHistorySettingsUpdateCallsLimitEvent " + e.callsLimit);
    QCoro::Task<> task = update([&](CallHistorySettings& s) { s.callsLimit = e.callsLimit; }, emitter);
    co_await task;
}

}  // namespace softdesk
