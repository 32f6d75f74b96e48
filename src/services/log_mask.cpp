#include "services/log_mask.h"

#include <QUrlQuery>

namespace softdesk {

namespace {
const QStringList& secretNames() {
    static const QStringList names = {"password", "qvdpassword", "apitoken",      "kongauthkey", "token",
                                      "auth-key", "apikey",      "authorization", "x-auth-key"};
    return names;
}
}  // namespace

bool isSecretName(const QString& name) { return secretNames().contains(name.toLower()); }

Json maskSecrets(const Json& value) {
    if (value.is_object()) {
        Json out = Json::object();
        for (auto it = value.begin(); it != value.end(); ++it) {
            if (isSecretName(QString::fromStdString(it.key())) && !it.value().is_null()) {
                out[it.key()] = kMaskedValue;
            } else {
                out[it.key()] = maskSecrets(it.value());
            }
        }
        return out;
    }
    if (value.is_array()) {
        Json out = Json::array();
        for (const Json& item : value)
            out.push_back(maskSecrets(item));
        return out;
    }
    return value;
}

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
    const auto items = query.queryItems(QUrl::FullyEncoded);
    QList<QPair<QString, QString>> masked;
    for (const auto& [name, value] : items) {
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
