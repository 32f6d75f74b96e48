#pragma once

// Secrets never reach a log line: these give the masked copies to log.

#include "base/json_helpers.h"

#include <QMap>
#include <QString>
#include <QUrl>

namespace softdesk {

inline constexpr const char* kMaskedValue = "***";

// Whether a member or header name names a secret ("password", "token",
// "auth-key", ...); case-insensitive.
bool isSecretName(const QString& name);

// A copy with the value of every secret member replaced, at any depth
// (objects inside lists included). The "login" of an OAuth sign-in (its
// authorization code) is masked too, and a "settings" text (the Base64 cloud
// copy of the settings) is given as its size only.
Json maskSecrets(const Json& value);

// Header maps: secret headers masked, "Authorization" too.
QMap<QString, QString> maskHeaders(const QMap<QString, QString>& headers);
QMap<QByteArray, QByteArray> maskHeaders(const QMap<QByteArray, QByteArray>& headers);

// A URL text with the value of its "auth-key" (and other secret) query
// parameters masked.
QString maskUrl(const QUrl& url);
QString maskUrl(const QString& url);

}  // namespace softdesk
