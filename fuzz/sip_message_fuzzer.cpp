// One SIP message as it arrives over the WebSocket. Whatever the parser
// accepts must survive the agent's own use of it: the values it reads (From,
// To, Contact, the Request-URI, a digest challenge, the SDP direction) read
// back the same after being written, and the message itself written and
// parsed again is the same message.

#include "fuzz_check.h"
#include "media/sdp_text.h"
#include "sip/digest.h"
#include "sip/sdp_util.h"
#include "sip/sip_message.h"
#include "sip/sip_uri.h"

#include <QRegularExpression>
#include <QStringList>

#include <cstddef>
#include <cstdint>

using namespace softdesk::sip;
using softdesk::fuzz::isUtf8;
using softdesk::fuzz::show;

namespace {

QList<SipHeader> withoutContentLength(QList<SipHeader> headers) {
    headers.removeIf([](const SipHeader& h) { return h.name == "Content-Length"; });
    return headers;
}

void checkUri(const SipUri& uri) {
    const QByteArray written = uri.toBytes();
    const auto again = SipUri::parse(written);
    FUZZ_CHECK(again, "URI does not parse after writing: " + show(written));
    FUZZ_CHECK(*again == uri, "URI changed on writing: " + show(written));
}

void checkNameAddr(const QByteArray& value, const char* header) {
    const auto na = NameAddr::parse(value);
    if (!na) return;
    checkUri(na->uri);
    NameAddr tagged = *na;
    // The agent adds its own tag to a To it answers.
    if (tagged.param("tag").isEmpty()) tagged.setParam("tag", "f8z3k1");
    for (const NameAddr& original : {*na, tagged}) {
        const QByteArray written = original.toBytes();
        const auto again = NameAddr::parse(written);
        FUZZ_CHECK(again, QString(header) + " does not parse after writing: " + show(written));
        FUZZ_CHECK(again->displayName == original.displayName,
                   QString(header) + " display name changed: " + show(original.displayName) + " -> " +
                       show(again->displayName));
        FUZZ_CHECK(again->uri == original.uri, QString(header) + " URI changed: " + show(written));
        FUZZ_CHECK(again->params == original.params,
                   QString(header) + " parameters changed: " + show(written));
    }
}

void checkChallenge(const QByteArray& value) {
    const auto challenge = DigestChallenge::parse(value);
    if (!challenge) return;
    const QByteArray response = digestResponse(*challenge, "alice", QStringLiteral("secret"), "REGISTER",
                                               "sip:example.org", "0a4f113b", 1);
    FUZZ_CHECK(response.size() == 32, "digest response is not 32 hex digits");
    // Text the server sent that is not UTF-8 cannot be quoted back unchanged.
    if (!isUtf8(challenge->realm) || !isUtf8(challenge->nonce) || !isUtf8(challenge->opaque)) return;
    const auto authorization =
        digestAuthorization(*challenge, QStringLiteral("alice"), QStringLiteral("secret"), "REGISTER",
                            "sip:example.org", "0a4f113b", 1);
    FUZZ_CHECK(authorization, "no answer to a readable challenge: " + show(value));
    FUZZ_CHECK(SipMessage::isSafeWireValue(*authorization), "unsafe Authorization: " + show(*authorization));
    // Our answer carries realm, nonce, opaque and algorithm back as they came.
    const auto echoed = DigestChallenge::parse(*authorization);
    FUZZ_CHECK(echoed, "Authorization does not read back: " + show(*authorization));
    FUZZ_CHECK(echoed->realm == challenge->realm, "realm changed: " + show(*authorization));
    FUZZ_CHECK(echoed->nonce == challenge->nonce, "nonce changed: " + show(*authorization));
    FUZZ_CHECK(echoed->opaque == challenge->opaque, "opaque changed: " + show(*authorization));
    FUZZ_CHECK(echoed->algorithm == challenge->algorithm, "algorithm changed: " + show(*authorization));
    FUZZ_CHECK(echoed->qop.contains("auth") == challenge->qop.contains("auth"), "qop changed");
}

// SDP as real stacks write it: UTF-8, CRLF or LF line ends, every line
// "<letter>=<text>" with no stray CR, media lines "m=<media> <port> ...";
// the tolerance for anything else differs between the two readers.
bool isPlainSdp(const QByteArray& body) {
    static const QRegularExpression line(QStringLiteral("^([a-ln-z]=[^\\r]*|m=[a-z]+ [0-9][^\\r]*)$"));
    static const QRegularExpression lineEnd(QStringLiteral("\r?\n"));
    if (!isUtf8(body)) return false;
    QStringList lines = QString::fromUtf8(body).split(lineEnd);
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (const QString& l : lines)
        if (!line.match(l).hasMatch()) return false;
    return true;
}

// A c= line of 0.0.0.0 at session level or in the first audio section:
// the old way to say hold, which the agent honours whatever the attribute.
bool holdAddress(const QByteArray& body) {
    bool inMedia = false;
    bool inAudio = false;
    for (QByteArray line : body.split('\n')) {
        line = line.trimmed();
        if (line.startsWith("m=")) {
            if (inAudio) break;
            inMedia = true;
            inAudio = line.startsWith("m=audio");
        } else if ((!inMedia || inAudio) && line.startsWith("c=IN IP4 0.0.0.0")) {
            return true;
        }
    }
    return false;
}

void checkSdp(const QByteArray& body) {
    (void)sdpDirection(body);
    if (body.isEmpty() || !isPlainSdp(body)) return;
    const QString sdp = QString::fromUtf8(body);
    if (!softdesk::media::sdp::hasAudio(sdp)) return;
    const bool nullAddress = holdAddress(body);
    for (MediaDirection d : {MediaDirection::SendRecv, MediaDirection::SendOnly, MediaDirection::RecvOnly,
                             MediaDirection::Inactive}) {
        // The media engine writes a direction; the agent must read that one.
        const QString written = softdesk::media::sdp::withDirection(sdp, d);
        FUZZ_CHECK(softdesk::media::sdp::direction(written) == d,
                   "media reads another direction: " + show(written));
        const MediaDirection read = sdpDirection(written.toUtf8());
        FUZZ_CHECK(read == (nullAddress ? MediaDirection::Inactive : d),
                   "agent reads another direction: " + show(written));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto message = SipMessage::parse(input);
    if (!message) return 0;

    QString error;
    FUZZ_CHECK(message->isWritable(&error), "a parsed message is not writable: " + error);
    const QByteArray written = message->toBytes();
    const auto again = SipMessage::parse(written, &error);
    FUZZ_CHECK(again, "written message does not parse (" + error + "): " + show(written));
    FUZZ_CHECK(again->isRequest() == message->isRequest(), "kind changed");
    FUZZ_CHECK(again->method() == message->method(), "method changed");
    FUZZ_CHECK(again->requestUri() == message->requestUri(), "Request-URI changed");
    FUZZ_CHECK(again->statusCode() == message->statusCode(), "status changed");
    FUZZ_CHECK(again->reasonPhrase() == message->reasonPhrase(), "reason changed");
    FUZZ_CHECK(withoutContentLength(again->headers()) == withoutContentLength(message->headers()),
               "headers changed: " + show(written));
    FUZZ_CHECK(again->body() == message->body(), "body changed");
    FUZZ_CHECK(again->toBytes() == written, "second writing differs");

    if (message->isRequest()) {
        const auto uri = SipUri::parse(message->requestUri());
        FUZZ_CHECK(uri, "accepted Request-URI does not parse");
        checkUri(*uri);
    }
    checkNameAddr(message->header("From"), "From");
    checkNameAddr(message->header("To"), "To");
    for (const QByteArray& contact : message->headerValues("Contact"))
        if (contact != "*") checkNameAddr(contact, "Contact");
    (void)message->topViaBranch();
    (void)message->cseq();
    checkChallenge(message->header("WWW-Authenticate"));
    checkChallenge(message->header("Proxy-Authenticate"));
    checkSdp(message->body());
    return 0;
}
