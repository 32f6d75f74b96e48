/*
 * Builds the browser address for a Google sign-in from a settings map and a nonce. fromCredentials
 * checks the settings first, and urlToGoogleSingIn then turns the filled record into an encoded
 * query.
 */
#include "models/google_sign_in_args.h"

#include <stdexcept>

namespace softdesk {

GoogleSignInArgs GoogleSignInArgs::fromCredentials(const QMap<QString, QString>& credentials, QString nonce) {
    // An absent key and an empty value both read as empty, so both throw; the first one in the
    // order of the calls below is named.
    auto take = [&credentials](const char* key) {
        const QString value = credentials.value(QString::fromLatin1(key));
        if (value.isEmpty()) throw std::runtime_error(std::string("Google sign-in setting missing: ") + key);
        return value;
    };
    GoogleSignInArgs args;
    args.clientId = take("clientId");
    args.scope = take("scope");
    args.responseType = take("responseType");
    args.prompt = take("prompt");
    args.redirectUri = take("redirectUri");
    args.nonce = std::move(nonce);
    return args;
}

namespace {
QByteArray formEncode(const QString& value) {
    // Unreserved characters stay; a blank is "+", everything else %XX.
    QByteArray out = QUrl::toPercentEncoding(value, " ");
    // Safe to do last: a literal plus is already %2B by now, so "a+b c" gives "a%2Bb+c".
    out.replace(' ', '+');
    return out;
}
}  // namespace

QUrl GoogleSignInArgs::urlToGoogleSingIn(const QString& authUrl) const {
    const QString state = QString::fromLatin1(kState);
    const QList<QPair<const char*, const QString*>> params{
        {"scope", &scope},
        {"response_type", &responseType},
        {"redirect_uri", &redirectUri},
        {"client_id", &clientId},
        {"state", &state},
        {"nonce", &nonce},
        {"prompt", &prompt},
    };
    QByteArray query;
    for (const auto& [name, value] : params) {
        if (!query.isEmpty()) query += '&';
        query += name;
        query += '=';
        query += formEncode(*value);
    }
    QUrl url(authUrl);
    // Replaces any query authUrl already had. The text is encoded already, so StrictMode takes it
    // without repairing it.
    url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    return url;
}

}  // namespace softdesk
