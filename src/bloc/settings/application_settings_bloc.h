#pragma once

// The application page's controller (the page makes its own): always on
// top, the language and the window size, each written to the stored record
// at once by a fresh read, the change and the write.

#include "bloc/bloc.h"
#include "bloc/settings/application_settings_event.h"
#include "bloc/settings/application_settings_state.h"

#include <functional>

namespace softdesk {

class SettingsRepository;

class ApplicationSettingsBloc : public Bloc<ApplicationSettingsState> {
public:
    // `setAlwaysOnTop` applies the flag to the window; the application's
    // window manager when none is given.
    explicit ApplicationSettingsBloc(SettingsRepository* settingsRepository,
                                     std::function<void(bool)> setAlwaysOnTop = {});

private:
    using E = Emitter<ApplicationSettingsState>;
    QCoro::Task<> _applicationSettingsUpdateAlwaysOnTopEvent(ApplicationSettingsUpdateAlwaysOnTopEvent e,
                                                             E emitter);
    QCoro::Task<> _applicationSettingsUpdateLangEvent(ApplicationSettingsUpdateLangEvent e, E emitter);
    QCoro::Task<> _applicationSettingsUpdateAppSizeEvent(ApplicationSettingsUpdateAppSizeEvent e, E emitter);

    SettingsRepository* _settingsRepository;
    std::function<void(bool)> _setAlwaysOnTop;
};

}  // namespace softdesk
