#pragma once

#include <QDateTime>
#include <QString>

namespace softdesk {

// hex SHA-256 of (hex MD5 of "login:realm:password") followed by timestamp.
QString getSIPEncodedPassword(const QString& login, const QString& password, const QString& realm,
                              const QString& timestamp);
// hex SHA-256 of (hex MD5 of password) followed by timestamp.
QString getPAEncodedPassword(const QString& password, const QString& timestamp);
// Unix seconds (rounded) as decimal text; `now` for tests.
QString getTimestamp(const QDateTime& now = QDateTime::currentDateTime());
// 32 characters from a secure random source over 64 symbols.
QString getNonce();

}  // namespace softdesk
