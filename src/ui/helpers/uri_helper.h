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
    // A web link that came from elsewhere (a server, a push, a visitor's
    // browser) as it may be opened: an http(s) URL with a host, a text
    // without a scheme taken as https. Empty for anything else, which
    // callers show as text only.
    static QString webUrl(const QString& text);
    // The mailto link of an address, the address percent-encoded (so its
    // text cannot add headers or recipients).
    static QString mailToUrl(const QString& address);

    // What opens a link; QDesktopServices by default. Tests set their own.
    static void setOpener(std::function<bool(const QUrl&)> opener);
};

}  // namespace softdesk
