/*
 * Plain event values that carry a new always-on-top flag, language code or window size.
 */
#pragma once

#include <QString>

namespace softdesk {

struct ApplicationSettingsUpdateAlwaysOnTopEvent {
    bool alwaysOnTop = true;
};
struct ApplicationSettingsUpdateLangEvent {
    QString lang;
};
struct ApplicationSettingsUpdateAppSizeEvent {
    double width = 0;
    double height = 0;
};

}  // namespace softdesk
