// Parser, writer, URI and digest tables: RFC vectors, malformed input and
// injection attempts.

#include "sip/sip_message.h"
#include "sip/digest.h"
#include "sip/sdp_util.h"
#include "sip/sip_uri.h"

#include <QTest>

using namespace softdesk::sip;

namespace {

// Converts every LF, so a row that needs a bare LF must build that part without this helper.
QByteArray crlf(QByteArray text) { return text.replace("\n", "\r\n"); }

// One message that mixes the forms SIP allows for the same thing: one-letter header names, values
// folded over two lines, and comma lists. The display name holds a comma and escaped quotes, which
// must not be taken for a list separator or the end of the string.
const QByteArray kInvite = crlf(
    "INVITE sip:bob@biloxi.com SIP/2.0\n"
    "Via: SIP/2.0/WSS df7jal23ls0d.invalid;branch=z9hG4bKnashds8,\n"
    " SIP/2.0/UDP 10.0.0.1;branch=z9hG4bK2\n"
    "v: SIP/2.0/UDP 10.0.0.2;branch=z9hG4bK3\n"
    "Max-Forwards: 70\n"
    "t: Bob <sip:bob@biloxi.com>\n"
    "f: \"Alice, \\\"A\\\"\" <sip:alice@atlanta.com>;tag=1928301774\n"
    "i: a84b4c76e66710@pc33.atlanta.com\n"
    "CSeq: 314159 INVITE\n"
    "m: <sip:alice@pc33.atlanta.com;transport=ws>, <sip:alice@10.0.0.1>\n"
    "Subject: folded\n"
    "  across lines\n"
    "X-Uniqueid: 1700000000.42\n"
    "c: application/sdp\n"
    "l: 4\n"
    "\n"
    "v=0\n");

}  // namespace

class SipMessageTest : public QObject {
    Q_OBJECT
private slots:
    void parsesCompactFoldedAndMultiValueHeaders() {
        QString error;
        // The body is "v=0\r" so that it matches "l: 4".
        const QByteArray data = kInvite.left(kInvite.size() - 1);
        // The parser fills error on failure, and the next line prints it so that a failed run says
        // why.
        auto m = SipMessage::parse(data, &error);
        QVERIFY2(m, qPrintable(error));
        QVERIFY(m->isRequest());
        QCOMPARE(m->method(), QByteArray("INVITE"));
        // The first Via line is a list of two, the second item on a folded line, and the short
        // form v adds a third.
        QCOMPARE(m->headerValues("Via").size(), 3);
        // Comes from the first of the three values. It has to be that one, since the top Via
        // identifies the transaction.
        QCOMPARE(m->topViaBranch(), QByteArray("z9hG4bKnashds8"));
        QCOMPARE(m->callId(), QByteArray("a84b4c76e66710@pc33.atlanta.com"));
        QCOMPARE(m->cseq(), 314159u);
        QCOMPARE(m->cseqMethod(), QByteArray("INVITE"));
        QCOMPARE(m->headerValues("Contact").size(), 2);
        // The line break and the two blanks after it count as a single space.
        QCOMPARE(m->header("Subject"), QByteArray("folded across lines"));
        // Header names are looked up without regard to case, here for a name that has no short
        // form.
        QCOMPARE(m->header("x-uniqueid"), QByteArray("1700000000.42"));
        QCOMPARE(m->body(), QByteArray("v=0\r"));
        auto from = NameAddr::parse(m->header("From"));
        QVERIFY(from);
        // The quotes and backslashes of the wire form are gone: displayName holds plain text.
        QCOMPARE(from->displayName, QStringLiteral("Alice, \"A\""));
        QCOMPARE(from->param("tag"), QByteArray("1928301774"));
        QCOMPARE(from->uri.userText(), QStringLiteral("alice"));
    }

    void writerRoundTrips() {
        auto m = SipMessage::parse(kInvite.left(kInvite.size() - 1));
        QVERIFY(m);
        const QByteArray wire = m->toBytes();
        // The length is written under its full name and equals the four body bytes, "v=0" and CR.
        QVERIFY(wire.contains("Content-Length: 4\r\n\r\nv=0\r"));
        // The message came with the short form i, but the writer uses the full name.
        QVERIFY(wire.contains("\r\nCall-ID: a84b4c76e66710@pc33.atlanta.com\r\n"));
        auto again = SipMessage::parse(wire);
        QVERIFY(again);
        // Parsing the written text must give back the same header list, so nothing is lost,
        // reordered or split differently on the way.
        QCOMPARE(again->headers(), m->headers());
        QCOMPARE(again->body(), m->body());
    }

    void parsesResponse() {
        auto m =
            SipMessage::parse(crlf("SIP/2.0 180 Ringing\nVia: SIP/2.0/WS x.invalid;branch=z9hG4bK1\n"
                                   "From: <sip:a@b>;tag=1\nTo: <sip:c@d>;tag=2\nCall-ID: x\n"
                                   "CSeq: 1 INVITE\nContent-Length: 0\n\n"));
        QVERIFY(m);
        QVERIFY(m->isResponse());
        // Status and reason come from the first line. The method of a response is known from its
        // CSeq alone.
        QCOMPARE(m->statusCode(), 180);
        QCOMPARE(m->reasonPhrase(), QByteArray("Ringing"));
    }

    void rejectsMalformed_data() {
        QTest::addColumn<QByteArray>("data");
        // Has neither a CSeq nor the closing blank line. The rows that use it add both as needed,
        // which lets each one place its single fault.
        const QByteArray head =
            "Via: SIP/2.0/WS x.invalid;branch=z9hG4bK1\nFrom: <sip:a@b>;tag=1\n"
            "To: <sip:c@d>\nCall-ID: x\n";
        // clang-format off
        QTest::newRow("empty") << QByteArray();
        // The text stops after the last header, without the blank line that must close the header
        // part.
        QTest::newRow("no header end") << crlf("OPTIONS sip:a@b SIP/2.0\n" + head + "CSeq: 1 OPTIONS\n");
        QTest::newRow("bad version") << crlf("OPTIONS sip:a@b SIP/3.0\n" + head + "CSeq: 1 OPTIONS\n\n");
        // Together with the next row this brackets the status codes: 99 is just below the lowest,
        // 100, and 700 just above the highest, 699.
        QTest::newRow("bad status") << crlf("SIP/2.0 99 X\n" + head + "CSeq: 1 OPTIONS\n\n");
        QTest::newRow("status too big") << crlf("SIP/2.0 700 X\n" + head + "CSeq: 1 OPTIONS\n\n");
        // A parenthesis is not allowed in a SIP token, and a method is a token.
        QTest::newRow("bad method") << crlf("OP(TIONS sip:a@b SIP/2.0\n" + head + "CSeq: 1 OPTIONS\n\n");
        QTest::newRow("missing Call-ID") << crlf(
            "OPTIONS sip:a@b SIP/2.0\nVia: SIP/2.0/WS x;branch=z9hG4bK1\nFrom: <sip:a@b>;tag=1\n"
            "To: <sip:c@d>\nCSeq: 1 OPTIONS\n\n");
        // The CSeq must name the method of the request line, here OPTIONS.
        QTest::newRow("CSeq method mismatch")
            << crlf("OPTIONS sip:a@b SIP/2.0\n" + head + "CSeq: 1 INVITE\n\n");
        QTest::newRow("CSeq not a number")
            << crlf("OPTIONS sip:a@b SIP/2.0\n" + head + "CSeq: x OPTIONS\n\n");
        // Ten bytes are announced and three are present. More bytes than announced are not a
        // fault, see bodyBeyondContentLengthIsCut.
        QTest::newRow("Content-Length too long")
            << crlf("OPTIONS sip:a@b SIP/2.0\n" + head + "CSeq: 1 OPTIONS\nContent-Length: 10\n\nabc");
        QTest::newRow("Content-Length negative")
            << crlf("OPTIONS sip:a@b SIP/2.0\n" + head + "CSeq: 1 OPTIONS\nContent-Length: -3\n\nabc");
        // The short form l is the same header, so this is a duplicate. It is refused even though
        // both values agree.
        QTest::newRow("two Content-Length")
            << crlf("OPTIONS sip:a@b SIP/2.0\n" + head + "CSeq: 1 OPTIONS\nl: 3\nContent-Length: 3\n\nabc");
        QTest::newRow("header without colon")
            << crlf("OPTIONS sip:a@b SIP/2.0\n" + head + "CSeq: 1 OPTIONS\nJunk\n\n");
        // A line that starts with a blank continues the header before it, and right after the
        // request line there is none.
        QTest::newRow("fold first") << crlf("OPTIONS sip:a@b SIP/2.0\n folded\n" + head +
                                            "CSeq: 1 OPTIONS\n\n");
        QTest::newRow("bad Request-URI") << crlf("OPTIONS http://a SIP/2.0\n" + head + "CSeq: 1 OPTIONS\n\n");
        QTest::newRow("bad From") << crlf(
            "OPTIONS sip:a@b SIP/2.0\nVia: SIP/2.0/WS x;branch=z9hG4bK1\nFrom: \"open <sip:a@b>\n"
            "To: <sip:c@d>\nCall-ID: x\nCSeq: 1 OPTIONS\n\n");
        // The end of the headers is a proper CRLF pair, so the fault lies in the lines before it,
        // which end in LF alone.
        QTest::newRow("bare LF") << QByteArray("OPTIONS sip:a@b SIP/2.0\n" + head +
                                               "CSeq: 1 OPTIONS\r\n\r\n");
        // The NUL is added as a one-byte array because a C string literal would be cut off at it.
        QTest::newRow("NUL in header") << crlf("OPTIONS sip:a@b SIP/2.0\n" + head + "X: a" +
                                               QByteArray(1, '\0') + "b\nCSeq: 1 OPTIONS\n\n");
        // A quote in a reason phrase opens no quoted string: the NUL after
        // a backslash is still a NUL.
        QTest::newRow("NUL in reason phrase")
            << crlf("SIP/2.0 407 Proxy \"x\\" + QByteArray(1, '\0') + "y\n" + head +
                    "CSeq: 1 OPTIONS\n\n");
        // Each line alone quotes the NUL; folded together they do not.
        QTest::newRow("NUL unquoted by folding")
            << crlf("OPTIONS sip:a@b SIP/2.0\n" + head + "X: \"a \\\n \"b\", \"c\\" + QByteArray(1, '\0') +
                    "d\"\nCSeq: 1 OPTIONS\n\n");
        // One byte above the limit, filled with a single letter since the content does not matter.
        QTest::newRow("too large") << QByteArray(SipMessage::kMaxMessageSize + 1, 'a');
        // clang-format on
    }
    void rejectsMalformed() {
        QFETCH(QByteArray, data);
        QString error;
        // Besides refusing the data, the parser must leave a text that says why.
        QVERIFY(!SipMessage::parse(data, &error));
        QVERIFY(!error.isEmpty());
    }

    // What a malformed request is answered with: a status when its Via, From,
    // To, Call-ID and CSeq can be read, nothing (0) when they cannot.
    void answerableFaults_data() {
        // Via and CSeq decide whether an answer is possible: a request with just these two still
        // gets 400, while one that lacks either gets 0. From, To and Call-ID may be missing,
        // doubled or unreadable without silencing the answer.
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("status");
        // The headers are kept apart so that a row can leave one out, repeat it or replace it
        // while the rest stays valid.
        const QByteArray via = "Via: SIP/2.0/WS x.invalid;branch=z9hG4bK1\n";
        const QByteArray from = "From: <sip:a@b>;tag=1\n";
        const QByteArray to = "To: <sip:c@d>\n";
        const QByteArray id = "Call-ID: x\n";
        const QByteArray cseq = "CSeq: 1 OPTIONS\n";
        const QByteArray all = via + from + to + id + cseq;
        const QByteArray line = "OPTIONS sip:a@b SIP/2.0\n";
        // clang-format off
        QTest::newRow("two Call-ID") << crlf(line + all + "Call-ID: y\n\n") << 400;
        QTest::newRow("two To") << crlf(line + all + "To: <sip:e@f>\n\n") << 400;
        QTest::newRow("two From") << crlf(line + all + "From: <sip:e@f>;tag=2\n\n") << 400;
        // The doubled headers in these rows differ in value, so the parser cannot settle them by
        // picking one.
        QTest::newRow("two CSeq") << crlf(line + all + "CSeq: 2 OPTIONS\n\n") << 400;
        QTest::newRow("two Max-Forwards") << crlf(line + all + "Max-Forwards: 70\nMax-Forwards: 69\n\n") << 400;
        QTest::newRow("two Content-Length") << crlf(line + all + "l: 0\nContent-Length: 0\n\n") << 400;
        QTest::newRow("Content-Length beyond the body") << crlf(line + all + "Content-Length: 9\n\nabc") << 400;
        QTest::newRow("Content-Length not a number") << crlf(line + all + "Content-Length: x\n\n") << 400;
        QTest::newRow("Max-Forwards not a number") << crlf(line + all + "Max-Forwards: many\n\n") << 400;
        QTest::newRow("header without colon") << crlf(line + all + "Junk\n\n") << 400;
        QTest::newRow("CSeq method mismatch") << crlf(line + via + from + to + id + "CSeq: 1 INVITE\n\n") << 400;
        QTest::newRow("unreadable From") << crlf(line + via + "From: \"open <sip:a@b>\n" + to + id + cseq + "\n") << 400;
        // The scheme is sip but the address is broken, so this is 400. A URI of another scheme, as
        // in the tel and http rows, gives 416.
        QTest::newRow("space in Request-URI") << crlf("OPTIONS sip:a @b SIP/2.0\n" + all + "\n") << 400;
        // A version that can be read but is not 2.0 has a status of its own, 505, unlike a
        // malformed line.
        QTest::newRow("SIP version 7") << crlf("OPTIONS sip:a@b SIP/7.0\n" + all + "\n") << 505;
        QTest::newRow("tel URI") << crlf("OPTIONS tel:+15551234 SIP/2.0\n" + all + "\n") << 416;
        QTest::newRow("http URI") << crlf("OPTIONS http://a SIP/2.0\n" + all + "\n") << 416;
        // The first Call-ID is readable and the second is empty. The rejection must keep y, which
        // the test slot compares with the first Call-ID in the data.
        QTest::newRow("empty second Call-ID") << crlf(line + via + from + to + cseq + "Call-ID: y\nCall-ID: \n\n") << 400;
        QTest::newRow("missing Call-ID") << crlf(line + via + from + to + cseq + "\n") << 400;
        QTest::newRow("only Via and CSeq") << crlf(line + via + cseq + "\n") << 400;
        QTest::newRow("missing Via") << crlf(line + from + to + id + cseq + "\n") << 0;
        QTest::newRow("missing CSeq") << crlf(line + via + from + to + id + "\n") << 0;
        // There is no number to copy into an answer, so none is given. A number that is merely too
        // large, as in the next two rows, is answered.
        QTest::newRow("CSeq unreadable") << crlf(line + via + from + to + id + "CSeq: one OPTIONS\n\n") << 0;
        // This is 2^65, which would wrap to 0 in 64-bit arithmetic. It must be noticed as too
        // large and not read as a small number.
        QTest::newRow("CSeq over 32 bits") << crlf(line + via + from + to + id + "CSeq: 36893488147419103232 OPTIONS\n\n") << 400;
        // The first value that no longer fits in 32 bits. Its neighbour 4294967295 is accepted in
        // readsUnusualButValidRequests.
        QTest::newRow("CSeq of 2^32") << crlf(line + via + from + to + id + "CSeq: 4294967296 OPTIONS\n\n") << 400;
        QTest::newRow("bare NUL") << crlf(line + all + "Subject: a" + QByteArray(1, '\0') + "\n\n") << 400;
        QTest::newRow("bare LF line ends") << QByteArray(line + all + "\n") << 400;
        // All header lines end in LF and only the closing blank line is CRLF, so the text has no
        // CRLF pair to mark the end of the headers.
        QTest::newRow("bare LF before CRLF") << QByteArray(line + all) + "\r\n" << 400;
        QTest::newRow("blanks after the version") << crlf("OPTIONS sip:a@b SIP/2.0  \n" + all + "\n") << 400;
        // The empty parameters and list items are the fault. The rejection still has to carry this
        // Via without them, as the check in answerableFaults demands.
        QTest::newRow("empty Via parameters") << crlf(line + "Via: SIP/2.0/WS x.invalid;branch=z9hG4bK1;;,;,,\n" + from + to + id + cseq + "\n") << 400;
        // The broken Via stands above a good one. The checks expect the good one as first value of
        // the rejection, so the unreadable one must not be carried over.
        QTest::newRow("Via without sent-by") << crlf(line + "Via: SIP/2.0/WS;branch=z9hG4bK1\n" + via + from + to + id + cseq + "\n") << 400;
        QTest::newRow("empty Contact parameters") << crlf(line + all + "Contact: \"Joe\" <sip:joe@example.org>;;;;\n\n") << 400;
        // The doubled Call-ID would earn another method a 400, but SIP has no response to an ACK.
        QTest::newRow("ACK is never answered") << crlf("ACK sip:a@b SIP/2.0\n" + via + from + to + id + "CSeq: 1 ACK\nCall-ID: y\n\n") << 0;
        // A faulty response is dropped too, since responses are not answered with responses.
        QTest::newRow("response") << crlf("SIP/2.0 200 OK\n" + all + "Call-ID: y\n\n") << 0;
        // clang-format on
    }
    void answerableFaults() {
        QFETCH(QByteArray, data);
        QFETCH(int, status);
        QString error;
        std::optional<SipRejection> rejection;
        // The third argument is filled when the fault can be answered, and stays empty otherwise.
        QVERIFY(!SipMessage::parse(data, &error, &rejection));
        QVERIFY(!error.isEmpty());
        // An absent rejection is compared as 0, so a single number column covers both outcomes.
        QCOMPARE(rejection ? rejection->statusCode : 0, status);
        if (rejection) {
            // The answer goes back to the sender: its transaction headers are
            // kept as they came, the Via without its empty parameters.
            QCOMPARE(rejection->request.topViaBranch(), QByteArray("z9hG4bK1"));
            QCOMPARE(rejection->request.headerValues("Via").first(),
                     QByteArray("SIP/2.0/WS x.invalid;branch=z9hG4bK1"));
            // Finds the first Call-ID as it was sent. The search text is 10 characters long, so
            // the value starts at callId + 10 and runs to the next LF. For "Call-ID: x" and CRLF
            // that gives x and the CR, which trimmed() removes. Rows without the header expect an
            // empty value.
            const int callId = data.indexOf("\nCall-ID: ");
            const QByteArray sent = callId < 0
                                        ? QByteArray()
                                        : data.mid(callId + 10, data.indexOf('\n', callId + 1) - callId - 10);
            QCOMPARE(rejection->request.callId(), sent.trimmed());
        }
    }

    // Well-formed forms next to the faults above: they are read as they are.
    void readsUnusualButValidRequests_data() {
        QTest::addColumn<QByteArray>("data");
        // Leaves out Via and CSeq, which most rows here vary.
        const QByteArray rest = "From: <sip:a@b>;tag=1\nTo: <sip:c@d>\nCall-ID: x\n";
        // clang-format off
        QTest::newRow("CSeq of 2^32-1") << crlf("OPTIONS sip:a@b SIP/2.0\nVia: SIP/2.0/WS x;branch=z9hG4bK1\n" + rest + "CSeq: 4294967295 OPTIONS\n\n");
        // Blanks and folds may stand around each slash of the protocol and around the parameters.
        // The colons inside the square brackets belong to IPv6 addresses and are not port
        // separators.
        QTest::newRow("Via with blanks") << crlf("OPTIONS sip:a@b SIP/2.0\nVia: SIP  /   2.0\n /UDP\n    192.0.2.2:5060  ;branch  =   z9hG4bK1 ;rport, SIP/2.0/WSS [2001:db8::9:1];received=::1;maddr=[::2]\n" + rest + "CSeq: 1 OPTIONS\n\n");
        // The semicolons inside the angle brackets and inside the quoted string belong to those
        // values. Only the ones outside start header parameters.
        QTest::newRow("Contact star and parameters") << crlf("REGISTER sip:a@b SIP/2.0\nVia: SIP/2.0/WS x;branch=z9hG4bK1\n" + rest + "CSeq: 1 REGISTER\nContact: *\nContact: <sip:a@b;ob>;+sip.instance=\"<urn:uuid:1;2>\";expires=0\n\n");
        // The lambda is called on the spot, because the body has to exist before its size can go
        // into Content-Length.
        QTest::newRow("wsinv") << [] {
            // Converted to CRLF before it is measured: each line grows by one byte, so a size
            // taken earlier would be too small.
            const QByteArray body = crlf("v=0\no=mhandley 29739 7272939 IN IP4 192.0.2.3\ns=-\nc=IN IP4 192.0.2.4\nt=0 0\nm=audio 49217 RTP/AVP 0 12\nm=video 3227 RTP/AVP 31\na=rtpmap:31 LPC\n");
            // Joins many odd but legal forms: mixed case names, blanks before the colon, values
            // that start on the next line, numbers with leading zeros and an empty subject.
            // Acceptance is all that is checked for it.
            return crlf("INVITE sip:vivekg@chair-dnrc.example.com;unknownparam SIP/2.0\n"
                        "TO :\n sip:vivekg@chair-dnrc.example.com ;   tag    = 1918181833n\n"
                        "from   : \"J Rosenberg \\\\\\\"\"       <sip:jdrosen@example.com>\n  ;\n  tag = 98asjd8\n"
                        "MaX-fOrWaRdS: 0068\nCall-ID: wsinv.ndaksdj@192.0.2.1\n"
                        "Content-Length   : " + QByteArray::number(body.size()) + "\n"
                        "cseq: 0009\n  INVITE\n"
                        "Via  : SIP  /   2.0\n /UDP\n    192.0.2.2;branch=390skdjuw\n"
                        "s :\nNewFangledHeader:   newfangled value\n continued newfangled value\n"
                        "UnknownHeaderWithUnusualValue: ;;,,;;,;\nContent-Type: application/sdp\n"
                        "Route:\n <sip:services.example.com;lr;unknownwith=value;unknown-no-value>\n"
                        "v:  SIP  / 2.0  / TCP     spindle.example.com   ;\n  branch  =   z9hG4bK9ikj8  ,\n"
                        " SIP  /    2.0   / UDP  192.168.255.111   ; branch=\n z9hG4bK30239\n"
                        "m:\"Quoted string \\\"\\\"\" <sip:jdrosen@example.com> ; newparam =\n      newvalue ;\n"
                        "  secondparam ; q = 0.33\n\n") + body;
        }();
        // Up to the @ everything is user text, so the question mark, slash, comma and semicolons
        // there start neither headers nor parameters.
        QTest::newRow("user part with ? and /") << crlf("OPTIONS sip:1_unusual.URI~(to-be!sure)&isn't+it$/crazy?,/;;*:&it+has=1,weird!*pas$wo~d_too.(doesn't-it)@example.com SIP/2.0\nVia: SIP/2.0/WS x;branch=z9hG4bK1\n" + rest + "CSeq: 1 OPTIONS\n\n");
        // clang-format on
    }
    void readsUnusualButValidRequests() {
        QFETCH(QByteArray, data);
        QString error;
        QVERIFY2(SipMessage::parse(data, &error), qPrintable(error));
    }

    // Content-Length 5 keeps the first five bytes, "hello", and the rest is ignored. Too few bytes
    // are an error, too many are not.
    void bodyBeyondContentLengthIsCut() {
        auto m =
            SipMessage::parse(crlf("MESSAGE sip:a@b SIP/2.0\nVia: SIP/2.0/WS x;branch=z9hG4bK1\n"
                                   "From: <sip:a@b>;tag=1\nTo: <sip:c@d>\nCall-ID: x\n"
                                   "CSeq: 1 MESSAGE\nContent-Length: 5\n\nhello, and more"));
        QVERIFY(m);
        QCOMPARE(m->body(), QByteArray("hello"));
    }

    // A NUL escaped inside a quoted string is text (RFC 3261 quoted-pair),
    // as is %00 in a URI (RFC 4475 3.1.1.9); an answer can copy them back.
    void escapedNulIsText() {
        // Converted in two pieces around the NUL, since one literal holding it would end there.
        // The backslash before it is what makes it legal.
        const QByteArray data = crlf(
                                    "OPTIONS sip:null-%00-null@example.com SIP/2.0\n"
                                    "Via: SIP/2.0/WS x;branch=z9hG4bK1\n"
                                    "From: \"nul \\") +
                                QByteArray(1, '\0') +
                                crlf(
                                    " here\" <sip:null-%00-null@example.com>;tag=1\n"
                                    "To: <sip:%00%00@example.com>\nCall-ID: x\nCSeq: 1 OPTIONS\n"
                                    "Contact: <sip:%00@host5.example.com>\n\n");
        QString error;
        auto m = SipMessage::parse(data, &error);
        QVERIFY2(m, qPrintable(error));
        auto from = NameAddr::parse(m->header("From"));
        QVERIFY(from);
        // The length 10 is given explicitly: four characters before the NUL, the NUL, and five
        // after it. Without it the expected text would stop at the NUL.
        QCOMPARE(from->displayName, QString::fromUtf8("nul \0 here", 10));
        // Written back as a quoted-pair, it reads the same.
        auto again = NameAddr::parse(from->toBytes());
        QVERIFY(again);
        QCOMPARE(again->displayName, from->displayName);
        SipMessage answer = SipMessage::response(200, {});
        // The raw value is copied, with its backslash and NUL, and the writer has to accept it. To
        // read the answer back, the other required headers are inserted after the status line,
        // because this response has just a From.
        answer.addHeader("From", m->header("From"));
        QVERIFY(answer.isWritable());
        QVERIFY(SipMessage::parse(
            answer.toBytes().replace("SIP/2.0 200 OK\r\n",
                                     "SIP/2.0 200 OK\r\nVia: SIP/2.0/WS x;branch=z9hG4bK1\r\n"
                                     "To: <sip:c@d>\r\nCall-ID: x\r\nCSeq: 1 OPTIONS\r\n")));
    }

    // The user part arrives decoded and must be escaped again before it goes into a header, or its
    // characters would take on a meaning there.
    void referredByEscapesTheUserAgain_data() {
        QTest::addColumn<QString>("user");  // the peer's user part, decoded
        QTest::addColumn<QByteArray>("header");
        // clang-format off
        QTest::newRow("number") << "104" << QByteArray("<sip:104@pbx.example>");
        QTest::newRow("angle brackets and semicolon") << "a<b>;c" << QByteArray("<sip:a%3Cb%3E%3Bc@pbx.example>");
        // Unescaped, the CR and LF would end the header and start a second one named X. Escaped as
        // %0D%0A they stay part of the user.
        QTest::newRow("header break") << "1\r\nX: y" << QByteArray("<sip:1%0D%0AX%3A%20y@pbx.example>");
        // A second @ could move the border between user and host, so it becomes %40 and
        // pbx.example stays the host.
        QTest::newRow("at sign") << "x@evil" << QByteArray("<sip:x%40evil@pbx.example>");
        // clang-format on
    }
    void referredByEscapesTheUserAgain() {
        QFETCH(QString, user);
        QFETCH(QByteArray, header);
        QCOMPARE(referredByValue(user, QStringLiteral("pbx.example")), header);
    }

    // Each row puts one character where it would change the message: line breaks and NUL in a
    // value, a colon or a space in a name.
    void writerRefusesInjection_data() {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("value");
        // clang-format off
        QTest::newRow("CRLF in value") << QByteArray("X-spy-unique") << QByteArray("1\r\nBYE sip:x SIP/2.0");
        QTest::newRow("LF in value") << QByteArray("Subject") << QByteArray("a\nb");
        QTest::newRow("CR in value") << QByteArray("Subject") << QByteArray("a\rb");
        // The length 3 is passed so that the array keeps the NUL and the letter after it.
        QTest::newRow("NUL in value") << QByteArray("Subject") << QByteArray("a\0b", 3);
        QTest::newRow("colon in name") << QByteArray("X:Y") << QByteArray("1");
        QTest::newRow("space in name") << QByteArray("X Y") << QByteArray("1");
        // clang-format on
    }
    void writerRefusesInjection() {
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, value);
        SipMessage m = SipMessage::request("MESSAGE", "sip:a@b");
        // Adding the header does not fail by itself. The refusal shows when writing: isWritable()
        // is false and toBytes() is empty, so no part of the message can be sent.
        m.addHeader(name, value);
        QVERIFY(!m.isWritable());
        QVERIFY(m.toBytes().isEmpty());
    }

    // A port of 0 stands for a URI that gives none. Rows marked invalid leave the other columns
    // empty, and the test slot does not read them.
    void uris_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QByteArray>("user");
        QTest::addColumn<QByteArray>("host");
        QTest::addColumn<int>("port");
        // clang-format off
        QTest::newRow("plain") << QByteArray("sip:101@127.0.0.1:5071;transport=ws") << true
                               << QByteArray("101") << QByteArray("127.0.0.1") << 5071;
        QTest::newRow("no user") << QByteArray("sip:127.0.0.1") << true << QByteArray()
                                 << QByteArray("127.0.0.1") << 0;
        // The host keeps its square brackets, which separate the colons of the address from the
        // one before the port.
        QTest::newRow("ipv6") << QByteArray("sips:a@[::1]:5061") << true << QByteArray("a")
                              << QByteArray("[::1]") << 5061;
        // The stored user is still escaped. userText() is the call that decodes it.
        QTest::newRow("escaped user")
            << QByteArray("sip:a%20b@h") << true << QByteArray("a%20b") << QByteArray("h") << 0;
        QTest::newRow("http") << QByteArray("http://a") << false << QByteArray() << QByteArray() << 0;
        // 99999 does not fit in a port number, which ends at 65535.
        QTest::newRow("bad port") << QByteArray("sip:a@h:99999") << false << QByteArray() << QByteArray()
                                  << 0;
        QTest::newRow("space") << QByteArray("sip:a b@h") << false << QByteArray() << QByteArray() << 0;
        QTest::newRow("angle") << QByteArray("sip:a@h>") << false << QByteArray() << QByteArray() << 0;
        QTest::newRow("empty host") << QByteArray("sip:a@") << false << QByteArray() << QByteArray() << 0;
        QTest::newRow("? in the user part") << QByteArray("sip:a?b@example.com") << true << QByteArray("a?b")
                                            << QByteArray("example.com") << 0;
        // The slash and semicolon before the @ are user text, while the semicolon and question
        // mark after the port start a parameter and a URI header.
        QTest::newRow("/ and ; in the user part") << QByteArray("sip:a/b;c@example.com:5060;lr?X=1") << true
                                                  << QByteArray("a/b;c") << QByteArray("example.com") << 5060;
        // clang-format on
    }
    void uris() {
        QFETCH(QByteArray, text);
        QFETCH(bool, valid);
        auto uri = SipUri::parse(text);
        QCOMPARE(bool(uri), valid);
        // A row that expects a refusal ends here, after the comparison above, since there are no
        // parts to check.
        if (!uri) return;
        QFETCH(QByteArray, user);
        QFETCH(QByteArray, host);
        QFETCH(int, port);
        QCOMPARE(uri->user, user);
        QCOMPARE(uri->host, host);
        QCOMPARE(uri->port, port);
        // Writing the URI and parsing it again must give an equal one, including parts that have
        // no column of their own.
        QCOMPARE(SipUri::parse(uri->toBytes()), uri);
    }

    // The at sign, angle bracket, semicolon and line break would each end the user part or change
    // its meaning. The plus of a phone number has no such effect and stays as it is.
    void escapingKeepsStructure_data() {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QByteArray>("escaped");
        // clang-format off
        QTest::newRow("digits") << QStringLiteral("+380441234567") << QByteArray("+380441234567");
        QTest::newRow("at and angle") << QStringLiteral("a@b>c") << QByteArray("a%40b%3Ec");
        QTest::newRow("semicolon") << QStringLiteral("1;lr") << QByteArray("1%3Blr");
        QTest::newRow("crlf") << QStringLiteral("1\r\nX: y") << QByteArray("1%0D%0AX%3A%20y");
        // clang-format on
    }
    void escapingKeepsStructure() {
        QFETCH(QString, user);
        QFETCH(QByteArray, escaped);
        QCOMPARE(escapeUser(user), escaped);
        // Puts the escaped text into a real URI. It must parse, and decoding its user must return
        // exactly the input.
        auto uri = SipUri::parse("sip:" + escapeUser(user) + "@h");
        QVERIFY(uri);
        QCOMPARE(uri->userText(), user);
    }

    void displayNames() {
        QCOMPARE(quoteString(QStringLiteral("Bob \"B\" \\")), QByteArray("\"Bob \\\"B\\\" \\\\\""));
        // A line break has no quoted form here, so the function returns nothing and does not
        // silently change the name.
        QVERIFY(!quoteString(QStringLiteral("Bob\r\nX: 1")));
        NameAddr na;
        na.displayName = QStringLiteral("A \"quoted\" name");
        na.uri = *SipUri::parse("sip:101@h");
        // The tag belongs to the address as a whole, not to the URI inside it, and has to survive
        // writing and parsing together with the quoted name.
        na.setParam("tag", "x1");
        auto back = NameAddr::parse(na.toBytes());
        QVERIFY(back);
        QCOMPARE(back->displayName, na.displayName);
        QCOMPARE(back->param("tag"), QByteArray("x1"));
    }

    void replacesEscaping() {
        // RFC 3891 section 6.1 example value, escaped into a Refer-To URI header.
        const QByteArray value = "12345600@atlanta.example.com;to-tag=12345;from-tag=5FFE-3994";
        // The at sign becomes %40, the semicolon %3B and the equals sign %3D, because each has a
        // meaning in a URI. Letters, digits, dots and hyphens stay.
        QCOMPARE(escapeUriHeaderValue(value),
                 QByteArray("12345600%40atlanta.example.com%3Bto-tag%3D12345%3Bfrom-tag%3D5FFE-3994"));
        QCOMPARE(unescape(escapeUriHeaderValue(value)), value);
    }

    // The values are worked examples, so method and path are those of HTTP. Both go into the hash
    // as plain text, which makes them valid for SIP as well. Without qop, neither the client nonce
    // nor the count enters the hash, hence the empty cnonce in that row.
    void digestVectors_data() {
        QTest::addColumn<QByteArray>("challenge");
        QTest::addColumn<QByteArray>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("uri");
        QTest::addColumn<QByteArray>("cnonce");
        QTest::addColumn<QByteArray>("response");
        // RFC 2617 section 3.5
        // clang-format off
        QTest::newRow("rfc2617 qop=auth")
            << QByteArray(
                   "Digest realm=\"testrealm@host.com\", qop=\"auth,auth-int\", "
                   "nonce=\"dcd98b7102dd2f0e8b11d0f600bfb0c093\", "
                   "opaque=\"5ccc069c403ebaf9f0171e9517f40e41\"")
            << QByteArray("Mufasa") << QStringLiteral("Circle Of Life") << QByteArray("GET")
            << QByteArray("/dir/index.html") << QByteArray("0a4f113b")
            << QByteArray("6629fae49393a05397450978507c4ef1");
        // clang-format on
        // Same inputs without qop (RFC 2069 compatibility form)
        // clang-format off
        QTest::newRow("no qop") << QByteArray(
                                       "Digest realm=\"testrealm@host.com\", "
                                       "nonce=\"dcd98b7102dd2f0e8b11d0f600bfb0c093\"")
                                << QByteArray("Mufasa") << QStringLiteral("CircleOfLife") << QByteArray("GET")
                                << QByteArray("/dir/index.html") << QByteArray()
                                << QByteArray("1949323746fe6a43ef61f9606e7febea");
        // clang-format on
    }
    void digestVectors() {
        QFETCH(QByteArray, challenge);
        QFETCH(QByteArray, user);
        QFETCH(QString, password);
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, uri);
        QFETCH(QByteArray, cnonce);
        QFETCH(QByteArray, response);
        auto c = DigestChallenge::parse(challenge);
        QVERIFY(c);
        // The last argument is the nonce count. It is hashed when qop is used and must be the same
        // number that the header reports.
        QCOMPARE(digestResponse(*c, user, password, method, uri, cnonce, 1), response);
        auto header = digestAuthorization(*c, QString::fromUtf8(user), password, method, uri, cnonce, 1);
        QVERIFY(header);
        QVERIFY(header->contains("response=\"" + response + "\""));
        // The challenge offers auth and auth-int, and auth must be picked. The opaque value is
        // returned unchanged. The row without qop has neither, so these checks are skipped for it.
        if (c->qop.contains("auth")) {
            QVERIFY(header->contains("qop=auth, cnonce=\"" + cnonce + "\", nc=00000001"));
            QVERIFY(header->contains("opaque=\"5ccc069c403ebaf9f0171e9517f40e41\""));
        }
    }

    // A challenge is usable when it is Digest, has a nonce, and asks for nothing this client
    // cannot compute. Refusing it at parse time keeps a wrong answer from being sent.
    void digestChallenges_data() {
        QTest::addColumn<QByteArray>("challenge");
        QTest::addColumn<bool>("usable");
        // clang-format off
        QTest::newRow("kamailio") << QByteArray("Digest realm=\"127.0.0.1\", nonce=\"X1yZ\", qop=\"auth\"")
                                  << true;
        QTest::newRow("stale") << QByteArray("Digest realm=\"r\", nonce=\"n\", stale=TRUE") << true;
        QTest::newRow("basic") << QByteArray("Basic realm=\"r\"") << false;
        QTest::newRow("sha-256") << QByteArray("Digest realm=\"r\", nonce=\"n\", algorithm=SHA-256") << false;
        // With no plain auth in the list, there is no offered mode that can be answered.
        QTest::newRow("auth-int only")
            << QByteArray("Digest realm=\"r\", nonce=\"n\", qop=\"auth-int\"") << false;
        QTest::newRow("no nonce") << QByteArray("Digest realm=\"r\"") << false;
        // The quote that should close r is missing, so the string runs on to the next quote and
        // swallows the nonce's name.
        QTest::newRow("unclosed quote") << QByteArray("Digest realm=\"r, nonce=\"n") << false;
        // clang-format on
    }
    void digestChallenges() {
        QFETCH(QByteArray, challenge);
        QFETCH(bool, usable);
        QCOMPARE(bool(DigestChallenge::parse(challenge)), usable);
    }

    void digestNonceCountAndInjection() {
        auto c = DigestChallenge::parse("Digest realm=\"r\", nonce=\"n\", qop=\"auth\"");
        QVERIFY(c);
        // The count 26 is written as eight hexadecimal digits, 0000001a. A decimal 00000026 would
        // mean 38 to the server.
        auto header = digestAuthorization(*c, QStringLiteral("101"), QStringLiteral("p"), "REGISTER",
                                          "sip:127.0.0.1:5071", "abc", 26);
        QVERIFY(header->contains("nc=0000001a"));
        // The user name goes into the header text, so one with a line break makes the function
        // return nothing.
        QVERIFY(!digestAuthorization(*c, QStringLiteral("10\r\n1"), QStringLiteral("p"), "REGISTER", "sip:h",
                                     "abc", 1));
    }

    void sdpDirections_data() {
        QTest::addColumn<QByteArray>("sdp");
        // The enum is passed as int, so it need not be registered as a type for test columns.
        QTest::addColumn<int>("direction");
        // clang-format off
        QTest::newRow("default") << QByteArray("v=0\r\nm=audio 9 RTP/AVP 0\r\n")
                                 << int(MediaDirection::SendRecv);
        // The attribute under the audio line outranks the one given for the whole session.
        QTest::newRow("media sendonly")
            << QByteArray("v=0\r\na=sendrecv\r\nm=audio 9 RTP/AVP 0\r\na=sendonly\r\n")
            << int(MediaDirection::SendOnly);
        // With no direction of its own, the audio takes over the session's.
        QTest::newRow("session inactive")
            << QByteArray("v=0\r\na=inactive\r\nm=audio 9 RTP/AVP 0\r\n") << int(MediaDirection::Inactive);
        // An attribute applies to the media line above it, so recvonly concerns the video and the
        // audio keeps the default of both ways.
        QTest::newRow("video ignored")
            << QByteArray("v=0\r\nm=video 9 RTP/AVP 96\r\na=recvonly\r\nm=audio 9 RTP/AVP 0\r\n")
            << int(MediaDirection::SendRecv);
        QTest::newRow("null address") << QByteArray("v=0\r\nc=IN IP4 0.0.0.0\r\nm=audio 9 RTP/AVP 0\r\n")
                                      << int(MediaDirection::Inactive);
        // clang-format on
    }
    void sdpDirections() {
        QFETCH(QByteArray, sdp);
        QFETCH(int, direction);
        QCOMPARE(int(sdpDirection(sdp)), direction);
    }

    // An answer mirrors the offer: a peer that just sends gets a side that just receives. With
    // true as the second argument, receiving is taken away from that result, so RecvOnly becomes
    // Inactive and SendRecv becomes SendOnly.
    void answerDirections() {
        QCOMPARE(answerDirection(MediaDirection::SendOnly, false), MediaDirection::RecvOnly);
        QCOMPARE(answerDirection(MediaDirection::SendOnly, true), MediaDirection::Inactive);
        QCOMPARE(answerDirection(MediaDirection::SendRecv, true), MediaDirection::SendOnly);
        QCOMPARE(answerDirection(MediaDirection::Inactive, false), MediaDirection::Inactive);
        QCOMPARE(answerDirection(MediaDirection::SendRecv, false), MediaDirection::SendRecv);
    }
};

// Runs with a core application and no GUI, so the tests need no display.
QTEST_GUILESS_MAIN(SipMessageTest)
#include "sip_message_test.moc"
