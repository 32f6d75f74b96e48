#pragma once

#include <QMap>
#include <QString>
#include <QUrl>

namespace softdesk {

// The parameters of one Google sign-in request in the system browser.
struct GoogleSignInArgs {
    QString clientId;
    QString scope;
    QString responseType;
    QString prompt;
    QString nonce;
    QString redirectUri;

    bool operator==(const GoogleSignInArgs&) const = default;

    // From the stage's credentials map ("clientId", "redirectUri", "scope",
    // "responseType", "prompt"); throws std::runtime_error naming a missing
    // or empty one.
    static GoogleSignInArgs fromCredentials(const QMap<QString, QString>& credentials, QString nonce);

    // The "state" the service's return page expects.
    static constexpr const char* kState = "qvd-app";

    // The authorization page `authUrl` with the query "scope", "response_type",
    // "redirect_uri", "client_id", "state", "nonce", "prompt", in this order,
    // form-encoded (a blank becomes "+").
    QUrl urlToGoogleSingIn(const QString& authUrl) const;
};

}  // namespace softdesk
