/*
 * Keeps the application page's settings in step with the stored record. Each of the three handlers
 * writes its change through updateStoredSettings first, then emits a copy of the current state
 * with the same fields changed, so listeners see a value only after its write has returned. An
 * exception is logged and ends the handler; when the write throws, the state stays as it was.
 */
#include "bloc/settings/application_settings_bloc.h"

#include "app/window/app_window_manager.h"
#include "bloc/settings/settings_update.h"
#include "repositories/settings_repository.h"

namespace softdesk {

namespace {
// A free function, because it runs while the base class is being constructed, before the members
// exist. Without a repository the page starts from the default settings.
ApplicationSettingsState initialApplicationSettings(SettingsRepository* repository) {
    if (!repository) return ApplicationSettingsState::fromSettings(ApplicationSettings::defaultState());
    return ApplicationSettingsState::fromSettings(repository->getSettings().applicationSettings);
}
}  // namespace

// Built on the first call and shared afterwards, so the returned reference stays valid. The names
// are English translation keys, still to be translated where they are shown.
const QList<Language>& applicationLanguages() {
    static const QList<Language> languages{
        {QStringLiteral("en"), QStringLiteral(QT_TRANSLATE_NOOP("softdesk", "English"))},
        {QStringLiteral("uk"), QStringLiteral(QT_TRANSLATE_NOOP("softdesk", "Ukrainian"))},
        {QStringLiteral("bg"), QStringLiteral(QT_TRANSLATE_NOOP("softdesk", "Bulgarian"))},
        {QStringLiteral("ru"), QStringLiteral(QT_TRANSLATE_NOOP("softdesk", "Russian"))},
        {QStringLiteral("pl"), QStringLiteral(QT_TRANSLATE_NOOP("softdesk", "Polish"))},
    };
    return languages;
}

ApplicationSettingsBloc::ApplicationSettingsBloc(SettingsRepository* settingsRepository,
                                                 std::function<void(bool)> setAlwaysOnTop)
    : Bloc<ApplicationSettingsState>(QStringLiteral("ApplicationSettingsBloc"),
                                     initialApplicationSettings(settingsRepository)),
      _settingsRepository(settingsRepository),
      _setAlwaysOnTop(std::move(setAlwaysOnTop)) {
    log.d("ApplicationSettingsBloc:constructor");
    // Fills in the window manager only when the caller gave no function, so the handler can call
    // _setAlwaysOnTop without a check. The manager is looked up at each call, not at construction.
    if (!_setAlwaysOnTop) _setAlwaysOnTop = [](bool flag) { appWindowManager().setAlwaysOnTop(flag); };
    on<ApplicationSettingsUpdateAlwaysOnTopEvent>(
        &ApplicationSettingsBloc::_applicationSettingsUpdateAlwaysOnTopEvent);
    on<ApplicationSettingsUpdateLangEvent>(&ApplicationSettingsBloc::_applicationSettingsUpdateLangEvent);
    on<ApplicationSettingsUpdateAppSizeEvent>(
        &ApplicationSettingsBloc::_applicationSettingsUpdateAppSizeEvent);
}

QCoro::Task<> ApplicationSettingsBloc::_applicationSettingsUpdateAlwaysOnTopEvent(
    ApplicationSettingsUpdateAlwaysOnTopEvent e, E emitter) {
    static const QString tag =
        QStringLiteral("ApplicationSettingsBloc:_applicationSettingsUpdateAlwaysOnTopEvent");
    log.d(tag);
    try {
        // Touches one field of the record, leaving the others as updateStoredSettings supplies
        // them.
        updateStoredSettings(_settingsRepository, tag,
                             [&](Settings& s) { s.applicationSettings.alwaysOnTop = e.alwaysOnTop; });
        ApplicationSettingsState next = state();
        next.alwaysOnTop = e.alwaysOnTop;
        emitter(next);
        // Comes last, so a failed write leaves the window alone. If this call throws, the record
        // and the state already hold the new flag.
        _setAlwaysOnTop(e.alwaysOnTop);
    } catch (...) {
        log.e(tag, ErrorInfo::fromCurrentException());
    }
    // With no co_await in the body, this statement is what makes the function a coroutine.
    co_return;
}

QCoro::Task<> ApplicationSettingsBloc::_applicationSettingsUpdateLangEvent(
    ApplicationSettingsUpdateLangEvent e, E emitter) {
    static const QString tag = QStringLiteral("ApplicationSettingsBloc:_applicationSettingsUpdateLangEvent");
    log.d(tag);
    try {
        updateStoredSettings(_settingsRepository, tag,
                             [&](Settings& s) { s.applicationSettings.lang = e.lang; });
        // Starts from the current state, so the window size and the always-on-top flag are carried
        // over unchanged.
        ApplicationSettingsState next = state();
        next.lang = e.lang;
        emitter(next);
    } catch (...) {
        log.e(tag, ErrorInfo::fromCurrentException());
    }
    co_return;
}

QCoro::Task<> ApplicationSettingsBloc::_applicationSettingsUpdateAppSizeEvent(
    ApplicationSettingsUpdateAppSizeEvent e, E emitter) {
    static const QString tag =
        QStringLiteral("ApplicationSettingsBloc:_applicationSettingsUpdateAppSizeEvent");
    log.d(tag);
    try {
        // The window's size follows the window: no change of the user's to
        // keep over the cloud copy.
        updateStoredSettings(
            _settingsRepository, tag,
            [&](Settings& s) {
                // Both sides go into one write, so the record cannot end up with a new width and
                // an old height.
                s.applicationSettings.appWidth = e.width;
                s.applicationSettings.appHeight = e.height;
            },
            SettingsWrite::automatic);
        ApplicationSettingsState next = state();
        next.appWidth = e.width;
        next.appHeight = e.height;
        emitter(next);
    } catch (...) {
        log.e(tag, ErrorInfo::fromCurrentException());
    }
    co_return;
}

}  // namespace softdesk
