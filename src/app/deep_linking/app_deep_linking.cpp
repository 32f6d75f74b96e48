/*
 * Receives links from the command line and from later launches, checks them and passes their
 * values to registered handlers. At start, initialization keeps the number of the first link for
 * whoever asks for it, then either hands the links to an instance already running or starts
 * listening as the single one. Later messages go through onMessage to receiveLink, which picks the
 * handler list by scheme. Link text comes from outside, so it is bounded in length and matched
 * against a narrow character set before a handler gets it. Handlers must be registered before a
 * link arrives, as receiveLink does not store it for them.
 */
#include "app/deep_linking/app_deep_linking.h"

#include "app/window/app_window_manager.h"
#include "base/app_logs.h"
#include "platform/single_instance.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QUrlQuery>

#include <utility>

namespace softdesk {

AppDeepLinking::AppDeepLinking() = default;
AppDeepLinking::~AppDeepLinking() = default;

AppDeepLinking& AppDeepLinking::instance() {
    static AppDeepLinking service;
    return service;
}

AppDeepLinking& appDeepLinking() { return AppDeepLinking::instance(); }

const QStringList& AppDeepLinking::acceptedSchemes() {
    // Written in lower case, because callers lower the scheme before they look it up here.
    static const QStringList schemes{"tel", "callto", "vxtel", "vxmsg", "vexmoor-oauth", "vxspy"};
    return schemes;
}

std::optional<QString> AppDeepLinking::tryGetDeepLinkParamFromUri(const QString& link) {
    // An empty link is sent on as "no URL", so both overloads log and refuse it in the same place.
    if (link.isEmpty()) return tryGetDeepLinkParamFromUri(std::optional<QUrl>());
    // Bounded before it is parsed: a start link of 100,000 digits must not
    // hold the start-up.
    if (link.size() > kMaxLink) {
        log.d("AppDeepLinking:_tryGetDeepLinkParamFromUri Too long");
        return std::nullopt;
    }
    return tryGetDeepLinkParamFromUri(std::optional<QUrl>(QUrl(link, QUrl::TolerantMode)));
}

std::optional<QString> AppDeepLinking::tryGetDeepLinkParamFromUri(const std::optional<QUrl>& uri) {
    log.d("AppDeepLinking:tryGetDeepLinkParamFromUri");
    if (!uri || uri->scheme().isEmpty()) {
        log.d("AppDeepLinking:_tryGetDeepLinkParamFromUri Empty uri");
        return std::nullopt;
    }
    const QString scheme = uri->scheme().toLower();
    if (!acceptedSchemes().contains(scheme)) {
        log.d("AppDeepLinking:_tryGetDeepLinkParamFromUri Unsupported scheme " + scheme);
        return std::nullopt;
    }
    // Decoding comes before the checks, so "%2B" counts as a plus and "%20" as a blank, and the
    // limit applies to the decoded text.
    QString value = uri->path(QUrl::FullyDecoded);
    if (value.size() > kMaxLinkValue) {
        log.d("AppDeepLinking:_tryGetDeepLinkParamFromUri Too long");
        return std::nullopt;
    }
    // RFC 3966: the number ends at the first parameter (";ext=", ";phone-
    // context="), which is never glued to it; blanks and the visual
    // separators are only for reading.
    value = value.section(QLatin1Char(';'), 0, 0);
    // With the parameters already cut off, "+1 (555) 010-22;ext=5" becomes "+155501022" here.
    static const QRegularExpression separators(QStringLiteral("[()\\-.\\s]+"));
    value.remove(separators);
    // What is left must be a number or a SIP user name as it stands: text
    // of any other kind is never cleaned into something to dial.
    static const QRegularExpression number(QStringLiteral("^\\+[0-9]*\\z"));
    static const QRegularExpression name(QStringLiteral("^[A-Za-z0-9_]*\\z"));
    // A plus may be followed by digits only, so "+12ab" is refused while "12ab" passes as a name.
    // An empty value also matches and is caught by the next check.
    if (!number.match(value).hasMatch() && !name.match(value).hasMatch()) {
        log.d("AppDeepLinking:_tryGetDeepLinkParamFromUri Not a number");
        return std::nullopt;
    }
    // The plus counts towards the length: "+123" is the shortest number with one, "12" the
    // shortest without.
    const qsizetype minimum = value.startsWith('+') ? 4 : 2;
    if (value.isEmpty() || value.size() < minimum) {
        log.d("AppDeepLinking:_tryGetDeepLinkParamFromUri Empty value");
        return std::nullopt;
    }
    // Measured after the separators are gone, so a number written with many blanks is not refused
    // for them.
    if (value.size() > kMaxNumber) {
        log.d("AppDeepLinking:_tryGetDeepLinkParamFromUri Too long");
        return std::nullopt;
    }
    return value;
}

bool AppDeepLinking::isSafeNumber(const QString& value) {
    // \z matches only at the very end, whereas $ would also let a trailing line break through. The
    // plus is not counted in the 64 characters.
    static const QRegularExpression re("^\\+?[A-Za-z0-9_]{2,64}\\z");
    return re.match(value).hasMatch();
}

bool AppDeepLinking::isSafeId(const QString& value) {
    static const QRegularExpression re("^[A-Za-z0-9._@-]{1,128}\\z");
    return re.match(value).hasMatch();
}

bool AppDeepLinking::isSafeCode(const QString& value) {
    // OAuth codes are printable ASCII without blanks.
    static const QRegularExpression re("^[\\x21-\\x7E]{1,2048}\\z");
    return re.match(value).hasMatch();
}

std::optional<QString> AppDeepLinking::getInitialNumber() const {
    log.d("AppDeepLinking:getInitialNumber");
    return _initialNumber;
}

std::optional<QString> AppDeepLinking::takeInitialNumber() {
    log.d("AppDeepLinking:takeInitialNumber");
    // Reads and clears in one step, so a second call returns nothing.
    return std::exchange(_initialNumber, std::nullopt);
}

void AppDeepLinking::addVoIPHandler(std::shared_ptr<VoIPHandler> handler) {
    log.d("AppDeepLinking:addVoIPHandler");
    _voipHandlers.add(handler);
}

void AppDeepLinking::addVoIPSpyCallHandler(std::shared_ptr<VoIPSpyCallHandler> handler) {
    log.d("AppDeepLinking:addVoIPSpyCallHandler");
    _voipSpyCallHandlers.add(handler);
}

void AppDeepLinking::addOauthHandler(std::shared_ptr<OauthHandler> handler) {
    log.d("AppDeepLinking:addOauthHandler");
    _oauthHandlers.add(handler);
}

void AppDeepLinking::removeOauthHandler(const std::shared_ptr<OauthHandler>& handler) {
    log.d("AppDeepLinking:removeOauthHandler");
    _oauthHandlers.remove(handler);
}

QStringList AppDeepLinking::linksOf(const QStringList& arguments) const {
    QStringList links;
    // The first argument is the program; options are not links.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        // Skips options such as "-v" without treating their values specially: a URL after an
        // option still counts as a link.
        if (a.startsWith('-')) continue;
        const QUrl url(a, QUrl::TolerantMode);
        // A one-letter scheme is a Windows drive, as in "C:/file". Any longer scheme is kept,
        // accepted or not; the receiver of the link checks it.
        if (!url.scheme().isEmpty() && url.scheme().size() > 1) links << a;
    }
    return links;
}

QCoro::Task<bool> AppDeepLinking::initialization() {
    log.d("AppDeepLinking:initialization");
    try {
        const QStringList links = linksOf(_arguments.value_or(QCoreApplication::arguments()));
        // value(0) gives an empty string when there are no links, which then yields no starting
        // number.
        const QString startLink = links.value(0);
        _initialNumber = tryGetDeepLinkParamFromUri(startLink);
        // Once this instance listens, another run only reads the starting number again; otherwise
        // it would find its own server and hand the links to itself.
        if (!_linkSubscription) {
            const QString name = _serverName.isEmpty() ? SingleInstance::defaultServerName() : _serverName;
            // Asked before listening, since a running instance should get the links and this
            // launch should end. An empty list is sent too, which lets a launch without a link
            // show the running window.
            if (SingleInstance::sendToRunning(name, links)) {
                log.i("AppDeepLinking:initialization handed over to the running instance");
                _handedOver = true;
                // Handing over counts as success; the caller has to ask handedOver() to learn that
                // this launch should end.
                co_return true;
            }
            auto subscription = std::make_unique<SingleInstance>(name);
            if (!subscription->listen()) {
                // Another launch started at the same moment and listens now:
                // it is the running one.
                if (SingleInstance::sendToRunning(name, links)) {
                    log.i("AppDeepLinking:initialization handed over to the running instance");
                    _handedOver = true;
                    co_return true;
                }
                // Nobody answers and the name cannot be taken: the catch below logs it and reports
                // false.
                throw std::runtime_error("cannot listen for links");
            }
            connect(subscription.get(), &SingleInstance::messageReceived, this, &AppDeepLinking::onMessage);
            // Stored only after listening succeeded, so after a failure the member stays null and
            // a new run tries again.
            _linkSubscription = std::move(subscription);
        }
        co_return true;
    } catch (...) {
        log.e("AppDeepLinking:ensureInitialized", ErrorInfo::fromCurrentException());
        co_return false;
    }
}

void AppDeepLinking::onMessage(const QString& message) {
    // A later launch without a link only brings this window forward.
    if (message.isEmpty()) {
        appWindowManager().show();
        return;
    }
    receiveLink(message);
}

void AppDeepLinking::receiveLink(const QString& link) {
    log.d("AppDeepLinking:uriLinkStream receive uri");
    // Checked here as well, because links from other launches do not pass through the string
    // overload of tryGetDeepLinkParamFromUri.
    if (link.size() > kMaxLink) {
        log.d("AppDeepLinking:uriLinkStream link too long, dropped");
        return;
    }
    const QUrl uri(link, QUrl::TolerantMode);
    const QString scheme = uri.scheme().toLower();
    const QUrlQuery query(uri);
    auto param = [&query](const char* name) -> std::optional<QString> {
        // Keeps a missing parameter apart from one that is present but empty.
        if (!query.hasQueryItem(name)) return std::nullopt;
        return query.queryItemValue(name, QUrl::FullyDecoded);
    };
    if (scheme == "vexmoor-oauth") {
        auto code = param("code");
        // The starting number is forgotten even when the link has no usable code.
        _initialNumber.reset();
        if (!code) return;
        // Blanks around the code are not part of it.
        *code = code->trimmed();
        if (!isSafeCode(*code)) {
            log.d("AppDeepLinking:uriLinkStream unsafe code dropped");
            return;
        }
        _oauthHandlers.dispatch("AppDeepLinking:uriLinkStream:oauthHandler", [&](auto& h) { h(*code); });
        return;
    }
    if (scheme == "vxspy") {
        const auto number = param("number");
        const auto spyId = param("spyId");
        auto clientId = param("clientId");
        _initialNumber.reset();
        if (!number || !spyId) return;
        // An empty client id means none. Left in place it would fail isSafeId, which needs at
        // least one character, and the whole link would be dropped.
        if (clientId && clientId->isEmpty()) clientId.reset();
        // These values are checked as they stand, without removing separators: "555-01" is dropped
        // here, though a "tel" link with it would be dialled as "55501". One bad value drops the
        // whole link.
        if (!isSafeNumber(*number) || !isSafeId(*spyId) || (clientId && !isSafeId(*clientId))) {
            log.d("AppDeepLinking:uriLinkStream unsafe listen-in values dropped");
            return;
        }
        _voipSpyCallHandlers.dispatch("AppDeepLinking:uriLinkStream:voipSpyCallHandler",
                                      [&](auto& h) { h(*number, *spyId, clientId); });
        return;
    }
    const auto number = tryGetDeepLinkParamFromUri(std::optional<QUrl>(uri));
    if (!number) {
        // Only the four call schemes can get here as accepted ones, since the other two returned
        // above. The user is told about those; a link of an unknown scheme is dropped with just a
        // log line.
        if (acceptedSchemes().contains(scheme)) refuseLink();
        return;
    }
    _voipHandlers.dispatch("AppDeepLinking:uriLinkStream:voipHandler", [&](auto& h) { h(*number); });
}

}  // namespace softdesk
