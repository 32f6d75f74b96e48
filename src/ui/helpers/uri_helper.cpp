/*
 * Checks links before handing them to a replaceable opener function. launch() parses strictly,
 * applies isAllowed() and turns a refusal or failure into an alert; mailTo() builds its link and
 * goes the same way, while webUrl() only checks a text and opens nothing.
 */
#include "ui/helpers/uri_helper.h"

#include "app/translations/app_translations.h"
#include "base/app_logs.h"
#include "ui/notifications/snack_bar.h"

#include <QDesktopServices>

#include <stdexcept>

namespace softdesk {

namespace {
std::function<bool(const QUrl&)>& opener() {
    static std::function<bool(const QUrl&)> open = [](const QUrl& url) {
        return QDesktopServices::openUrl(url);
    };
    return open;
}
}  // namespace

void UriHelper::setOpener(std::function<bool(const QUrl&)> open) {
    // An empty function brings the default opener back, so opener() can be called without a check.
    opener() = open ? std::move(open) : [](const QUrl& url) { return QDesktopServices::openUrl(url); };
}

bool UriHelper::isAllowed(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    if (scheme == "http" || scheme == "https") return !url.host().isEmpty();
    // A mailto link has no host; its address is in the path, so that is what must not be empty.
    return scheme == "mailto" && !url.path().isEmpty();
}

QString UriHelper::webUrl(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return {};
    QString candidate = trimmed;
    if (QUrl(trimmed, QUrl::StrictMode).scheme().isEmpty()) candidate = QStringLiteral("https://") + trimmed;
    const QUrl url(candidate, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != "http" && scheme != "https") || url.host().isEmpty()) return {};
    return candidate;
}

QString UriHelper::mailToUrl(const QString& address) {
    // "x?cc=y" becomes "x%3Fcc%3Dy", so the question mark no longer starts a query; only "@" is
    // exempted.
    return QStringLiteral("mailto:") + QString::fromLatin1(QUrl::toPercentEncoding(address.trimmed(), "@"));
}

void UriHelper::launch(QWidget* context, const QString& url) {
    log.d("UriHelper:launch");
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid() || parsed.scheme().isEmpty())
        throw std::invalid_argument("not a URL: " + url.toStdString());
    bool opened = false;
    if (isAllowed(parsed)) {
        try {
            opened = opener()(parsed);
        } catch (...) {
            // A throwing opener counts as a failed opening: the flag stays false and the alert
            // follows.
            log.e("UriHelper:launch", ErrorInfo::fromCurrentException());
        }
    } else {
        log.w("UriHelper:launch refused scheme " + parsed.scheme());
    }
    if (!opened && context && context->isVisible())
        SnackBarAlert::show(context, trKey("Could not launch ") + url);
}

void UriHelper::mailTo(QWidget* context, const QString& address) {
    try {
        launch(context, mailToUrl(address));
    } catch (...) {
        log.e("UriHelper:mailTo", ErrorInfo::fromCurrentException());
    }
}

}  // namespace softdesk
