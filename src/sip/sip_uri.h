#pragma once

// SIP URIs and name-addr values (RFC 3261 sections 19.1 and 25.1), with the
// escaping that keeps outside text (dial targets, display names) from ever
// changing the structure of a header.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

namespace softdesk::sip {

using Param = QPair<QByteArray, QByteArray>;  // name (lower case), value (may be empty)

struct SipUri {
    QByteArray scheme = "sip";  // "sip" or "sips"
    QByteArray user;            // escaped form, as on the wire
    QByteArray host;            // "[v6]" kept with brackets
    int port = 0;               // 0: none
    QList<Param> params;
    QByteArray headers;  // text after '?', escaped form

    static std::optional<SipUri> parse(const QByteArray& text);
    QByteArray toBytes() const;
    QByteArray param(const QByteArray& name) const;
    bool hasParam(const QByteArray& name) const;
    void setParam(const QByteArray& name, const QByteArray& value);
    QString userText() const;  // unescaped user part
    QByteArray hostPort() const;
    bool operator==(const SipUri&) const = default;
};

struct NameAddr {
    QString displayName;
    SipUri uri;
    QList<Param> params;  // header parameters (tag, expires, ...)

    static std::optional<NameAddr> parse(const QByteArray& text);
    QByteArray toBytes() const;  // always in the <...> form
    QByteArray param(const QByteArray& name) const;
    void setParam(const QByteArray& name, const QByteArray& value);
};

// A parameter of a header value such as Via or a challenge-free header
// ("...;branch=z9hG4bK1;rport"): value of the first match, empty when absent.
QByteArray headerParam(const QByteArray& headerValue, const QByteArray& name);

// Percent-escapes text for the user part of a SIP URI (RFC 3261 25.1 user).
QByteArray escapeUser(const QString& user);
// "<sip:user@domain>" for Referred-By: the user part escaped again from its
// decoded text, so no "<", ">" or ";" of a peer's name reaches the header.
QByteArray referredByValue(const QString& user, const QString& domain);
// Percent-escapes text for a URI header value (hname=hvalue after '?').
QByteArray escapeUriHeaderValue(const QByteArray& value);
QByteArray unescape(const QByteArray& text);
// A quoted-string with '"', '\' and NUL escaped; nullopt for CR or LF.
std::optional<QByteArray> quoteString(const QString& text);
QString unquoteString(const QByteArray& text);

// Random tokens for tags, branches and Call-IDs.
QByteArray randomToken(int length);
QByteArray newBranch();

}  // namespace softdesk::sip
