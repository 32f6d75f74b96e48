/*
 * Turns one received buffer into a SipMessage and a SipMessage back into wire bytes. Parsing finds
 * the end of the headers, checks the lines, reads the start line, gathers headers under canonical
 * names, judges the result and cuts the body. Faults that leave nothing to answer stop it at once;
 * the others are noted while it reads on, so that a SipRejection can be built at the end. Lookups
 * and edits by name go through canonicalName, so the header list must hold canonical names.
 * Building and editing a message validates nothing; isWritable does that when toBytes runs.
 */
#include "sip/sip_message.h"

#include "sip/sip_uri.h"

#include <QHash>

#include <algorithm>
#include <cctype>

namespace softdesk::sip {

namespace {

// Keys are lower case because canonicalName lowers the name before it looks here. Each value must
// be spelled exactly as the long name comes out of canonicalName, or "i" and "call-id" would end
// up as two different headers.
const QHash<QByteArray, QByteArray>& compactForms() {
    static const QHash<QByteArray, QByteArray> forms = {
        {"a", "Accept-Contact"},
        {"b", "Referred-By"},
        {"c", "Content-Type"},
        {"d", "Request-Disposition"},
        {"e", "Content-Encoding"},
        {"f", "From"},
        {"i", "Call-ID"},
        {"j", "Reject-Contact"},
        {"k", "Supported"},
        {"l", "Content-Length"},
        {"m", "Contact"},
        {"n", "Identity-Info"},
        {"o", "Event"},
        {"r", "Refer-To"},
        {"s", "Subject"},
        {"t", "To"},
        {"u", "Allow-Events"},
        {"v", "Via"},
        {"x", "Session-Expires"},
        {"y", "Identity"},
    };
    return forms;
}

// Long names whose usual capitalisation differs from simple word casing.
const QHash<QByteArray, QByteArray>& specialNames() {
    // Without these entries the word casing in canonicalName would give "Call-Id" or "Cseq", and
    // comparisons with the literals used in parse, such as "CSeq", would fail.
    static const QHash<QByteArray, QByteArray> names = {
        {"call-id", "Call-ID"},           {"cseq", "CSeq"}, {"www-authenticate", "WWW-Authenticate"},
        {"mime-version", "MIME-Version"}, {"rack", "RAck"}, {"rseq", "RSeq"},
    };
    return names;
}

// Plain ASCII ranges keep the answer independent of the locale. Colon, blank, slash and quote are
// not token characters, which the start line, header name and Via checks rely on.
bool isTokenChar(char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    switch (c) {
    case '-':
    case '.':
    case '!':
    case '%':
    case '*':
    case '_':
    case '+':
    case '`':
    case '\'':
    case '~': return true;
    default: return false;
    }
}

bool isWs(char c) { return c == ' ' || c == '\t'; }

// Callers may pass a null error when they only need to know that something failed.
void setError(QString* error, const QString& text) {
    if (error) *error = text;
}

// Splits at a separator outside quoted strings (parameter lists).
QList<QByteArray> splitOutsideQuotes(const QByteArray& text, char separator) {
    // Empty pieces are kept, so "a;;b" gives "a", "" and "b", and empty text gives one empty
    // piece. Callers depend on this: first() is valid on the result, and an empty parameter can be
    // noticed.
    QList<QByteArray> out;
    bool quoted = false;
    int start = 0;
    for (int i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // The character after a backslash inside quotes is skipped, so an escaped quote does not
        // end the string. If a quote is left open, the rest of the text stays in one piece.
        if (quoted && c == '\\')
            ++i;
        else if (c == '"')
            quoted = !quoted;
        else if (!quoted && c == separator) {
            out.append(text.mid(start, i - start));
            start = i + 1;
        }
    }
    out.append(text.mid(start));
    return out;
}

// generic-param (RFC 3261 25.1): a token, optionally "=" and a token, a
// host (a Via's received= takes a bare IPv6 address) or a quoted string.
// An empty one (";;") is not.
bool isGenericParam(const QByteArray& text) {
    const int eq = text.indexOf('=');
    if (!SipMessage::isToken((eq < 0 ? text : text.left(eq)).trimmed())) return false;
    if (eq < 0) return true;
    QByteArray value = text.mid(eq + 1).trimmed();
    // The length test rejects a lone quote, which both starts and ends with the same character.
    if (value.startsWith('"')) return value.size() >= 2 && value.endsWith('"');
    if (value.size() > 2 && value.startsWith('[') && value.endsWith(']'))
        value = value.mid(1, value.size() - 2);
    // Colons become dots only for this test, so an IPv6 address passes as a token: "2001:db8::1"
    // is checked as "2001.db8..1". An empty value, as in "ttl=", fails because isToken refuses
    // empty text.
    return SipMessage::isToken(value.replace(':', '.'));
}

// host [":" port] of a Via.
bool isSentBy(QByteArray text) {
    // Blanks around the port colon are dropped first: "host : 5060" becomes "host: 5060" and then
    // "host:5060". A blank that remains elsewhere in the host fails the character checks below.
    text.replace(" :", ":").replace(": ", ":");
    QByteArray port;
    // An IPv6 address has colons of its own, so the port colon is looked for only after the
    // closing bracket: "[::1]:5060" leaves ":5060" as the rest.
    if (text.startsWith('[')) {
        const int close = text.indexOf(']');
        if (close < 0) return false;
        for (char c : text.mid(1, close - 1))
            if (!std::isxdigit(static_cast<unsigned char>(c)) && c != ':' && c != '.') return false;
        const QByteArray rest = text.mid(close + 1);
        if (!rest.isEmpty() && !rest.startsWith(':')) return false;
        port = rest.mid(1);
        if (rest.startsWith(':') && port.isEmpty()) return false;
    } else {
        const int colon = text.indexOf(':');
        const QByteArray host = colon < 0 ? text : text.left(colon);
        if (host.isEmpty()) return false;
        for (char c : host)
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '.' && c != '_')
                return false;
        if (colon >= 0) {
            port = text.mid(colon + 1);
            if (port.isEmpty()) return false;
        }
    }
    // A colon with nothing after it was refused in both branches, so an empty port here means that
    // none was given.
    if (port.isEmpty()) return true;
    bool ok = false;
    const int number = port.toInt(&ok);
    // toInt accepts a leading plus sign, which a port may not have, so it is refused separately.
    return ok && !port.startsWith('+') && number > 0 && number <= 65535;
}

// via-parm: sent-protocol (blanks allowed around its slashes), sent-by and
// parameters.
bool isViaValue(const QByteArray& value) {
    // Parameters are cut off before the slash split, so a slash inside a parameter does not add to
    // the three protocol parts.
    const QList<QByteArray> parts = splitOutsideQuotes(value, ';');
    const QList<QByteArray> protocol = parts.value(0).split('/');
    if (protocol.size() != 3) return false;
    // The third part holds both transport and host. For "SIP / 2.0 / UDP host:5060" it is " UDP
    // host:5060", which simplified() turns into "UDP host:5060", so that the first blank separates
    // the two.
    const QByteArray transportAndHost = protocol[2].simplified();
    const int sp = transportAndHost.indexOf(' ');
    if (sp < 0 || !SipMessage::isToken(protocol[0].trimmed()) ||
        !SipMessage::isToken(protocol[1].trimmed()) || !SipMessage::isToken(transportAndHost.left(sp)) ||
        !isSentBy(transportAndHost.mid(sp + 1)))
        return false;
    for (int i = 1; i < parts.size(); ++i)
        if (!isGenericParam(parts[i])) return false;
    return true;
}

// A Via as far as it can be read: as received when well formed, without its
// empty parameters when only they spoil it.
std::optional<QByteArray> readableVia(const QByteArray& value) {
    if (isViaValue(value)) return value;
    // For example "SIP/2.0/UDP a;;branch=x" is rejoined as "SIP/2.0/UDP a;branch=x". The result is
    // checked again because another fault may remain, and then the Via is given up.
    QList<QByteArray> parts = splitOutsideQuotes(value, ';');
    parts.removeIf([](const QByteArray& p) { return p.trimmed().isEmpty(); });
    const QByteArray cleaned = parts.join(';').trimmed();
    if (isViaValue(cleaned)) return cleaned;
    return std::nullopt;
}

// A Contact value: "*", or an address whose header parameters are all well
// formed (NameAddr::parse passes over empty ones).
bool isContactValue(const QByteArray& input) {
    const QByteArray value = input.trimmed();
    if (value == "*") return true;
    if (!NameAddr::parse(value)) return false;
    // Finds where the header parameters start. With angle brackets that is just after the ">", so
    // in "<sip:a@b;x=1>;expires=60" the semicolon inside belongs to the URI. A "<" within a quoted
    // display name is not taken for the address.
    int paramsAt = -1;
    bool quoted = false;
    for (int i = 0; i < value.size() && paramsAt < 0; ++i) {
        const char c = value[i];
        if (quoted && c == '\\')
            ++i;
        else if (c == '"')
            quoted = !quoted;
        else if (!quoted && c == '<')
            paramsAt = value.indexOf('>', i) + 1;
    }
    // Without angle brackets every parameter belongs to the header, so they start at the first
    // semicolon, or at the end of the value when there is none.
    if (paramsAt < 0) paramsAt = value.indexOf(';') < 0 ? value.size() : value.indexOf(';');
    const QList<QByteArray> params = splitOutsideQuotes(value.mid(paramsAt), ';');
    // The first piece is what stands between the address and the first semicolon; anything but
    // blanks there is stray text.
    if (!params.first().trimmed().isEmpty()) return false;
    for (int i = 1; i < params.size(); ++i)
        if (!isGenericParam(params[i])) return false;
    return true;
}

}  // namespace

// The arguments are stored unchecked. A method or URI that cannot be sent shows up only in
// isWritable.
SipMessage SipMessage::request(QByteArray method, QByteArray requestUri) {
    SipMessage m;
    m._isRequest = true;
    m._method = std::move(method);
    m._requestUri = std::move(requestUri);
    return m;
}

SipMessage SipMessage::response(int statusCode, QByteArray reasonPhrase) {
    SipMessage m;
    m._isRequest = false;
    m._statusCode = statusCode;
    // An empty phrase is replaced by the default one, so a response built here gets a phrase,
    // while a parsed one may keep an empty phrase.
    m._reasonPhrase = reasonPhrase.isEmpty() ? defaultReasonPhrase(statusCode) : std::move(reasonPhrase);
    return m;
}

// Lowers the name, tries the two tables and otherwise capitalises each letter that starts a word:
// "v" gives "Via", "CALL-ID" gives "Call-ID" and "x-foo-BAR" gives "X-Foo-Bar". Applying it to its
// own result changes nothing, so setHeader can pass an already canonical name on to addHeader.
QByteArray SipMessage::canonicalName(const QByteArray& name) {
    const QByteArray lower = name.trimmed().toLower();
    if (lower.size() == 1) {
        auto it = compactForms().find(lower);
        if (it != compactForms().end()) return it.value();
    }
    auto special = specialNames().find(lower);
    if (special != specialNames().end()) return special.value();
    QByteArray out = lower;
    bool upper = true;
    for (char& c : out) {
        if (upper && c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
        upper = (c == '-');
    }
    return out;
}

bool SipMessage::isToken(const QByteArray& text) {
    if (text.isEmpty()) return false;
    for (char c : text)
        if (!isTokenChar(c)) return false;
    return true;
}

// Stricter than isSafeWireValue: a NUL is refused even when quoted and escaped. isWritable uses it
// for the Request-URI and the reason phrase, which have no quoted strings.
bool SipMessage::isSafeHeaderValue(const QByteArray& value) {
    for (char c : value)
        if (c == '\r' || c == '\n' || c == '\0') return false;
    return true;
}

QList<QByteArray> SipMessage::splitValues(const QByteArray& value) {
    // Commas count only outside quotes and angle brackets, so the value "Doe, J" <sip:a,b@c>,
    // <sip:d@e> gives two parts. Empty parts are dropped, unlike in splitOutsideQuotes, so a value
    // of only commas gives an empty list.
    QList<QByteArray> out;
    bool quoted = false;
    int angle = 0;
    int start = 0;
    for (int i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (quoted) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                quoted = false;
        } else if (c == '"') {
            quoted = true;
        } else if (c == '<') {
            ++angle;
        } else if (c == '>') {
            // A stray ">" must not take the depth below zero, or later commas would no longer
            // split.
            if (angle > 0) --angle;
        } else if (c == ',' && angle == 0) {
            const QByteArray part = value.mid(start, i - start).trimmed();
            if (!part.isEmpty()) out.append(part);
            start = i + 1;
        }
    }
    const QByteArray last = value.mid(start).trimmed();
    if (!last.isEmpty()) out.append(last);
    return out;
}

std::optional<SipMessage> SipMessage::parse(const QByteArray& data, QString* error,
                                            std::optional<SipRejection>* rejection) {
    // Cleared before any return, so a caller that reuses the variable does not see the rejection
    // of an earlier message.
    if (rejection) rejection->reset();
    if (data.size() > kMaxMessageSize) {
        setError(error, QStringLiteral("message too large"));
        return std::nullopt;
    }
    // The headers end at the first empty line, looked for with bare LF line
    // ends too, so that a request written with them can still be answered.
    int headerEnd = -1;
    // Each step looks at one line from its start. A line that is empty, or holds only a CR, ends
    // the headers, and the body starts after its LF.
    int bodyStart = -1;
    for (int pos = 0; pos < data.size();) {
        const int lf = data.indexOf('\n', pos);
        if (lf < 0) break;
        if (lf == pos || (lf == pos + 1 && data[pos] == '\r')) {
            headerEnd = pos;
            bodyStart = lf + 1;
            break;
        }
        pos = lf + 1;
    }
    if (headerEnd < 0) {
        setError(error, QStringLiteral("no end of headers"));
        return std::nullopt;
    }

    // Faults found once the message is readable: the first one is kept, with
    // the status a request is answered with.
    QString fault;
    // Zero means no fault so far. As the first fault wins, the order of the checks below decides
    // which status is sent: blanks after an unsupported version give 400, not 505.
    int faultStatus = 0;
    auto softFault = [&](int status, const QString& text) {
        if (faultStatus) return;
        faultStatus = status;
        fault = text;
    };

    QByteArray head = data.left(headerEnd);
    // The LF of the last header line is removed, or split() would add an empty line at the end,
    // which the loop below would report as a bare LF. Its CR stays for that loop to check.
    if (head.endsWith('\n')) head.chop(1);
    QList<QByteArray> lines = head.split('\n');
    for (QByteArray& line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
        else
            softFault(400, QStringLiteral("bare LF in headers"));
        if (line.contains('\r')) {
            setError(error, QStringLiteral("bare CR in headers"));
            return std::nullopt;
        }
        // Quoted strings (and their escaped NUL) belong to header values; the
        // start line has none, so a NUL anywhere in it is a fault.
        if (&line == &lines.first()) {
            if (line.contains('\0')) {
                setError(error, QStringLiteral("NUL in the start line"));
                return std::nullopt;
            }
        } else if (!isSafeWireValue(line)) {
            softFault(400, QStringLiteral("NUL in headers"));
        }
    }

    SipMessage m;
    const QByteArray startLine = lines.takeFirst();
    if (startLine.startsWith("SIP/2.0 ")) {
        m._isRequest = false;
        const QByteArray rest = startLine.mid(8);
        const int sp = rest.indexOf(' ');
        const QByteArray code = sp < 0 ? rest : rest.left(sp);
        bool ok = false;
        const int status = code.toInt(&ok);
        // The length test refuses forms that toInt would accept, such as "0200".
        if (code.size() != 3 || !ok || status < 100 || status > 699) {
            setError(error, QStringLiteral("bad status code"));
            return std::nullopt;
        }
        m._statusCode = status;
        m._reasonPhrase = sp < 0 ? QByteArray() : rest.mid(sp + 1);
    } else {
        // Blanks after the version: the request is malformed but readable.
        QByteArray requestLine = startLine;
        // The blanks must go before the last blank is looked up below; otherwise the version would
        // come out empty and the request would be dropped without an answer.
        if (!requestLine.isEmpty() && isWs(requestLine.back())) {
            softFault(400, QStringLiteral("blanks at the end of the request line"));
            while (!requestLine.isEmpty() && isWs(requestLine.back()))
                requestLine.chop(1);
        }
        // The URI is everything between the first and the last blank. In "INVITE sip:a b SIP/2.0"
        // it becomes "sip:a b", which is noted as a bad Request-URI below instead of stopping the
        // parse here. With only one blank, first equals last and the line is refused.
        const int first = requestLine.indexOf(' ');
        const int last = requestLine.lastIndexOf(' ');
        const QByteArray method = requestLine.left(first);
        if (first <= 0 || last <= first || !isToken(method)) {
            setError(error, QStringLiteral("bad start line"));
            return std::nullopt;
        }
        m._isRequest = true;
        m._method = method;
        m._requestUri = requestLine.mid(first + 1, last - first - 1);
        const QByteArray version = requestLine.mid(last + 1);
        if (!version.startsWith("SIP/")) {
            setError(error, QStringLiteral("bad start line"));
            return std::nullopt;
        }
        if (version != "SIP/2.0") softFault(505, QStringLiteral("unsupported SIP version"));
        if (m._requestUri.isEmpty() || m._requestUri.contains(' ')) {
            softFault(400, QStringLiteral("bad Request-URI"));
        } else if (!SipUri::parse(m._requestUri)) {
            // Separates a URI of another scheme from a broken one: a readable scheme such as "tel"
            // gets 416, while a malformed "sip" or "sips" URI, or text without a scheme, gets 400.
            const int colon = m._requestUri.indexOf(':');
            const QByteArray scheme = m._requestUri.left(colon).toLower();
            if (colon > 0 && isToken(scheme) && scheme != "sip" && scheme != "sips")
                softFault(416, QStringLiteral("unsupported URI scheme"));
            else
                softFault(400, QStringLiteral("bad Request-URI"));
        }
    }

    // A bad line is noted and skipped, not fatal, so that a Via or CSeq further down is still
    // collected for the answer.
    for (const QByteArray& line : lines) {
        if (line.isEmpty()) continue;
        if (isWs(line[0])) {
            // Folded continuation of the previous header (RFC 3261 7.3.1).
            if (m._headers.isEmpty()) {
                softFault(400, QStringLiteral("continuation without header"));
                continue;
            }
            SipHeader& prev = m._headers.last();
            // The fold becomes a single blank: "a" followed by "   b" gives "a b".
            prev.value = (prev.value + ' ' + line.trimmed()).trimmed();
            continue;
        }
        const int colon = line.indexOf(':');
        const QByteArray name = colon > 0 ? line.left(colon).trimmed() : QByteArray();
        if (colon <= 0) {
            softFault(400, QStringLiteral("header without colon"));
            continue;
        }
        if (!isToken(name)) {
            softFault(400, QStringLiteral("bad header name"));
            continue;
        }
        m._headers.append({canonicalName(name), line.mid(colon + 1).trimmed()});
    }

    // A folded value is judged as a whole: a backslash at the end of one line
    // and a quote on the next change what is quoted.
    for (const SipHeader& h : m._headers) {
        if (!isSafeWireValue(h.value)) {
            softFault(400, QStringLiteral("NUL in %1").arg(QString::fromLatin1(h.name)));
            break;
        }
    }

    // Without a Via and a CSeq nothing can be answered; a request that only
    // lacks the others is answered, without them.
    for (const char* required : {"Via", "CSeq"}) {
        if (m.header(required).isEmpty()) {
            setError(error, QStringLiteral("missing %1").arg(QLatin1String(required)));
            return std::nullopt;
        }
    }
    for (const char* required : {"From", "To", "Call-ID"}) {
        if (m.header(required).isEmpty())
            softFault(400, QStringLiteral("missing %1").arg(QLatin1String(required)));
    }
    // simplified() reduces runs of blanks to one, so a well formed value splits into exactly a
    // number and a method.
    const QList<QByteArray> cseq = m.header("CSeq").simplified().split(' ');
    const QByteArray cseqNumber = cseq.value(0);
    const bool cseqDigits = !cseqNumber.isEmpty() && std::all_of(cseqNumber.begin(), cseqNumber.end(),
                                                                 [](char c) { return c >= '0' && c <= '9'; });
    if (cseq.size() != 2 || !cseqDigits || !isToken(cseq[1])) {
        setError(error, QStringLiteral("bad CSeq"));
        return std::nullopt;
    }
    // A 32-bit unsigned number (RFC 3261 8.1.1.5); a longer one is still
    // readable enough to answer.
    if (cseqNumber.size() > 10 || cseqNumber.toULongLong() > 0xffffffffULL)
        softFault(400, QStringLiteral("CSeq number too large"));

    // header() returns only the first line of a name, so a second one would be ignored silently.
    // Names are canonical by now, so "i" and "Call-ID" in one message count as two.
    for (const char* single : {"Call-ID", "To", "From", "CSeq", "Max-Forwards", "Content-Length"}) {
        int count = 0;
        for (const SipHeader& h : m._headers)
            count += h.name == single;
        if (count > 1) softFault(400, QStringLiteral("several %1 headers").arg(QLatin1String(single)));
    }
    if (m._isRequest && cseq[1] != m._method)
        softFault(400, QStringLiteral("CSeq method does not match request"));
    // hasHeader, not header(), decides here: a Max-Forwards that is present but empty is a fault,
    // while an absent one is accepted.
    if (m.hasHeader("Max-Forwards")) {
        bool ok = false;
        const int hops = m.header("Max-Forwards").toInt(&ok);
        if (!ok || hops < 0 || hops > 255) softFault(400, QStringLiteral("bad Max-Forwards"));
    }
    for (const char* addressed : {"From", "To"}) {
        if (!NameAddr::parse(m.header(addressed)))
            softFault(400, QStringLiteral("bad %1").arg(QLatin1String(addressed)));
    }
    // A request's Via and Contact are judged before its body is.
    if (m._isRequest) {
        for (const QByteArray& via : m.headerValues("Via")) {
            if (!isViaValue(via)) {
                softFault(400, QStringLiteral("bad Via"));
                break;
            }
        }
        for (const QByteArray& contact : m.headerValues("Contact")) {
            if (!isContactValue(contact)) {
                softFault(400, QStringLiteral("bad Contact"));
                break;
            }
        }
    }

    // Without a Content-Length everything after the empty line is the body. With one, a declared 4
    // and 6 bytes present keep the first 4, while a declared 8 is a fault.
    m._body = data.mid(bodyStart);
    if (m.hasHeader("Content-Length")) {
        const QByteArray value = m.header("Content-Length");
        bool ok = false;
        const qlonglong length = value.toLongLong(&ok);
        if (!ok || length < 0 || value.startsWith('+')) {
            softFault(400, QStringLiteral("bad Content-Length"));
        } else if (length > m._body.size()) {
            softFault(400, QStringLiteral("Content-Length %1 is more than the body of %2 bytes")
                               .arg(length)
                               .arg(m._body.size()));
        } else {
            // Whatever follows the declared length is not part of the message.
            m._body.truncate(int(length));
        }
    }

    if (faultStatus) {
        setError(error, fault);
        // SIP never answers an ACK or a response, so neither yields a rejection.
        if (rejection && m._isRequest && m._method != "ACK") {
            // The answer carries the Via values as far as they can be read;
            // with none of them it could not reach the sender.
            SipMessage request = m;
            request.removeHeader("Via");
            for (const QByteArray& via : m.headerValues("Via"))
                if (auto readable = readableVia(via)) request.addHeader("Via", *readable);
            if (request.hasHeader("Via")) *rejection = SipRejection{faultStatus, request};
        }
        return std::nullopt;
    }
    return m;
}

// Follows the quotes to tell an escaped NUL from a bare one. Outside quotes a backslash is an
// ordinary character, so a NUL after it is refused. CR and LF are refused even when escaped,
// because they would break the line on the wire.
bool SipMessage::isSafeWireValue(const QByteArray& value) {
    bool quoted = false;
    for (int i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (c == '\r' || c == '\n') return false;
        if (quoted && c == '\\' && i + 1 < value.size()) {
            const char next = value[++i];
            if (next == '\r' || next == '\n') return false;
            continue;  // a quoted-pair, NUL included
        }
        if (c == '\0') return false;
        if (c == '"') quoted = !quoted;
    }
    return true;
}

// True for a header with an empty value too, which header() cannot tell from a missing one.
bool SipMessage::hasHeader(const QByteArray& name) const {
    const QByteArray canonical = canonicalName(name);
    for (const SipHeader& h : _headers)
        if (h.name == canonical) return true;
    return false;
}

QByteArray SipMessage::header(const QByteArray& name) const {
    const QByteArray canonical = canonicalName(name);
    for (const SipHeader& h : _headers)
        if (h.name == canonical) return h.value;
    return {};
}

// Meant for headers that are lists, such as Via and Contact. The order is that of the lines and
// then of the values in each line, so the first entry is the topmost.
QList<QByteArray> SipMessage::headerValues(const QByteArray& name) const {
    const QByteArray canonical = canonicalName(name);
    QList<QByteArray> out;
    for (const SipHeader& h : _headers)
        if (h.name == canonical) out.append(splitValues(h.value));
    return out;
}

void SipMessage::addHeader(const QByteArray& name, const QByteArray& value) {
    _headers.append({canonicalName(name), value});
}

// toBytes writes the list in order, so a Via added here becomes the top one, which topViaBranch
// reads.
void SipMessage::prependHeader(const QByteArray& name, const QByteArray& value) {
    _headers.prepend({canonicalName(name), value});
}

// The first line of that name keeps its place and takes the new value; later ones are removed, so
// one remains. If there is none, the header is added at the end.
void SipMessage::setHeader(const QByteArray& name, const QByteArray& value) {
    const QByteArray canonical = canonicalName(name);
    for (int i = 0; i < _headers.size(); ++i) {
        if (_headers[i].name == canonical) {
            _headers[i].value = value;
            // Going backwards keeps the indexes still to be visited valid after a removal.
            for (int j = _headers.size() - 1; j > i; --j)
                if (_headers[j].name == canonical) _headers.removeAt(j);
            return;
        }
    }
    addHeader(canonical, value);
}

void SipMessage::removeHeader(const QByteArray& name) {
    const QByteArray canonical = canonicalName(name);
    _headers.removeIf([&](const SipHeader& h) { return h.name == canonical; });
}

void SipMessage::setBody(QByteArray body, const QByteArray& contentType) {
    _body = std::move(body);
    // With a type given, it replaces the old one. Without one, an empty body loses its
    // Content-Type, while a non-empty body keeps the type already set.
    if (!contentType.isEmpty())
        setHeader("Content-Type", contentType);
    else if (_body.isEmpty())
        removeHeader("Content-Type");
}

// value() returns an empty array for a missing part, so an absent header gives 0. A number beyond
// 32 bits also gives 0, as toUInt fails on it.
quint32 SipMessage::cseq() const { return header("CSeq").simplified().split(' ').value(0).toUInt(); }

QByteArray SipMessage::cseqMethod() const { return header("CSeq").simplified().split(' ').value(1); }

QByteArray SipMessage::topViaBranch() const {
    const QList<QByteArray> vias = headerValues("Via");
    if (vias.isEmpty()) return {};
    return headerParam(vias.first(), "branch");
}

bool SipMessage::isWritable(QString* error) const {
    if (_isRequest) {
        if (!isToken(_method)) {
            setError(error, QStringLiteral("bad method"));
            return false;
        }
        // A blank in the URI would shift the version field of the request line, and a CR or LF
        // would start a new line. Whether the URI can be parsed is not checked here.
        if (_requestUri.isEmpty() || _requestUri.contains(' ') || !isSafeHeaderValue(_requestUri)) {
            setError(error, QStringLiteral("bad Request-URI"));
            return false;
        }
    } else {
        if (_statusCode < 100 || _statusCode > 699 || !isSafeHeaderValue(_reasonPhrase)) {
            setError(error, QStringLiteral("bad status line"));
            return false;
        }
    }
    for (const SipHeader& h : _headers) {
        if (!isToken(h.name) || !isSafeWireValue(h.value)) {
            setError(error, QStringLiteral("header %1 is not safe to send").arg(QString::fromLatin1(h.name)));
            return false;
        }
    }
    return true;
}

QByteArray SipMessage::toBytes() const {
    // The reason is not passed on; a caller that wants it has to call isWritable with an error
    // string.
    if (!isWritable()) return {};
    QByteArray out;
    out.reserve(512 + _body.size());
    if (_isRequest)
        out += _method + ' ' + _requestUri + " SIP/2.0\r\n";
    else
        out += "SIP/2.0 " + QByteArray::number(_statusCode) + ' ' + _reasonPhrase + "\r\n";
    for (const SipHeader& h : _headers) {
        // A stored Content-Length may be out of date, since setBody does not touch it. It is
        // skipped here, and the real body size is written after the other headers.
        if (h.name == "Content-Length") continue;
        out += h.name;
        out += ": ";
        out += h.value;
        out += "\r\n";
    }
    out += "Content-Length: " + QByteArray::number(_body.size()) + "\r\n\r\n";
    out += _body;
    return out;
}

QByteArray defaultReasonPhrase(int statusCode) {
    switch (statusCode) {
    case 100: return "Trying";
    case 180: return "Ringing";
    case 181: return "Call Is Being Forwarded";
    case 182: return "Queued";
    case 183: return "Session Progress";
    case 200: return "OK";
    case 202: return "Accepted";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 406: return "Not Acceptable";
    case 407: return "Proxy Authentication Required";
    case 408: return "Request Timeout";
    case 415: return "Unsupported Media Type";
    case 416: return "Unsupported URI Scheme";
    case 420: return "Bad Extension";
    case 423: return "Interval Too Brief";
    case 480: return "Temporarily Unavailable";
    case 481: return "Call/Transaction Does Not Exist";
    case 482: return "Loop Detected";
    case 486: return "Busy Here";
    case 487: return "Request Terminated";
    case 488: return "Not Acceptable Here";
    case 491: return "Request Pending";
    case 500: return "Server Internal Error";
    case 501: return "Not Implemented";
    case 503: return "Service Unavailable";
    case 505: return "Version Not Supported";
    case 603: return "Decline";
    default: break;
    }
    // Codes without an entry get a phrase for their class: 302 gives "Redirect" and 499 "Request
    // Failure". Each test relies on the ones before it having ruled out lower codes.
    if (statusCode < 200) return "Session Progress";
    if (statusCode < 300) return "OK";
    if (statusCode < 400) return "Redirect";
    if (statusCode < 500) return "Request Failure";
    if (statusCode < 600) return "Server Failure";
    return "Global Failure";
}

}  // namespace softdesk::sip
