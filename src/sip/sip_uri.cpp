/*
 * Reads SIP URIs and name-addr header values into structs and writes them back. NameAddr::parse
 * cuts off the display name and the header parameters and hands the address to SipUri::parse; both
 * split parameters with parseParams and write them with writeParams. A parser gives nullopt at the
 * first part it cannot accept, so callers get a whole value or none. The structs hold the escaped
 * wire form, and text from outside has to pass the escape and quote helpers before it is put into
 * them.
 */
#include "sip/sip_uri.h"

#include "sip/sip_message.h"

#include <QRandomGenerator>

namespace softdesk::sip {

namespace {

// Shared by the checks in SipUri::parse and by the escape functions: adding a character here both
// accepts it unescaped from a peer and stops escaping it on the way out.
bool isUnreserved(char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    switch (c) {
    case '-':
    case '_':
    case '.':
    case '!':
    case '~':
    case '*':
    case '\'':
    case '(':
    case ')': return true;
    default: return false;
    }
}

// What a user part may hold beyond the unreserved set. SipUri::parse accepts all of these as they
// are, while escapeUser still escapes ';' and '?'.
bool isUserUnreserved(char c) {
    switch (c) {
    case '&':
    case '=':
    case '+':
    case '$':
    case ',':
    case ';':
    case '?':
    case '/': return true;
    default: return false;
    }
}

// The byte has to be unsigned: 0xC3 shifts to 12 and gives "%C3", where a negative char would
// index before the table.
QByteArray percent(unsigned char c) {
    static const char hex[] = "0123456789ABCDEF";
    QByteArray out("%");
    out += hex[c >> 4];
    out += hex[c & 15];
    return out;
}

bool isHostChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_';
}

bool isParamChar(char c) {
    // paramchar = param-unreserved / unreserved / escaped
    return isUnreserved(c) || c == '[' || c == ']' || c == '/' || c == ':' || c == '&' || c == '+' ||
           c == '$' || c == '%';
}

// Takes the list without its leading ';'. "Tag=a1; lr" gives {"tag","a1"} and {"lr",""}. Empty
// pieces are skipped and duplicates are kept in order, so the lookups below find the first.
QList<Param> parseParams(const QByteArray& text, bool* ok) {
    QList<Param> params;
    *ok = true;
    if (text.isEmpty()) return params;
    for (const QByteArray& part : text.split(';')) {
        const QByteArray p = part.trimmed();
        if (p.isEmpty()) continue;
        const int eq = p.indexOf('=');
        const QByteArray name = (eq < 0 ? p : p.left(eq)).trimmed().toLower();
        const QByteArray value = eq < 0 ? QByteArray() : p.mid(eq + 1).trimmed();
        // One bad parameter, such as "=x" without a name, fails the whole list rather than being
        // dropped from it.
        if (name.isEmpty() || !SipMessage::isSafeHeaderValue(value)) {
            *ok = false;
            return {};
        }
        params.append({name, value});
    }
    return params;
}

// An empty value is written as the bare name, so "lr=" comes back as "lr".
QByteArray writeParams(const QList<Param>& params) {
    QByteArray out;
    for (const Param& p : params) {
        out += ';';
        out += p.first;
        if (!p.second.isEmpty()) {
            out += '=';
            out += p.second;
        }
    }
    return out;
}

}  // namespace

std::optional<SipUri> SipUri::parse(const QByteArray& input) {
    const QByteArray text = input.trimmed();
    SipUri uri;
    const int colon = text.indexOf(':');
    if (colon <= 0) return std::nullopt;
    uri.scheme = text.left(colon).toLower();
    if (uri.scheme != "sip" && uri.scheme != "sips") return std::nullopt;
    QByteArray rest = text.mid(colon + 1);
    if (rest.isEmpty()) return std::nullopt;
    // Checked before any splitting, so that no part can hold a character that would close the
    // <...> or the quotes around it in a header.
    for (char c : rest)
        if (c <= ' ' || c == '<' || c == '>' || c == '"' || c == 127) return std::nullopt;

    // The user part may hold '?' and '/' (user-unreserved), so the headers
    // are looked for after the '@', which neither they nor the host may hold.
    const int at = rest.lastIndexOf('@');
    // Without an '@', at is -1 and the search starts at the first character.
    const int question = rest.indexOf('?', at + 1);
    if (question >= 0) {
        uri.headers = rest.mid(question + 1);
        rest = rest.left(question);
    }
    if (at >= 0) {
        QByteArray userInfo = rest.left(at);
        const int pw = userInfo.indexOf(':');
        if (pw >= 0) userInfo = userInfo.left(pw);  // passwords in URIs are never used
        if (userInfo.isEmpty()) return std::nullopt;
        for (char c : userInfo)
            if (!isUnreserved(c) && !isUserUnreserved(c) && c != '%') return std::nullopt;
        uri.user = userInfo;
        rest = rest.mid(at + 1);
    }
    const int semi = rest.indexOf(';');
    QByteArray hostPort = semi < 0 ? rest : rest.left(semi);
    bool ok = true;
    uri.params = parseParams(semi < 0 ? QByteArray() : rest.mid(semi + 1), &ok);
    if (!ok) return std::nullopt;
    // Stricter than parseParams, which asks just for a value that fits a header. "a=b=c" passes
    // there with the value "b=c" and is refused here for its '='.
    for (const Param& p : uri.params) {
        for (char c : p.first + p.second)
            if (!isParamChar(c)) return std::nullopt;
    }
    // An IPv6 address has colons of its own, so the port is looked for after the ']':
    // "[2001:db8::1]:5071" leaves ":5071".
    if (hostPort.startsWith('[')) {
        const int close = hostPort.indexOf(']');
        if (close < 0) return std::nullopt;
        uri.host = hostPort.left(close + 1);
        hostPort = hostPort.mid(close + 1);
        if (!hostPort.isEmpty() && !hostPort.startsWith(':')) return std::nullopt;
    } else {
        const int portColon = hostPort.indexOf(':');
        uri.host = portColon < 0 ? hostPort : hostPort.left(portColon);
        hostPort = portColon < 0 ? QByteArray() : hostPort.mid(portColon);
        for (char c : uri.host)
            if (!isHostChar(c)) return std::nullopt;
    }
    if (uri.host.isEmpty()) return std::nullopt;
    // Both branches leave the colon on the port text. "host:" fails in toInt, and an explicit 0 is
    // refused because 0 stands for no port in the struct.
    if (hostPort.startsWith(':')) {
        const int port = hostPort.mid(1).toInt(&ok);
        if (!ok || port <= 0 || port > 65535) return std::nullopt;
        uri.port = port;
    }
    return uri;
}

// Writes the fields as they are stored, without escaping: whoever fills in user by hand has to run
// it through escapeUser first.
QByteArray SipUri::toBytes() const {
    QByteArray out = scheme + ':';
    if (!user.isEmpty()) out += user + '@';
    out += hostPort();
    out += writeParams(params);
    if (!headers.isEmpty()) out += '?' + headers;
    return out;
}

QByteArray SipUri::hostPort() const { return port > 0 ? host + ':' + QByteArray::number(port) : host; }

// The comparison is exact and parsed names are lower case, so ask in lower case. A missing
// parameter and one without a value both give an empty result; hasParam tells them apart.
QByteArray SipUri::param(const QByteArray& name) const {
    for (const Param& p : params)
        if (p.first == name) return p.second;
    return {};
}

bool SipUri::hasParam(const QByteArray& name) const {
    for (const Param& p : params)
        if (p.first == name) return true;
    return false;
}

// Replaces the first match where it stands, which keeps the order of the list.
void SipUri::setParam(const QByteArray& name, const QByteArray& value) {
    for (Param& p : params) {
        if (p.first == name) {
            p.second = value;
            return;
        }
    }
    params.append({name, value});
}

QString SipUri::userText() const { return QString::fromUtf8(unescape(user)); }

std::optional<NameAddr> NameAddr::parse(const QByteArray& input) {
    const QByteArray text = input.trimmed();
    NameAddr na;
    QByteArray uriText;
    QByteArray paramText;
    // Gives the position of the '<', -1 when there is none, and -2 when a quote is left open. In
    // "a<b" <sip:x@y> the first '<' is inside the quotes and is passed over.
    const int open = [&] {
        // '<' outside a leading quoted display name
        bool quoted = false;
        for (int i = 0; i < text.size(); ++i) {
            if (quoted) {
                if (text[i] == '\\')
                    ++i;
                else if (text[i] == '"')
                    quoted = false;
            } else if (text[i] == '"') {
                quoted = true;
            } else if (text[i] == '<') {
                return i;
            }
        }
        return quoted ? -2 : -1;
    }();
    if (open == -2) return std::nullopt;
    if (open >= 0) {
        const int close = text.indexOf('>', open);
        if (close < 0) return std::nullopt;
        const QByteArray display = text.left(open).trimmed();
        if (display.startsWith('"')) {
            // A lone quote both starts and ends with '"', hence the check of the size.
            if (display.size() < 2 || !display.endsWith('"')) return std::nullopt;
            na.displayName = unquoteString(display);
        } else {
            na.displayName = QString::fromUtf8(display);
        }
        uriText = text.mid(open + 1, close - open - 1);
        paramText = text.mid(close + 1).trimmed();
        if (!paramText.isEmpty() && !paramText.startsWith(';')) return std::nullopt;
    } else {
        // addr-spec form: parameters after ';' belong to the header
        const int semi = text.indexOf(';');
        uriText = semi < 0 ? text : text.left(semi);
        paramText = semi < 0 ? QByteArray() : text.mid(semi);
        if (uriText.contains('?')) return std::nullopt;
    }
    auto uri = SipUri::parse(uriText);
    if (!uri) return std::nullopt;
    na.uri = *uri;
    bool ok = true;
    na.params = parseParams(paramText.mid(paramText.startsWith(';') ? 1 : 0), &ok);
    if (!ok) return std::nullopt;
    return na;
}

QByteArray NameAddr::toBytes() const {
    QByteArray out;
    if (!displayName.isEmpty()) {
        // A name with a line break cannot be quoted; it is left out and the address is still
        // written.
        auto quoted = quoteString(displayName);
        if (quoted) out += *quoted + ' ';
    }
    out += '<' + uri.toBytes() + '>';
    out += writeParams(params);
    return out;
}

QByteArray NameAddr::param(const QByteArray& name) const {
    for (const Param& p : params)
        if (p.first == name) return p.second;
    return {};
}

void NameAddr::setParam(const QByteArray& name, const QByteArray& value) {
    for (Param& p : params) {
        if (p.first == name) {
            p.second = value;
            return;
        }
    }
    params.append({name, value});
}

QByteArray headerParam(const QByteArray& headerValue, const QByteArray& name) {
    // Skip an angle-bracketed URI so its own parameters are not taken.
    QByteArray text = headerValue;
    // "<sip:a@b;tag=1>;tag=2" gives "2" for "tag". The key is lowered before the comparison, so
    // name has to be lower case.
    const int close = text.lastIndexOf('>');
    if (close >= 0) text = text.mid(close + 1);
    for (const QByteArray& part : text.split(';')) {
        const int eq = part.indexOf('=');
        const QByteArray key = (eq < 0 ? part : part.left(eq)).trimmed().toLower();
        if (key == name) return eq < 0 ? QByteArray() : part.mid(eq + 1).trimmed();
    }
    return {};
}

// Works on UTF-8 bytes. "a;b" becomes "a%3Bb", and '%' itself becomes "%25", so unescape gives
// back the same text.
QByteArray escapeUser(const QString& user) {
    QByteArray out;
    for (unsigned char c : user.toUtf8()) {
        if (isUnreserved(char(c)) || (isUserUnreserved(char(c)) && c != ';' && c != '?'))
            out += char(c);
        else
            out += percent(c);
    }
    return out;
}

QByteArray referredByValue(const QString& user, const QString& domain) {
    return "<sip:" + escapeUser(user) + '@' + domain.toUtf8() + '>';
}

// '&', '=' and '?' separate the headers of a URI, so inside a value they are escaped: "a=b;c"
// becomes "a%3Db%3Bc".
QByteArray escapeUriHeaderValue(const QByteArray& value) {
    QByteArray out;
    for (unsigned char c : value) {
        // hnv-unreserved without '&' and '=' structure characters being ambiguous
        if (isUnreserved(char(c)) || c == '[' || c == ']' || c == '/' || c == ':' || c == '+' || c == '$')
            out += char(c);
        else
            out += percent(c);
    }
    return out;
}

QByteArray unescape(const QByteArray& text) { return QByteArray::fromPercentEncoding(text); }

std::optional<QByteArray> quoteString(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    if (utf8.contains('\r') || utf8.contains('\n')) return std::nullopt;
    QByteArray out("\"");
    // Going byte by byte is fine: in UTF-8 no byte of a longer character equals a quote or a
    // backslash.
    for (char c : utf8) {
        // A NUL (a peer's, read from a quoted-pair) goes back as one.
        if (c == '"' || c == '\\' || c == '\0') out += '\\';
        out += c;
    }
    out += '"';
    return out;
}

// Text without outer quotes still has its backslash pairs undone; a single backslash at the very
// end is kept.
QString unquoteString(const QByteArray& text) {
    QByteArray t = text.trimmed();
    if (t.size() >= 2 && t.startsWith('"') && t.endsWith('"')) t = t.mid(1, t.size() - 2);
    QByteArray out;
    for (int i = 0; i < t.size(); ++i) {
        if (t[i] == '\\' && i + 1 < t.size()) ++i;
        out += t[i];
    }
    return QString::fromUtf8(out);
}

QByteArray randomToken(int length) {
    static const char alphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray out(length, '0');
    // The bound has to equal the number of letters and digits above; sizeof would also count the
    // closing NUL.
    for (char& c : out)
        c = alphabet[QRandomGenerator::system()->bounded(36)];
    return out;
}

// The prefix is the magic cookie of RFC 3261, by which a receiver knows that the branch alone can
// identify the transaction.
QByteArray newBranch() { return "z9hG4bK" + randomToken(16); }

}  // namespace softdesk::sip
