/*
 * Turns sign-in arguments into a URL, lets it through only if it is valid http or https, and
 * passes it to an opener function whose result is returned.
 */
#include "data_providers/api_data_providers/google_sign_in_data_provider.h"

#include "base/app_logs.h"
#include "env/env.h"

#include <QDesktopServices>

namespace softdesk {

GoogleSignInDataProvider::GoogleSignInDataProvider(UrlOpener opener, QString authUrl)
    : _opener(std::move(opener)), _authUrl(std::move(authUrl)) {
    // Calling an empty std::function throws std::bad_function_call, so an absent opener is
    // replaced before use.
    if (!_opener) _opener = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
}

bool GoogleSignInDataProvider::requestToGoogleSignIn(const GoogleSignInArgs& args) {
    log.d("GoogleSignInDataProvider:requestToGoogleSignIn");
    const QUrl url = args.urlToGoogleSingIn(_authUrl.isEmpty() ? Env::googleAuthUrl() : _authUrl);
    // Only a web page may be handed to the system.
    if (!url.isValid() || (url.scheme() != "https" && url.scheme() != "http")) {
        log.w("GoogleSignInDataProvider:requestToGoogleSignIn the sign-in page cannot be opened");
        return false;
    }
    return _opener(url);
}

}  // namespace softdesk
