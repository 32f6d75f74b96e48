/*
 * Answers a digest authentication challenge. DigestChallenge::parse() reads the header value and
 * refuses algorithms and qop lists that the rest cannot handle; digestAuthorization() then builds
 * the reply and gets its hash from digestResponse(). The server repeats the hash from the fields
 * it is sent, so the nonce, uri, cnonce and count in the header must be the ones that were hashed.
 */
#include "sip/digest.h"

#include "sip/sip_message.h"
#include "sip/sip_uri.h"

#include <QCryptographicHash>

namespace softdesk::sip {

namespace {

// The hex text, not the 16 raw bytes, is what enters the next hash.
QByteArray md5Hex(const QByteArray& data) {
    return QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex();
}

// Splits "a=b, c="d,e"" into pairs, honouring quoted strings.
std::optional<QList<Param>> parseAuthParams(const QByteArray& text) {
    QList<Param> out;
    int i = 0;
    const int n = text.size();
    while (i < n) {
        // Commas are skipped along with blanks, so empty list items such as ", ," do no harm.
        while (i < n && (text[i] == ' ' || text[i] == '\t' || text[i] == ','))
            ++i;
        if (i >= n) break;
        const int nameStart = i;
        while (i < n && text[i] != '=' && text[i] != ',' && text[i] != ' ')
            ++i;
        const QByteArray name = text.mid(nameStart, i - nameStart).toLower();
        while (i < n && text[i] == ' ')
            ++i;
        // A name without a value, as in "stale, nonce=x", makes the whole text malformed instead
        // of being skipped.
        if (i >= n || text[i] != '=') return std::nullopt;
        ++i;
        while (i < n && text[i] == ' ')
            ++i;
        QByteArray value;
        if (i < n && text[i] == '"') {
            ++i;
            bool closed = false;
            while (i < n) {
                // A backslash makes the next character literal, so a\"b in quotes becomes a"b and
                // the inner quote does not end the value.
                if (text[i] == '\\' && i + 1 < n) {
                    value += text[i + 1];
                    i += 2;
                    continue;
                }
                if (text[i] == '"') {
                    closed = true;
                    ++i;
                    break;
                }
                value += text[i++];
            }
            if (!closed) return std::nullopt;
        } else {
            const int start = i;
            // An unquoted value runs to the next comma, inner blanks included; only its ends are
            // trimmed.
            while (i < n && text[i] != ',')
                ++i;
            value = text.mid(start, i - start).trimmed();
        }
        if (name.isEmpty()) return std::nullopt;
        out.append({name, value});
    }
    return out;
}

}  // namespace

std::optional<DigestChallenge> DigestChallenge::parse(const QByteArray& headerValue, QString* error) {
    const QByteArray text = headerValue.trimmed();
    // Seven characters cover the scheme and its blank, in either letter case; the parameters start
    // right after them.
    if (!text.left(7).toLower().startsWith("digest ")) {
        if (error) *error = QStringLiteral("not a digest challenge");
        return std::nullopt;
    }
    auto params = parseAuthParams(text.mid(7));
    if (!params) {
        if (error) *error = QStringLiteral("malformed challenge");
        return std::nullopt;
    }
    DigestChallenge c;
    // Tracked apart from the text because an empty realm is accepted while a missing one is not.
    // The nonce, in contrast, must not be empty.
    bool haveRealm = false;
    // Unknown parameters are ignored. If a name is repeated the last value wins, except for qop,
    // whose entries add up.
    for (const Param& p : *params) {
        if (p.first == "realm") {
            c.realm = p.second;
            haveRealm = true;
        } else if (p.first == "nonce") {
            c.nonce = p.second;
        } else if (p.first == "opaque") {
            c.opaque = p.second;
        } else if (p.first == "algorithm") {
            c.algorithm = p.second;
        } else if (p.first == "stale") {
            c.stale = p.second.toLower() == "true";
        } else if (p.first == "qop") {
            // For example, "auth,auth-int" becomes the two entries auth and auth-int.
            for (const QByteArray& q : p.second.split(','))
                if (!q.trimmed().isEmpty()) c.qop.append(q.trimmed().toLower());
        }
    }
    // Only this copy is upper-cased; the challenge keeps the server's spelling, which
    // digestAuthorization() sends back.
    const QByteArray algorithm = c.algorithm.toUpper();
    if (!haveRealm || c.nonce.isEmpty() || (algorithm != "MD5" && algorithm != "MD5-SESS")) {
        if (error) *error = QStringLiteral("unsupported challenge");
        return std::nullopt;
    }
    // No qop at all is accepted and selects the older hash form; a list with only auth-int is
    // refused.
    if (!c.qop.isEmpty() && !c.qop.contains("auth")) {
        if (error) *error = QStringLiteral("unsupported qop");
        return std::nullopt;
    }
    return c;
}

QByteArray digestResponse(const DigestChallenge& challenge, const QByteArray& username,
                          const QString& password, const QByteArray& method, const QByteArray& uri,
                          const QByteArray& cnonce, quint32 nonceCount) {
    QByteArray ha1 = md5Hex(username + ':' + challenge.realm + ':' + password.toUtf8());
    // The session variant hashes the first result again with both nonces, which ties it to this
    // nonce pair.
    if (challenge.algorithm.toUpper() == "MD5-SESS") ha1 = md5Hex(ha1 + ':' + challenge.nonce + ':' + cnonce);
    const QByteArray ha2 = md5Hex(method + ':' + uri);
    if (challenge.qop.contains("auth")) {
        // The count is hashed as eight lower-case hex digits, so 10 becomes 0000000a.
        // digestAuthorization() must format it the same way.
        const QByteArray nc = QByteArray::number(nonceCount, 16).rightJustified(8, '0');
        return md5Hex(ha1 + ':' + challenge.nonce + ':' + nc + ':' + cnonce + ":auth:" + ha2);
    }
    // Without qop, the count and the qop name stay out of the hash.
    return md5Hex(ha1 + ':' + challenge.nonce + ':' + ha2);
}

std::optional<QByteArray> digestAuthorization(const DigestChallenge& challenge, const QString& username,
                                              const QString& password, const QByteArray& method,
                                              const QByteArray& uri, const QByteArray& cnonce,
                                              quint32 nonceCount) {
    const auto user = quoteString(username);
    const auto realm = quoteString(QString::fromUtf8(challenge.realm));
    const auto nonce = quoteString(QString::fromUtf8(challenge.nonce));
    const auto quotedUri = quoteString(QString::fromUtf8(uri));
    // One value that cannot be written into the header means no header at all, so the caller must
    // handle an empty result.
    if (!user || !realm || !nonce || !quotedUri || !SipMessage::isSafeHeaderValue(cnonce))
        return std::nullopt;
    // The hash takes the values without quotes or escapes; the quoted forms serve only the header
    // text.
    const QByteArray response =
        digestResponse(challenge, username.toUtf8(), password, method, uri, cnonce, nonceCount);
    QByteArray out = "Digest username=" + *user + ", realm=" + *realm + ", nonce=" + *nonce +
                     ", uri=" + *quotedUri + ", response=\"" + response +
                     "\", algorithm=" + challenge.algorithm;
    if (!challenge.opaque.isEmpty()) {
        const auto opaque = quoteString(QString::fromUtf8(challenge.opaque));
        if (!opaque) return std::nullopt;
        out += ", opaque=" + *opaque;
    }
    // The same test as in digestResponse(), so these fields are sent exactly when its auth form
    // was used.
    if (challenge.qop.contains("auth")) {
        out += ", qop=auth, cnonce=\"" + cnonce +
               "\", nc=" + QByteArray::number(nonceCount, 16).rightJustified(8, '0');
    }
    return out;
}

}  // namespace softdesk::sip
