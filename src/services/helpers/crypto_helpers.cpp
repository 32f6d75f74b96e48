/*
 * Turns credentials into digests bound to a timestamp and supplies the timestamp and nonce texts.
 * Nothing is kept between calls, so a digest can be reproduced only from the exact timestamp text
 * that went into it.
 */
#include "services/helpers/crypto_helpers.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

#include <cmath>

namespace softdesk {

namespace {
QByteArray hexHash(const QByteArray& data, QCryptographicHash::Algorithm algorithm) {
    return QCryptographicHash::hash(data, algorithm).toHex();
}
}  // namespace

QString getSIPEncodedPassword(const QString& login, const QString& password, const QString& realm,
                              const QString& timestamp) {
    // The inner digest enters the outer hash as 32 lower-case hex characters, not as 16 raw bytes;
    // another form would change the result.
    const QByteArray md5 = hexHash((login + ':' + realm + ':' + password).toUtf8(), QCryptographicHash::Md5);
    return QString::fromLatin1(hexHash(md5 + timestamp.toUtf8(), QCryptographicHash::Sha256));
}

QString getPAEncodedPassword(const QString& password, const QString& timestamp) {
    const QByteArray md5 = hexHash(password.toUtf8(), QCryptographicHash::Md5);
    return QString::fromLatin1(hexHash(md5 + timestamp.toUtf8(), QCryptographicHash::Sha256));
}

QString getTimestamp(const QDateTime& now) {
    return QString::number(std::llround(static_cast<double>(now.toMSecsSinceEpoch()) / 1000.0));
}

QString getNonce() {
    // Upper-case letters without W: 64 symbols, so an index 0..63 picks one.
    static const QString symbols =
        QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVXYZabcdefghijklmnopqrstuvwxyz-._");
    QString out;
    out.reserve(32);
    // The bound must equal the length of the symbol table: a larger one would index past its end.
    for (int i = 0; i < 32; ++i)
        out += symbols.at(int(QRandomGenerator::system()->bounded(64)));
    return out;
}

}  // namespace softdesk
