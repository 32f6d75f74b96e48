#pragma once

#include <QByteArray>
#include <QString>

namespace local_service {

// The sign-in hashes: the client never sends a password, only
// sha256hex(md5hex(secret) + timestamp). The service keeps the MD5 digests,
// never the passwords.
QByteArray md5Hex(const QByteArray& data);
QByteArray sha256Hex(const QByteArray& data);

// md5hex(login ":" realm ":" password): what the service keeps for a SIP-style login.
QByteArray loginDigest(const QString& login, const QString& realm, const QString& password);

// The expected hash for a stored MD5 hex digest and the request's timestamp.
QByteArray timedHash(const QByteArray& md5HexDigest, const QByteArray& timestamp);

// Compares in time independent of where the texts differ.
bool sameDigest(const QByteArray& a, const QByteArray& b);

}  // namespace local_service
