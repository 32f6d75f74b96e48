#pragma once

#include <QString>

// The hashes, time stamp and nonce of the sign-in calls. Kept beside the
// sign-in data providers until the shared crypto helpers are in the tree.
namespace softdesk::auth_crypto {

// hex SHA-256 of (hex MD5 of "login:realm:password" followed by timestamp).
QString getSIPEncodedPassword(const QString& login, const QString& password, const QString& realm,
                              const QString& timestamp);
// hex SHA-256 of (hex MD5 of password followed by timestamp).
QString getPAEncodedPassword(const QString& password, const QString& timestamp);
// Unix time in whole seconds (rounded), as decimal text.
QString getTimestamp();
// 32 characters from a secure random source over "0-9A-Za-z-._" less "W".
QString getNonce();

}  // namespace softdesk::auth_crypto
