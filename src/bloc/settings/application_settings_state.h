#pragma once

#include "models/settings/settings.h"

#include <QString>

namespace softdesk {

// What the application page shows: the window's always-on-top flag, the
// language code and the stored window size.
struct ApplicationSettingsState {
    bool alwaysOnTop = true;
    QString lang = QStringLiteral("en");
    double appWidth = 400.0;
    double appHeight = 710.0;

    static ApplicationSettingsState fromSettings(const ApplicationSettings& s) {
        return {s.alwaysOnTop, s.lang, s.appWidth, s.appHeight};
    }

    bool operator==(const ApplicationSettingsState&) const = default;
};

// One entry of the language list: the code stored and the name shown (a
// translation key).
struct Language {
    QString code;
    QString name;
};

// The languages offered, in the order the list shows them.
const QList<Language>& applicationLanguages();

}  // namespace softdesk
