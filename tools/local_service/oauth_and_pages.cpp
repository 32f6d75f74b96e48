// Google sign-in's authorization page and the help pages the app links to.
#include <QRandomGenerator>

#include "endpoints.h"
#include "local_service.h"

namespace local_service {

namespace {

QByteArray page(const QString& title, const QByteArray& body) {
    return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + htmlEscape(title) +
           "</title></head><body><h1>" + htmlEscape(title) + "</h1>" + body + "</body></html>\n";
}

HttpAnswer oauthError(const QString& text) {
    return HttpAnswer::html(400, page(QStringLiteral("Sign-in failed"), "<p>" + htmlEscape(text) + "</p>"));
}

QString newCode() {
    QByteArray bytes(16, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(bytes.data()), 4);
    return QString::fromLatin1(bytes.toHex());
}

// Stands in for Google's consent page: signs the demo Google account in at
// once and sends the browser back to the app's "vexmoor-oauth" link with a
// one-time code and the state echoed. The code is bound to the request's
// nonce, which the sign-in call must hash.
HttpAnswer authorize(LocalService& service, const HttpRequest& request) {
    const QUrlQuery query = request.query();
    const auto value = [&](const char* key) {
        return query.queryItemValue(QLatin1String(key), QUrl::FullyDecoded);
    };
    if (value("response_type") != QLatin1String("code"))
        return oauthError(QStringLiteral("response_type must be code"));
    if (value("client_id") != service.data().oauthClientId)
        return oauthError(QStringLiteral("Unknown client_id"));
    const QUrl redirect(value("redirect_uri"), QUrl::StrictMode);
    // Only the app's own link: anything else would make this an open redirect.
    if (!redirect.isValid() || redirect.scheme() != QLatin1String("vexmoor-oauth")) {
        return oauthError(QStringLiteral("redirect_uri must be a vexmoor-oauth link"));
    }
    const QString nonce = value("nonce");
    if (nonce.isEmpty()) return oauthError(QStringLiteral("nonce is missing"));
    const DemoUser* user = service.data().googleUser();
    if (!user) return oauthError(QStringLiteral("No Google account in the demo data"));

    const QString code = newCode();
    service.state().oauthCodes[code.toStdString()] = OAuthGrant{user->userId, nonce.toUtf8()};

    QUrl target = redirect;
    QUrlQuery back(redirect);
    back.addQueryItem(QStringLiteral("code"), code);
    if (query.hasQueryItem(QStringLiteral("state"))) {
        back.addQueryItem(QStringLiteral("state"),
                          QString::fromUtf8(QUrl::toPercentEncoding(value("state"))));
    }
    target.setQuery(back);
    const QByteArray link = htmlEscape(QString::fromUtf8(target.toEncoded()));
    return HttpAnswer::redirect(
        target, page(QStringLiteral("Signed in"),
                     "<p>Return to Vexmoor Softdesk: <a href=\"" + link + "\">" + link + "</a></p>"));
}

struct StaticPage {
    const char* path;
    const char* title;
};

// The help and integration links of the env file.
const StaticPage staticPages[] = {
    {"/pages/support", "Support"},
    {"/pages/forgot-password", "Forgot password"},
    {"/pages/privacy-policy", "Privacy policy"},
    {"/pages/terms-of-use", "Terms of use"},
    {"/pages/download", "Download Vexmoor Softdesk"},
    {"/reports", "Reports"},
    {"/pages/integrations/telegram/", "Telegram integration"},
    {"/pages/integrations/viber/", "Viber integration"},
    {"/pages/integrations/messenger/", "Messenger integration"},
};

}  // namespace

void registerOAuthAndPages(LocalService& service) {
    LocalService* s = &service;
    service.addRoute("GET", endpoints::oauthAuthorize,
                     [s](const HttpRequest& request, const QString&) { return authorize(*s, request); });
    for (const StaticPage& entry : staticPages) {
        const QString title = QString::fromLatin1(entry.title);
        const QByteArray body =
            page(title, "<p>This page of the local service stands in for the service's own page.</p>");
        service.addRoute("GET", QString::fromLatin1(entry.path),
                         [body](const HttpRequest&, const QString&) { return HttpAnswer::html(200, body); });
    }
}

}  // namespace local_service
