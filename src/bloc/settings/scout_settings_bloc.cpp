/*
 * Turns a change made on the Scout settings page into a stored change and a new shown state. Each
 * handler wraps one field assignment in a small function and hands it to update. That runs it
 * twice: on a fresh read of the stored record through updateStoredSettings, then on the section
 * rebuilt from the current state, which goes to the emitter. No handler waits anywhere, so the
 * read, the change, the start of the write and the new state follow one another without a break.
 */
#include "bloc/settings/scout_settings_bloc.h"

#include "bloc/settings/settings_update.h"
#include "repositories/settings_repository.h"

namespace softdesk {

// The first state is read from the repository in the initializer list, so the pointer must not be
// null.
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

// `change` runs twice, so it must give the same result both times and must not move its value
// away. If the record holds period "7" and limit "50" while the page shows "7" and "25", choosing
// "14" stores "14" with "50" but shows "14" with "25".
void ScoutSettingsBloc::update(const QString& tag, const std::function<void(ScoutSettings&)>& change,
                               E emitter) {
    updateStoredSettings(_settingsRepository, tag, [&](Settings& s) { change(s.scoutSettings); });
    // Only the changed field moves; the rest of the page keeps what it shows.
    ScoutSettings shown = state().section();
    change(shown);
    // Published without waiting for the write to finish, so the page shows the choice even while
    // storing is still under way.
    emitter(ScoutSettingsState::fromSettings(shown));
}

QCoro::Task<> ScoutSettingsBloc::_scoutSettingsUpdatePeriodInDaysEvent(ScoutSettingsUpdatePeriodInDaysEvent e,
                                                                       E emitter) {
    log.d("ScoutSettingsBloc:_scoutSettingsUpdatePeriodInDaysEvent " + e.periodInDays);
    // The function captures `e` by reference, which holds because update calls it before
    // returning.
    update(
        QStringLiteral("ScoutSettingsBloc:_scoutSettingsUpdatePeriodInDaysEvent"),
        [&](ScoutSettings& s) { s.periodInDays = e.periodInDays; }, emitter);
    // Nothing is awaited; co_return is what makes this function a coroutine, as its return type
    // needs.
    co_return;
}

QCoro::Task<> ScoutSettingsBloc::_scoutSettingsUpdateSessionsLimitEvent(
    ScoutSettingsUpdateSessionsLimitEvent e, E emitter) {
    log.d("ScoutSettingsBloc:_scoutSettingsUpdateSessionsLimitEvent " + e.sessionsLimit);
    update(
        QStringLiteral("ScoutSettingsBloc:_scoutSettingsUpdateSessionsLimitEvent"),
        [&](ScoutSettings& s) { s.sessionsLimit = e.sessionsLimit; }, emitter);
    co_return;
}

QCoro::Task<> ScoutSettingsBloc::_scoutSettingsUpdateGeneralInfoLimitEvent(
    ScoutSettingsUpdateGeneralInfoLimitEvent e, E emitter) {
    log.d(QStringLiteral("ScoutSettingsBloc:_scoutSettingsUpdateGeneralInfoLimitEvent %1").arg(e.enabled));
    // The event carries a flag, not a number, and it lands in enabledGeneralInfo. Three events
    // share the field name `enabled`, so the handler alone decides which setting moves.
    update(
        QStringLiteral("ScoutSettingsBloc:_scoutSettingsUpdateGeneralInfoLimitEvent"),
        [&](ScoutSettings& s) { s.enabledGeneralInfo = e.enabled; }, emitter);
    co_return;
}

QCoro::Task<> ScoutSettingsBloc::_scoutSettingsUpdateAllSessionsForPeriodEvent(
    ScoutSettingsUpdateAllSessionsForPeriodEvent e, E emitter) {
    log.d(
        QStringLiteral("ScoutSettingsBloc:_scoutSettingsUpdateAllSessionsForPeriodEvent %1").arg(e.enabled));
    update(
        QStringLiteral("ScoutSettingsBloc:_scoutSettingsUpdateAllSessionsForPeriodEvent"),
        [&](ScoutSettings& s) { s.enabledAllSessionsForPeriod = e.enabled; }, emitter);
    co_return;
}

QCoro::Task<> ScoutSettingsBloc::_scoutSettingsUpdateTopPagesForPeriodEvent(
    ScoutSettingsUpdateTopPagesForPeriodEvent e, E emitter) {
    log.d(QStringLiteral("ScoutSettingsBloc:_scoutSettingsUpdateTopPagesForPeriodEvent %1").arg(e.enabled));
    update(
        QStringLiteral("ScoutSettingsBloc:_scoutSettingsUpdateTopPagesForPeriodEvent"),
        [&](ScoutSettings& s) { s.enabledTopPagesForPeriod = e.enabled; }, emitter);
    co_return;
}

}  // namespace softdesk
