/*
 * Applies a new call-history period or limit to the stored settings and to the shown state. Each
 * handler wraps its one new value in a small function and hands it to update(), which uses it for
 * the stored section and then for the shown one, and emits the result. The values pass through as
 * text.
 */
#include "bloc/settings/call_history_settings_bloc.h"

#include "bloc/settings/settings_update.h"
#include "repositories/settings_repository.h"

namespace softdesk {

// The repository is read for the initial state before the body runs, so the pointer must not be
// null.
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

void CallHistorySettingsBloc::update(const QString& tag,
                                     const std::function<void(CallHistorySettings&)>& change, E emitter) {
    // `change` serves two separate sections, the stored one here and the shown one below, so it
    // should only assign. Choosing the limit "100" while the page shows the period "7" emits {"7",
    // "100"}, whatever period is stored.
    updateStoredSettings(_settingsRepository, tag, [&](Settings& s) { change(s.callHistorySettings); });
    // Only the changed field moves; the rest of the page keeps what it shows.
    CallHistorySettings shown = state().section();
    change(shown);
    emitter(CallHistorySettingsState::fromSettings(shown));
}

QCoro::Task<> CallHistorySettingsBloc::_callHistorySettingsUpdatePeriodInDaysEvent(
    CallHistorySettingsUpdatePeriodInDaysEvent e, E emitter) {
    log.d("CallHistorySettingsBloc:_callHistorySettingsUpdatePeriodInDaysEvent " + e.periodInDays);
    update(
        QStringLiteral("CallHistorySettingsBloc:_callHistorySettingsUpdatePeriodInDaysEvent"),
        [&](CallHistorySettings& s) { s.periodInDays = e.periodInDays; }, emitter);
    co_return;
}

QCoro::Task<> CallHistorySettingsBloc::_callHistorySettingsUpdateCallsLimitEvent(
    CallHistorySettingsUpdateCallsLimitEvent e, E emitter) {
    log.d("CallHistorySettingsBloc:_callHistorySettingsUpdateCallsLimitEvent " + e.callsLimit);
    update(
        QStringLiteral("CallHistorySettingsBloc:_callHistorySettingsUpdateCallsLimitEvent"),
        [&](CallHistorySettings& s) { s.callsLimit = e.callsLimit; }, emitter);
    co_return;
}

}  // namespace softdesk
