#pragma once

// SIP message model, parser and writer (RFC 3261 section 7). One WebSocket
// message carries exactly one SIP message (RFC 7118), so the parser works on
// a complete buffer and checks Content-Length against it.

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace softdesk::sip {

struct SipHeader {
    QByteArray name;   // canonical (long) form
    QByteArray value;  // unfolded, trimmed
    bool operator==(const SipHeader&) const = default;
};

struct SipRejection;

class SipMessage {
public:
    static constexpr int kMaxMessageSize = 256 * 1024;

    static SipMessage request(QByteArray method, QByteArray requestUri);
    static SipMessage response(int statusCode, QByteArray reasonPhrase);

    // Parses one complete message; nullopt with a reason when it is malformed.
    // A malformed request that can still be answered also fills `rejection`.
    // A body longer than Content-Length is cut there (RFC 3261 18.3).
    static std::optional<SipMessage> parse(const QByteArray& data, QString* error = nullptr,
                                           std::optional<SipRejection>* rejection = nullptr);

    bool isRequest() const { return _isRequest; }
    bool isResponse() const { return !_isRequest; }
    const QByteArray& method() const { return _method; }
    const QByteArray& requestUri() const { return _requestUri; }
    void setRequestUri(QByteArray uri) { _requestUri = std::move(uri); }
    int statusCode() const { return _statusCode; }
    const QByteArray& reasonPhrase() const { return _reasonPhrase; }

    const QList<SipHeader>& headers() const { return _headers; }
    bool hasHeader(const QByteArray& name) const;
    // First value of a header (the whole line value), empty when absent.
    QByteArray header(const QByteArray& name) const;
    // Every value of a header: all lines, each split at top-level commas.
    QList<QByteArray> headerValues(const QByteArray& name) const;
    void addHeader(const QByteArray& name, const QByteArray& value);
    void prependHeader(const QByteArray& name, const QByteArray& value);
    void setHeader(const QByteArray& name, const QByteArray& value);
    void removeHeader(const QByteArray& name);

    const QByteArray& body() const { return _body; }
    void setBody(QByteArray body, const QByteArray& contentType = {});

    // CSeq number and method; 0 / empty when missing.
    quint32 cseq() const;
    QByteArray cseqMethod() const;
    QByteArray callId() const { return header("Call-ID"); }
    // The branch parameter of the top Via.
    QByteArray topViaBranch() const;

    // True when every part can go on the wire as it is: tokens where tokens
    // belong, no CR, LF or NUL inside a value. The writer refuses otherwise.
    bool isWritable(QString* error = nullptr) const;
    // The wire form with a correct Content-Length; empty when !isWritable().
    QByteArray toBytes() const;

    // Canonical name of a header given in any case or in its compact form.
    static QByteArray canonicalName(const QByteArray& name);
    static bool isToken(const QByteArray& text);
    static bool isSafeHeaderValue(const QByteArray& value);
    static bool isSafeHeaderValue(const QString& value) { return isSafeHeaderValue(value.toUtf8()); }
    // As above, but a NUL is allowed as an escaped character inside a quoted
    // string (a quoted-pair, RFC 3261 25.1): a peer's header copied back
    // into a response may carry one.
    static bool isSafeWireValue(const QByteArray& value);
    // Splits a header value at commas outside quotes and angle brackets.
    static QList<QByteArray> splitValues(const QByteArray& value);

private:
    bool _isRequest = true;
    QByteArray _method;
    QByteArray _requestUri;
    int _statusCode = 0;
    QByteArray _reasonPhrase;
    QList<SipHeader> _headers;
    QByteArray _body;
};

// A request that is malformed but still readable enough to answer: its Via,
// From, To, Call-ID and CSeq could be read. The sender gets `statusCode`
// (400, or 505 / 416 for the version and the URI scheme) at once instead of
// waiting out its transaction.
struct SipRejection {
    int statusCode = 400;
    SipMessage request;
};

// Default reason phrases of the status codes this agent sends.
QByteArray defaultReasonPhrase(int statusCode);

}  // namespace softdesk::sip
