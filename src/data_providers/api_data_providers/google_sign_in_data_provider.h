#pragma once

#include "models/google_sign_in_args.h"

#include <QUrl>

#include <functional>

namespace softdesk {

// Opens Google's sign-in page in the system browser.
class GoogleSignInDataProvider {
public:
    // Opens a URL with the system's default handler; true when it did.
    using UrlOpener = std::function<bool(const QUrl&)>;

    // `authUrl` replaces Env.googleAuthUrl; `opener` replaces
    // QDesktopServices::openUrl (tests).
    explicit GoogleSignInDataProvider(UrlOpener opener = {}, QString authUrl = {});

    // Builds the page's URL and opens it; false when it cannot be opened.
    bool requestToGoogleSignIn(const GoogleSignInArgs& args);

private:
    UrlOpener _opener;
    QString _authUrl;
};

}  // namespace softdesk
