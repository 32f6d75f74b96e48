#pragma once

// HTTP digest authentication for SIP (RFC 3261 22.4, RFC 2617): MD5 and
// MD5-sess, with or without qop=auth.

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace softdesk::sip {

struct DigestChallenge {
    QByteArray realm;
    QByteArray nonce;
    QByteArray opaque;
    QByteArray algorithm = "MD5";
    QList<QByteArray> qop;  // offered qop values, lower case
    bool stale = false;

    // Parses a WWW-Authenticate / Proxy-Authenticate value; nullopt when it
    // is not a digest challenge this agent can answer.
    static std::optional<DigestChallenge> parse(const QByteArray& headerValue, QString* error = nullptr);
};

struct DigestAnswer {
    QByteArray username;
    QByteArray uri;
    QByteArray cnonce;
    quint32 nonceCount = 1;
};

// The 32-digit hex response.
QByteArray digestResponse(const DigestChallenge& challenge, const QByteArray& username,
                          const QString& password, const QByteArray& method, const QByteArray& uri,
                          const QByteArray& cnonce, quint32 nonceCount);

// The Authorization / Proxy-Authorization value; nullopt when the user name
// or URI cannot be quoted safely.
std::optional<QByteArray> digestAuthorization(const DigestChallenge& challenge, const QString& username,
                                              const QString& password, const QByteArray& method,
                                              const QByteArray& uri, const QByteArray& cnonce,
                                              quint32 nonceCount);

}  // namespace softdesk::sip
