#pragma once

#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>

namespace softdesk {

// Opens web and mail links in the system's browser or mail program. Only
// http, https and mailto links are opened; anything else, like a refused or
// failed opening, shows the alert "Could not launch <url>".
class UriHelper {
public:
    // Throws std::invalid_argument for a text that is not a URL.
    static void launch(QWidget* context, const QString& url);
    static void mailTo(QWidget* context, const QString& address);

    static bool isAllowed(const QUrl& url);

    // What opens a link; QDesktopServices by default. Tests set their own.
    static void setOpener(std::function<bool(const QUrl&)> opener);
};

}  // namespace softdesk
