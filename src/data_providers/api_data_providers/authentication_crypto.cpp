/*
 * Derives the password hashes, the time stamp and the nonce for signing in. Both password hashes
 * end in the same step, SHA-256 over an MD5 text and the time stamp, and differ in what the MD5
 * covers.
 */
#include "data_providers/api_data_providers/authentication_crypto.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QRandomGenerator>

namespace softdesk::auth_crypto {

namespace {
QByteArray hex(QCryptographicHash::Algorithm algorithm, const QByteArray& data) {
    return QCryptographicHash::hash(data, algorithm).toHex();
}
}  // namespace

QString getSIPEncodedPassword(const QString& login, const QString& password, const QString& realm,
                              const QString& timestamp) {
    // The digest goes on as 32 lower-case hex characters, not as 16 raw bytes; feeding raw bytes
    // to the second hash would change the result.
    const QByteArray md5 = hex(QCryptographicHash::Md5, (login + ':' + realm + ':' + password).toUtf8());
    return QString::fromLatin1(hex(QCryptographicHash::Sha256, md5 + timestamp.toUtf8()));
}

QString getPAEncodedPassword(const QString& password, const QString& timestamp) {
    const QByteArray md5 = hex(QCryptographicHash::Md5, password.toUtf8());
    return QString::fromLatin1(hex(QCryptographicHash::Sha256, md5 + timestamp.toUtf8()));
}

QString getTimestamp() {
    const qint64 ms = QDateTime::currentMSecsSinceEpoch();
    // Adding 500 before the integer division rounds to the nearest second: 1499 ms gives 1, 1500
    // ms gives 2.
    return QString::number((ms + 500) / 1000);
}

QString getNonce() {
    static const QString alphabet = QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVXYZabcdefghijklmnopqrstuvwxyz-._");
    QString out;
    out.reserve(32);
    // The bound equals the alphabet's length, 64, so the index runs from 0 to 63; change both
    // together.
    for (int i = 0; i < 32; ++i) out += alphabet.at(QRandomGenerator::system()->bounded(64));
    return out;
}

}  // namespace softdesk::auth_crypto
