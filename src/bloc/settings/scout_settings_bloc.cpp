#include "bloc/settings/scout_settings_bloc.h"

#include "repositories/settings_repository.h"

namespace softdesk {

ScoutSettingsBloc::ScoutSettingsBloc(SettingsRepository* settingsRepository)
    : BaseBloc<ScoutSettingsState>(
          QStringLiteral("ScoutSettingsBloc"),
          ScoutSettingsState::fromSettings(settingsRepository->getSettings().scoutSettings)),
      _settingsRepository(settingsRepository) {
    log.d("ScoutSettingsBloc:constructor");
    on<ScoutSettingsUpdatePeriodInDaysEvent>(&ScoutSettingsBloc::_scoutSettingsUpdatePeriodInDaysEvent);
    on<ScoutSettingsUpdateSessionsLimitEvent>(&ScoutSettingsBloc::_scoutSettingsUpdateSessionsLimitEvent);
    on<ScoutSettingsUpdateGeneralInfoLimitEvent>(
        &ScoutSettingsBloc::_scoutSettingsUpdateGeneralInfoLimitEvent);
    on<ScoutSettingsUpdateAllSessionsForPeriodEvent>(
        &ScoutSettingsBloc::_scoutSettingsUpdateAllSessionsForPeriodEvent);
    on<ScoutSettingsUpdateTopPagesForPeriodEvent>(
        &ScoutSettingsBloc::_scoutSettingsUpdateTopPagesForPeriodEvent);
}

QCoro::Task<> ScoutSettingsBloc::update(std::function<void(ScoutSettings&)> change, E emitter) {
    Settings settings = _settingsRepository->getSettings();
    change(settings.scoutSettings);
    QCoro::Task<> write = _settingsRepository->setSettings(settings);
    co_await write;
    if (emitter.isDone()) co_return;
    // Only the changed field moves; the rest of the page keeps what it shows.
    ScoutSettings shown = state().section();
    change(shown);
    emitter(ScoutSettingsState::fromSettings(shown));
}

QCoro::Task<> ScoutSettingsBloc::_scoutSettingsUpdatePeriodInDaysEvent(ScoutSettingsUpdatePeriodInDaysEvent e,
                                                                       E emitter) {
    log.d("ScoutSettingsBloc:_scoutSettingsUpdatePeriodInDaysEvent " + e.periodInDays);
    QCoro::Task<> task = update([&](ScoutSettings& s) { s.periodInDays = e.periodInDays; }, emitter);
    co_await task;
}

QCoro::Task<> ScoutSettingsBloc::_scoutSettingsUpdateSessionsLimitEvent(
    ScoutSettingsUpdateSessionsLimitEvent e, E emitter) {
    log.d("ScoutSettingsBloc:_scoutSettingsUpdateSessionsLimitEvent " + e.sessionsLimit);
    QCoro::Task<> task = update([&](ScoutSettings& s) { s.sessionsLimit = e.sessionsLimit; }, emitter);
    co_await task;
}

QCoro::Task<> ScoutSettingsBloc::_scoutSettingsUpdateGeneralInfoLimitEvent(
    ScoutSettingsUpdateGeneralInfoLimitEvent e, E emitter) {
    log.d(QStringLiteral("ScoutSettingsBloc:_scoutSettingsUpdateGeneralInfoLimitEvent %1").arg(e.enabled));
    QCoro::Task<> task = update([&](ScoutSettings& s) { s.enabledGeneralInfo = e.enabled; }, emitter);
    co_await task;
}

QCoro::Task<> ScoutSettingsBloc::_scoutSettingsUpdateAllSessionsForPeriodEvent(
    ScoutSettingsUpdateAllSessionsForPeriodEvent e, E emitter) {
    log.d(
        QStringLiteral("ScoutSettingsBloc:_scoutSettingsUpdateAllSessionsForPeriodEvent %1").arg(e.enabled));
    QCoro::Task<> task =
        update([&](ScoutSettings& s) { s.enabledAllSessionsForPeriod = e.enabled; }, emitter);
    co_await task;
}

QCoro::Task<> ScoutSettingsBloc::_scoutSettingsUpdateTopPagesForPeriodEvent(
    ScoutSettingsUpdateTopPagesForPeriodEvent e, E emitter) {
    log.d(QStringLiteral("ScoutSettingsBloc:_scoutSettingsUpdateTopPagesForPeriodEvent %1").arg(e.enabled));
    QCoro::Task<> task = update([&](ScoutSettings& s) { s.enabledTopPagesForPeriod = e.enabled; }, emitter);
    co_await task;
}

}  // namespace softdesk
