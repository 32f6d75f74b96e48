/*
 * Builds and compares the hex digests of sign-in: a stored MD5 digest is hashed again with the
 * request's timestamp, so an answer fits that timestamp only.
 */
#include "password_hash.h"

#include <QCryptographicHash>

namespace local_service {

QByteArray md5Hex(const QByteArray& data) {
    return QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex();
}

QByteArray sha256Hex(const QByteArray& data) {
    return QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex();
}

QByteArray loginDigest(const QString& login, const QString& realm, const QString& password) {
    return md5Hex((login + ':' + realm + ':' + password).toUtf8());
}

QByteArray timedHash(const QByteArray& md5HexDigest, const QByteArray& timestamp) {
    // The digest is hashed as text, so letter case matters; "AB12" and "ab12" must give one
    // result.
    return sha256Hex(md5HexDigest.toLower() + timestamp);
}

bool sameDigest(const QByteArray& a, const QByteArray& b) {
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

}  // namespace local_service
