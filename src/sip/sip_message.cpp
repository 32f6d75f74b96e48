#include "sip/sip_message.h"

#include "sip/sip_uri.h"

#include <QHash>

namespace softdesk::sip {

namespace {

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
    static const QHash<QByteArray, QByteArray> names = {
        {"call-id", "Call-ID"},           {"cseq", "CSeq"}, {"www-authenticate", "WWW-Authenticate"},
        {"mime-version", "MIME-Version"}, {"rack", "RAck"}, {"rseq", "RSeq"},
    };
    return names;
}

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

void setError(QString* error, const QString& text) {
    if (error) *error = text;
}

}  // namespace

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
    m._reasonPhrase = reasonPhrase.isEmpty() ? defaultReasonPhrase(statusCode) : std::move(reasonPhrase);
    return m;
}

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

bool SipMessage::isSafeHeaderValue(const QByteArray& value) {
    for (char c : value)
        if (c == '\r' || c == '\n' || c == '\0') return false;
    return true;
}

QList<QByteArray> SipMessage::splitValues(const QByteArray& value) {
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
    if (rejection) rejection->reset();
    if (data.size() > kMaxMessageSize) {
        setError(error, QStringLiteral("message too large"));
        return std::nullopt;
    }
    const int headerEnd = data.indexOf("\r\n\r\n");
    if (headerEnd < 0) {
        setError(error, QStringLiteral("no end of headers"));
        return std::nullopt;
    }
    const QByteArray head = data.left(headerEnd);
    QList<QByteArray> lines = head.split('\n');
    for (QByteArray& line : lines) {
        if (!line.endsWith('\r') && &line != &lines.last()) {
            setError(error, QStringLiteral("bare LF in headers"));
            return std::nullopt;
        }
        if (line.endsWith('\r')) line.chop(1);
        if (line.contains('\r')) {
            setError(error, QStringLiteral("bare CR in headers"));
            return std::nullopt;
        }
        // Quoted strings (and their escaped NUL) belong to header values; the
        // start line has none, so a NUL anywhere in it is a fault.
        const bool startLine = &line == &lines.first();
        if (startLine ? line.contains('\0') : !isSafeWireValue(line)) {
            setError(error, QStringLiteral("NUL in headers"));
            return std::nullopt;
        }
    }

    // Faults found once the message is readable: the first one is kept, with
    // the status a request is answered with.
    QString fault;
    int faultStatus = 0;
    auto softFault = [&](int status, const QString& text) {
        if (faultStatus) return;
        faultStatus = status;
        fault = text;
    };

    SipMessage m;
    const QByteArray startLine = lines.takeFirst();
    if (startLine.startsWith("SIP/2.0 ")) {
        m._isRequest = false;
        const QByteArray rest = startLine.mid(8);
        const int sp = rest.indexOf(' ');
        const QByteArray code = sp < 0 ? rest : rest.left(sp);
        bool ok = false;
        const int status = code.toInt(&ok);
        if (code.size() != 3 || !ok || status < 100 || status > 699) {
            setError(error, QStringLiteral("bad status code"));
            return std::nullopt;
        }
        m._statusCode = status;
        m._reasonPhrase = sp < 0 ? QByteArray() : rest.mid(sp + 1);
    } else {
        const int first = startLine.indexOf(' ');
        const int last = startLine.lastIndexOf(' ');
        const QByteArray method = startLine.left(first);
        if (first <= 0 || last <= first || !isToken(method)) {
            setError(error, QStringLiteral("bad start line"));
            return std::nullopt;
        }
        m._isRequest = true;
        m._method = method;
        m._requestUri = startLine.mid(first + 1, last - first - 1);
        const QByteArray version = startLine.mid(last + 1);
        if (!version.startsWith("SIP/")) {
            setError(error, QStringLiteral("bad start line"));
            return std::nullopt;
        }
        if (version != "SIP/2.0") softFault(505, QStringLiteral("unsupported SIP version"));
        if (m._requestUri.isEmpty() || m._requestUri.contains(' ')) {
            softFault(400, QStringLiteral("bad Request-URI"));
        } else if (!SipUri::parse(m._requestUri)) {
            const int colon = m._requestUri.indexOf(':');
            const QByteArray scheme = m._requestUri.left(colon).toLower();
            if (colon > 0 && isToken(scheme) && scheme != "sip" && scheme != "sips")
                softFault(416, QStringLiteral("unsupported URI scheme"));
            else
                softFault(400, QStringLiteral("bad Request-URI"));
        }
    }

    for (const QByteArray& line : lines) {
        if (line.isEmpty()) continue;
        if (isWs(line[0])) {
            // Folded continuation of the previous header (RFC 3261 7.3.1).
            if (m._headers.isEmpty()) {
                softFault(400, QStringLiteral("continuation without header"));
                continue;
            }
            SipHeader& prev = m._headers.last();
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

    // Without these nothing can be answered.
    for (const char* required : {"Via", "From", "To", "Call-ID", "CSeq"}) {
        if (m.header(required).isEmpty()) {
            setError(error, QStringLiteral("missing %1").arg(QLatin1String(required)));
            return std::nullopt;
        }
    }
    const QList<QByteArray> cseq = m.header("CSeq").simplified().split(' ');
    bool cseqOk = false;
    const qulonglong cseqNumber = cseq.value(0).toULongLong(&cseqOk);
    if (cseq.size() != 2 || !cseqOk || cseqNumber > 0x7fffffffULL || !isToken(cseq[1])) {
        setError(error, QStringLiteral("bad CSeq"));
        return std::nullopt;
    }

    for (const char* single : {"Call-ID", "To", "From", "CSeq", "Max-Forwards", "Content-Length"}) {
        int count = 0;
        for (const SipHeader& h : m._headers)
            count += h.name == single;
        if (count > 1) softFault(400, QStringLiteral("several %1 headers").arg(QLatin1String(single)));
    }
    if (m._isRequest && cseq[1] != m._method)
        softFault(400, QStringLiteral("CSeq method does not match request"));
    if (m.hasHeader("Max-Forwards")) {
        bool ok = false;
        const int hops = m.header("Max-Forwards").toInt(&ok);
        if (!ok || hops < 0 || hops > 255) softFault(400, QStringLiteral("bad Max-Forwards"));
    }
    for (const char* addressed : {"From", "To"}) {
        if (!NameAddr::parse(m.header(addressed)))
            softFault(400, QStringLiteral("bad %1").arg(QLatin1String(addressed)));
    }

    m._body = data.mid(headerEnd + 4);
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
        if (rejection && m._isRequest && m._method != "ACK") *rejection = SipRejection{faultStatus, m};
        return std::nullopt;
    }
    return m;
}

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

void SipMessage::prependHeader(const QByteArray& name, const QByteArray& value) {
    _headers.prepend({canonicalName(name), value});
}

void SipMessage::setHeader(const QByteArray& name, const QByteArray& value) {
    const QByteArray canonical = canonicalName(name);
    for (int i = 0; i < _headers.size(); ++i) {
        if (_headers[i].name == canonical) {
            _headers[i].value = value;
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
    if (!contentType.isEmpty())
        setHeader("Content-Type", contentType);
    else if (_body.isEmpty())
        removeHeader("Content-Type");
}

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
    if (!isWritable()) return {};
    QByteArray out;
    out.reserve(512 + _body.size());
    if (_isRequest)
        out += _method + ' ' + _requestUri + " SIP/2.0\r\n";
    else
        out += "SIP/2.0 " + QByteArray::number(_statusCode) + ' ' + _reasonPhrase + "\r\n";
    for (const SipHeader& h : _headers) {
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
    case 407: return "Proxy Authentication Required";
    case 408: return "Request Timeout";
    case 415: return "Unsupported Media Type";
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
    case 603: return "Decline";
    default: break;
    }
    if (statusCode < 200) return "Session Progress";
    if (statusCode < 300) return "OK";
    if (statusCode < 400) return "Redirect";
    if (statusCode < 500) return "Request Failure";
    if (statusCode < 600) return "Server Failure";
    return "Global Failure";
}

}  // namespace softdesk::sip
