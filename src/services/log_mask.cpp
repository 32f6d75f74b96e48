/*
 * Builds masked copies of JSON values, header maps and URLs for logging, leaving the originals
 * untouched. All of them ask the same list of secret names, so a name added there takes effect in
 * each. The JSON walk also carries a flag down the tree, because whether a "login" is secret
 * depends on the object around it.
 */
#include "services/log_mask.h"

#include <QUrlQuery>

namespace softdesk {

namespace {
const QStringList& secretNames() {
    // Entries must be lower case: the name looked up is lowered first, so a capital here would
    // never match.
    static const QStringList names = {"password", "qvdpassword", "apitoken",      "kongauthkey", "token",
                                      "auth-key", "apikey",      "authorization", "x-auth-key"};
    return names;
}
}  // namespace

bool isSecretName(const QString& name) { return secretNames().contains(name.toLower()); }

namespace {
// An OAuth sign-in sends the provider's authorization code as its "login".
bool isOauthSignIn(const Json& object) {
    const auto it = object.find("loginType");
    // A missing or non-text loginType does not count as OAuth, which leaves "login" readable.
    return it != object.end() && it->is_string() && it->get<std::string>() != "credentials";
}

Json maskIn(const Json& value, bool oauth) {
    if (value.is_object()) {
        // Once set, the flag holds for everything nested below but not for siblings: in
        // {"loginType":"x","data":{"login":"c"}} the inner login is masked.
        oauth = oauth || isOauthSignIn(value);
        Json out = Json::object();
        for (auto it = value.begin(); it != value.end(); ++it) {
            const std::string& name = it.key();
            const Json& member = it.value();
            // Null stays null, so the log still shows that no secret was given. A secret that is
            // an object or list is replaced whole, without going into it.
            if (isSecretName(QString::fromStdString(name)) && !member.is_null()) {
                out[name] = kMaskedValue;
            } else if (name == "login" && oauth && member.is_string()) {
                out[name] = kMaskedValue;
            } else if (name == "settings" && member.is_string()) {
                // The cloud copy of the settings carries every project's keys
                // and tokens: only its size is logged.
                out[name] = std::string(kMaskedValue) + " (" +
                            std::to_string(member.get<std::string>().size()) + " characters)";
            } else {
                out[name] = maskIn(member, oauth);
            }
        }
        return out;
    }
    if (value.is_array()) {
        Json out = Json::array();
        for (const Json& item : value)
            out.push_back(maskIn(item, oauth));
        return out;
    }
    return value;
}
}  // namespace

Json maskSecrets(const Json& value) { return maskIn(value, false); }

QMap<QString, QString> maskHeaders(const QMap<QString, QString>& headers) {
    QMap<QString, QString> out = headers;
    for (auto it = out.begin(); it != out.end(); ++it) {
        if (isSecretName(it.key())) it.value() = kMaskedValue;
    }
    return out;
}

QMap<QByteArray, QByteArray> maskHeaders(const QMap<QByteArray, QByteArray>& headers) {
    QMap<QByteArray, QByteArray> out = headers;
    for (auto it = out.begin(); it != out.end(); ++it) {
        if (isSecretName(QString::fromLatin1(it.key()))) it.value() = kMaskedValue;
    }
    return out;
}

QString maskUrl(const QUrl& url) {
    if (!url.hasQuery()) return url.toString();
    QUrlQuery query(url);
    // Values stay percent-encoded so that an encoded "&" or "=" inside one cannot split it when
    // the query is rebuilt.
    const auto items = query.queryItems(QUrl::FullyEncoded);
    QList<QPair<QString, QString>> masked;
    for (const auto& [name, value] : items) {
        // The name is decoded only for the comparison, so "auth%2Dkey" is masked too while the log
        // keeps its spelling.
        masked.append(
            {name, isSecretName(QUrl::fromPercentEncoding(name.toUtf8())) ? QString(kMaskedValue) : value});
    }
    QUrlQuery out;
    out.setQueryItems(masked);
    QUrl copy = url;
    copy.setQuery(out);
    return copy.toString();
}

QString maskUrl(const QString& url) { return maskUrl(QUrl(url)); }

}  // namespace softdesk
