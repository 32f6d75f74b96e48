// SDP text edits the sessions rely on: hold directions, telephone-event in
// answers, the DTLS role, candidates.

#include "media/sdp_text.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>

using namespace softdesk::media;
using softdesk::sip::MediaDirection;

// Lets the test tables carry the enum in their columns. The macro has to stand at global scope,
// outside the namespaces below.
Q_DECLARE_METATYPE(MediaDirection)

namespace {

// The shape of an answer webrtcbin makes: one codec, no telephone-event.
const QString kAnswer = QStringLiteral(
    "v=0\r\n"
    "o=- 123 0 IN IP4 0.0.0.0\r\n"
    "s=-\r\n"
    "t=0 0\r\n"
    "a=group:BUNDLE audio0\r\n"
    "m=audio 9 UDP/TLS/RTP/SAVPF 111\r\n"
    "c=IN IP4 0.0.0.0\r\n"
    "a=setup:active\r\n"
    "a=mid:audio0\r\n"
    "a=sendrecv\r\n"
    "a=rtcp-mux\r\n"
    "a=rtpmap:111 OPUS/48000/2\r\n"
    "a=fmtp:111 useinbandfec=1\r\n"
    "a=ssrc:1 cname:x\r\n");

// A description a peer really wrote (tests/media/sdp).
QString captured(const QString& name) {
    // The source directory comes from the environment at run time. A file that cannot be opened
    // gives an empty string, which the tests using `far` check for first, so a wrong path fails
    // with the file's name.
    QFile f(qEnvironmentVariable("SOFTDESK_SOURCE_DIR") + QStringLiteral("/tests/media/sdp/") + name);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

}  // namespace

// Qt Test calls a slot ending in _data to fill a table and then runs the slot of the same name
// once per row, while a slot without a table runs once. The tests share kAnswer as their base text
// and edit copies of it, so they do not depend on each other's order.
class SdpTextTest : public QObject {
    Q_OBJECT
private slots:
    void refusesOffersNoSessionCanAnswer_data() {
        QTest::addColumn<QString>("offer");
        QTest::addColumn<bool>("usable");
        // The answer becomes an offer by taking the role actpass and gaining a fingerprint and ICE
        // credentials. The other two rows each depart from this one.
        QString offer = kAnswer;
        offer.replace(QStringLiteral("a=setup:active\r\n"),
                      QStringLiteral("a=setup:actpass\r\na=fingerprint:sha-256 AB:CD\r\n"
                                     "a=ice-ufrag:u\r\na=ice-pwd:p\r\n"));
        QString noOpus = offer;
        // Just the rtpmap changes and the m-line still lists 111, so the codec's name is what
        // decides this row.
        noOpus.replace(QStringLiteral("OPUS/48000/2"), QStringLiteral("PCMU/8000"));
        QTest::newRow("Opus over DTLS") << offer << true;
        QTest::newRow("no Opus") << noOpus << false;
        // kAnswer as it stands has Opus but neither a fingerprint nor ICE credentials.
        QTest::newRow("no fingerprint") << kAnswer << false;
    }
    void refusesOffersNoSessionCanAnswer() {
        QFETCH(QString, offer);
        QFETCH(bool, usable);
        // The function returns the reason for a refusal as text, so an empty string means the
        // offer can be used.
        QCOMPARE(sdp::unusableOffer(offer).isEmpty(), usable);
    }

    void readsDirection_data() {
        QTest::addColumn<QString>("sdp");
        QTest::addColumn<MediaDirection>("expected");
        // clang-format off
        QTest::newRow("media level") << kAnswer << MediaDirection::SendRecv;
        // clang-format on
        QString sessionLevel = kAnswer;
        // The media-level line has to go first, since it would win over the session-level one
        // added next.
        sessionLevel.replace(QLatin1String("a=sendrecv\r\n"), QString());
        sessionLevel.replace(QLatin1String("t=0 0\r\n"), QLatin1String("t=0 0\r\na=sendonly\r\n"));
        // clang-format off
        QTest::newRow("session level") << sessionLevel << MediaDirection::SendOnly;
        // clang-format on
        QString both = sessionLevel;
        // The session still says sendonly and the audio section now says inactive, so the result
        // shows which level is preferred.
        both.replace(QLatin1String("a=rtcp-mux"), QLatin1String("a=inactive\r\na=rtcp-mux"));
        // clang-format off
        QTest::newRow("media wins") << both << MediaDirection::Inactive;
        // clang-format on
        QString none = kAnswer;
        // With no direction line at either level, SDP's default applies, which is sendrecv.
        none.replace(QLatin1String("a=sendrecv\r\n"), QString());
        // clang-format off
        QTest::newRow("none is sendrecv") << none << MediaDirection::SendRecv;
        // clang-format on
        QString lf = kAnswer;
        // The direction is recvonly here and not sendrecv: a reader that missed the line because
        // of the bare newline would fall back to sendrecv and fail the row.
        lf.replace(QLatin1String("\r\n"), QLatin1String("\n"))
            .replace(QLatin1String("a=sendrecv"), QLatin1String("a=recvonly"));
        // clang-format off
        QTest::newRow("bare newlines") << lf << MediaDirection::RecvOnly;
        // clang-format on
    }

    void readsDirection() {
        QFETCH(QString, sdp);
        QFETCH(MediaDirection, expected);
        QCOMPARE(sdp::direction(sdp), expected);
    }

    void writesOneDirection() {
        QString withSession = kAnswer;
        // The text now has a direction at both levels. Writing a new one has to remove both, or
        // the old session-level line would remain beside it.
        withSession.replace(QLatin1String("t=0 0\r\n"), QLatin1String("t=0 0\r\na=sendrecv\r\n"));
        const QString held = sdp::withDirection(withSession, MediaDirection::SendOnly);
        QCOMPARE(sdp::direction(held), MediaDirection::SendOnly);
        // One sendonly line and no sendrecv line: the two old directions were replaced by a single
        // one, not added to.
        QCOMPARE(held.count(QLatin1String("a=sendonly")), 1);
        QVERIFY(!held.contains(QLatin1String("a=sendrecv")));
        // In the audio section, after its m-line.
        QVERIFY(held.indexOf(QLatin1String("a=sendonly")) > held.indexOf(QLatin1String("m=audio")));
        QVERIFY(held.endsWith(QLatin1String("\r\n")));
        // Taking the call off hold starts from the already edited text, so the function must also
        // replace a line it wrote itself.
        QCOMPARE(sdp::direction(sdp::withDirection(held, MediaDirection::SendRecv)),
                 MediaDirection::SendRecv);
    }

    void answerDirection_data() {
        // The answer sends if the far side offered to receive and we want to send, and receives if
        // the far side offered to send and we want to receive.
        QTest::addColumn<MediaDirection>("offered");
        QTest::addColumn<MediaDirection>("wanted");
        QTest::addColumn<MediaDirection>("answered");
        using D = MediaDirection;
        // clang-format off
        QTest::newRow("both sendrecv") << D::SendRecv << D::SendRecv << D::SendRecv;
        // The far side sends and does not receive, so of our sendrecv just the receiving half is
        // left.
        QTest::newRow("held by the far side") << D::SendOnly << D::SendRecv << D::RecvOnly;
        QTest::newRow("far side inactive") << D::Inactive << D::SendRecv << D::Inactive;
        QTest::newRow("far side recvonly") << D::RecvOnly << D::SendRecv << D::SendOnly;
        QTest::newRow("we hold") << D::SendRecv << D::SendOnly << D::SendOnly;
        // Each side wants to send and neither to receive, so no direction is left and the answer
        // is inactive, not sendonly.
        QTest::newRow("both hold") << D::SendOnly << D::SendOnly << D::Inactive;
        QTest::newRow("we are inactive") << D::SendRecv << D::Inactive << D::Inactive;
        // clang-format on
    }

    void answerDirection() {
        QFETCH(MediaDirection, offered);
        QFETCH(MediaDirection, wanted);
        QFETCH(MediaDirection, answered);
        QCOMPARE(sdp::answerDirection(offered, wanted), answered);
    }

    void payloadTypes_data() {
        QTest::addColumn<QString>("encoding");
        QTest::addColumn<int>("clock");
        // -1 stands for no match; it cannot be mistaken for a payload type, as those start at 0.
        QTest::addColumn<int>("expected");
        // clang-format off
        QTest::newRow("upper-case codec") << QStringLiteral("opus") << 48000 << 111;
        // A clock of 0 matches whatever rate the rtpmap gives.
        QTest::newRow("any clock") << QStringLiteral("OPUS") << 0 << 111;
        QTest::newRow("wrong clock") << QStringLiteral("opus") << 8000 << -1;
        // The same encoding name appears twice in the offer, and the clock rate alone tells 110
        // from 126.
        QTest::newRow("te 48k") << QStringLiteral("telephone-event") << 48000 << 110;
        QTest::newRow("te 8k") << QStringLiteral("telephone-event") << 8000 << 126;
        // The audio section has an rtpmap for 0, but its m-line lists 111, 63, 110 and 126. A
        // payload type missing there is not offered, so the rtpmap by itself must not count.
        QTest::newRow("rtpmap not in the m-line") << QStringLiteral("PCMU") << 0 << -1;
        // clang-format on
    }

    void payloadTypes() {
        QFETCH(QString, encoding);
        QFETCH(int, clock);
        QFETCH(int, expected);
        // A browser-like offer: several codecs, two telephone-events.
        const QString offer = QStringLiteral(
            "v=0\r\no=- 1 2 IN IP4 127.0.0.1\r\ns=-\r\nt=0 0\r\n"
            "m=audio 9 UDP/TLS/RTP/SAVPF 111 63 110 126\r\nc=IN IP4 0.0.0.0\r\n"
            "a=rtpmap:111 opus/48000/2\r\na=rtpmap:63 red/48000/2\r\n"
            "a=rtpmap:110 telephone-event/48000\r\na=rtpmap:126 telephone-event/8000\r\n"
            "a=rtpmap:0 PCMU/8000\r\n"
            "m=video 9 UDP/TLS/RTP/SAVPF 96\r\na=rtpmap:96 VP8/90000\r\n");
        const auto pt = sdp::payloadType(offer, encoding, clock);
        QCOMPARE(pt.value_or(-1), expected);
    }

    void addsTelephoneEventToAnAnswer() {
        const QString answer = sdp::withTelephoneEvent(kAnswer, 110);
        // The new payload type goes to the end of the m-line, so Opus keeps its first place, which
        // is the preferred one.
        QVERIFY(answer.contains(QLatin1String("m=audio 9 UDP/TLS/RTP/SAVPF 111 110\r\n")));
        QVERIFY(answer.contains(QLatin1String("a=rtpmap:110 telephone-event/48000\r\n")));
        // The range 0-15 covers the digits, star, hash and A to D.
        QVERIFY(answer.contains(QLatin1String("a=fmtp:110 0-15\r\n")));
        QCOMPARE(sdp::payloadType(answer, QStringLiteral("telephone-event"), 48000).value_or(-1), 110);
        // After the codec's own lines, in the audio section.
        QVERIFY(answer.indexOf(QLatin1String("a=rtpmap:110")) > answer.indexOf(QLatin1String("a=fmtp:111")));
        // Twice changes nothing.
        QCOMPARE(sdp::withTelephoneEvent(answer, 110), answer);
        // A different payload type changes nothing either: events at 48000 Hz are there already as
        // 110, so 101 is not added beside it. Events at another rate would be, as the next test
        // shows.
        QCOMPARE(sdp::withTelephoneEvent(answer, 101), answer);
    }

    // Our offers carry events at Opus' clock and at 8000 Hz, in that order.
    void offersEventsAtBothClockRates() {
        QString offer = kAnswer;
        // Each pass works on the result of the one before, so the list's order becomes the order
        // in the m-line: 101 first, then 126.
        for (const sdp::TelephoneEvent& events : sdp::offeredTelephoneEvents())
            offer = sdp::withTelephoneEvent(offer, events);
        QVERIFY(offer.contains(QLatin1String("m=audio 9 UDP/TLS/RTP/SAVPF 111 101 126\r\n")));
        // Each rtpmap is looked for together with its fmtp line, so the two must follow each other
        // directly and in this order.
        for (const char* line : {"a=rtpmap:101 telephone-event/48000\r\na=fmtp:101 0-15\r\n",
                                 "a=rtpmap:126 telephone-event/8000\r\na=fmtp:126 0-15\r\n"})
            QVERIFY2(offer.contains(QLatin1String(line)), qPrintable(offer));
    }

    // The events each peer's description settles (captured from each): an
    // offer's at 48 kHz when it has them, else at 8000 Hz, named in our
    // answer as the offer names them; of an answer, the first of ours it
    // took as we offered it.
    void telephoneEventsOfFarDescriptions_data() {
        QTest::addColumn<QString>("file");
        // Chooses the function under test, since offers and answers are settled by different
        // rules.
        QTest::addColumn<bool>("offer");
        QTest::addColumn<int>("payloadType");
        QTest::addColumn<int>("clockRate");
        // clang-format off
        QTest::newRow("baresip offer") << QStringLiteral("baresip-offer.sdp") << true << 101 << 8000;
        // Of our two, 101 at 48000 Hz and 126 at 8000 Hz, this peer took the second, so the search
        // must go on past the first.
        QTest::newRow("baresip answer") << QStringLiteral("baresip-answer.sdp") << false << 126 << 8000;
        // The payload type is the peer's own 97. Our answer has to use that number and not the 101
        // of our offers.
        QTest::newRow("linphonec offer") << QStringLiteral("linphonec-offer.sdp") << true << 97 << 48000;
        QTest::newRow("linphonec answer") << QStringLiteral("linphonec-answer.sdp") << false << 101 << 48000;
        QTest::newRow("Chromium offer") << QStringLiteral("chromium-offer.sdp") << true << 110 << 48000;
        QTest::newRow("webrtcbin offer") << QStringLiteral("webrtcbin-offer.sdp") << true << 101 << 48000;
        // clang-format on
    }

    void telephoneEventsOfFarDescriptions() {
        QFETCH(QString, file);
        QFETCH(bool, offer);
        QFETCH(int, payloadType);
        QFETCH(int, clockRate);
        const QString far = captured(file);
        QVERIFY2(!far.isEmpty(), qPrintable(file));
        // An offer is judged by itself. An answer is compared with what we offered, as a payload
        // type in it has a meaning just for events we proposed.
        const auto events = offer ? sdp::telephoneEvent(far)
                                  : sdp::answeredTelephoneEvent(far, sdp::offeredTelephoneEvents());
        QVERIFY(events);
        QCOMPARE(events->payloadType, payloadType);
        QCOMPARE(events->clockRate, clockRate);
        // The rest checks the answer we would write, which exists just for the rows where the peer
        // made the offer.
        if (!offer) return;
        const QString answer = sdp::withTelephoneEvent(kAnswer, *events);
        QVERIFY2(answer.contains(
                     QStringLiteral("a=rtpmap:%1 telephone-event/%2\r\n").arg(payloadType).arg(clockRate)),
                 qPrintable(answer));
        // Reading our own answer back must give the same payload type and rate, so both ends
        // settle on the same events.
        QVERIFY(sdp::telephoneEvent(answer) == events);
    }

    // Events at a rate we do not send, or an answer that gives one of our
    // payload types another rate, settle nothing.
    void settlesNoOtherEvents() {
        // The line is written as asked, with 16000 Hz, but reading skips it because that rate is
        // not among those we send.
        QVERIFY(!sdp::telephoneEvent(sdp::withTelephoneEvent(kAnswer, 101, 16000)));
        // We offered 101 at 48000 Hz and this answer has 101 at 8000 Hz. Payload type and rate
        // must both match, so an equal number is not enough.
        QVERIFY(!sdp::answeredTelephoneEvent(sdp::withTelephoneEvent(kAnswer, 101, 8000),
                                             sdp::offeredTelephoneEvents()));
        // An answer without any events is the plain case: the peer declined them.
        QVERIFY(!sdp::answeredTelephoneEvent(kAnswer, sdp::offeredTelephoneEvents()));
    }

    void keepsTheDtlsRole() {
        QCOMPARE(sdp::setupRole(kAnswer), QStringLiteral("active"));
        const QString passive = sdp::withSetupRole(kAnswer, QStringLiteral("passive"));
        QCOMPARE(sdp::setupRole(passive), QStringLiteral("passive"));
        // The old role is replaced. Two setup lines in one section would leave the role open.
        QCOMPARE(passive.count(QLatin1String("a=setup:")), 1);
    }

    void dropsTheFarSidesSourceAttributes() {
        QString offer = kAnswer;
        // Two sources, a group joining them and a separate msid line. The last also names a stream
        // but is not a source attribute, so it has to survive.
        offer.replace(QStringLiteral("a=ssrc:1 cname:x\r\n"),
                      QStringLiteral("a=ssrc-group:FID 1 2\r\na=ssrc:1 cname:x\r\na=ssrc:1 msid:s t\r\n"
                                     "a=ssrc:2 cname:x\r\na=msid:s t\r\n"));
        const QString kept = sdp::withoutSourceAttributes(offer);
        // This prefix also matches the a=ssrc-group lines, so the check covers both kinds.
        QVERIFY(!kept.contains(QLatin1String("a=ssrc")));
        QVERIFY(kept.contains(QLatin1String("a=msid:s t\r\n")));
        // The whole text is compared, which shows that no other line was lost, moved or changed.
        QString expected = kAnswer;
        expected.replace(QStringLiteral("a=ssrc:1 cname:x\r\n"), QStringLiteral("a=msid:s t\r\n"));
        QCOMPARE(kept, expected);

        // Ours go back before the candidates, once.
        const QStringList sources = sdp::sourceAttributes(offer);
        // The group line, two lines of source 1 and one of source 2.
        QCOMPARE(sources.size(), 4);
        // Candidates go in before the source lines are put back; otherwise there would be nothing
        // to show that the sources are placed ahead of them.
        const QString gathered = sdp::withCandidates(
            kept, {QStringLiteral("candidate:1 1 UDP 2015363327 127.0.0.1 40000 typ host")});
        const QString back = sdp::withSourceAttributes(gathered, sources);
        QCOMPARE(sdp::sourceAttributes(back), sources);
        QVERIFY(back.indexOf(QLatin1String("a=ssrc:2 cname:x")) <
                back.indexOf(QLatin1String("a=candidate:")));
        // The lines are already there, so a second pass must not double them.
        QCOMPARE(sdp::withSourceAttributes(back, sources), back);
    }

    void addsMissingCandidates() {
        // The first candidate comes without the a= prefix and the second with it; both forms are
        // accepted and written as attribute lines.
        const QStringList candidates = {
            QStringLiteral("candidate:1 1 UDP 2015363327 127.0.0.1 40000 typ host"),
            QStringLiteral("a=candidate:2 1 UDP 2015363326 ::1 40001 typ host")};
        const QString once = sdp::withCandidates(kAnswer, candidates);
        QCOMPARE(sdp::candidateCount(once), 2);
        QCOMPARE(once.count(QLatin1String("a=end-of-candidates")), 1);
        // Adding the same candidates again must neither repeat them nor write a second end marker.
        const QString twice = sdp::withCandidates(once, candidates);
        QCOMPARE(sdp::candidateCount(twice), 2);
        QCOMPARE(twice.count(QLatin1String("a=end-of-candidates")), 1);
    }

    void putsTheDefaultCandidateInTheConnectionLine_data() {
        QTest::addColumn<QStringList>("candidates");
        QTest::addColumn<QString>("connection");
        QTest::addColumn<QString>("port");
        // clang-format off
        QTest::newRow("highest priority wins")
            << QStringList{QStringLiteral("candidate:1 1 UDP 100 127.0.0.2 4000 typ host"),
                           QStringLiteral("candidate:2 1 UDP 2015363327 127.0.0.1 40000 typ host"),
                           QStringLiteral("candidate:3 2 UDP 2015363328 127.0.0.3 40001 typ host"),
                           QStringLiteral("candidate:4 1 TCP 2015363329 127.0.0.4 9 typ host tcptype active")}
            << QStringLiteral("c=IN IP4 127.0.0.1") << QStringLiteral("40000");
        QTest::newRow("another interface before loopback")
            << QStringList{QStringLiteral("candidate:1 1 UDP 2015364095 127.0.0.1 4000 typ host"),
                           QStringLiteral("candidate:2 1 UDP 2015364351 ::1 4001 typ host"),
                           QStringLiteral("candidate:3 1 UDP 2015363327 10.99.0.1 4002 typ host")}
            << QStringLiteral("c=IN IP4 10.99.0.1") << QStringLiteral("4002");
        // The link-local address has the higher priority, 2015363839 against 2015363327, and must
        // still lose.
        QTest::newRow("a routable address before a link-local one")
            << QStringList{QStringLiteral("candidate:1 1 UDP 2015363839 fe80::3cf7:40ff:fe82:6926 49596 typ host"),
                           QStringLiteral("candidate:2 1 UDP 2015363327 10.99.0.1 56439 typ host")}
            << QStringLiteral("c=IN IP4 10.99.0.1") << QStringLiteral("56439");
        // A loopback address is used when there is no other, and the address type in the line
        // changes from IP4 to IP6 with it.
        QTest::newRow("IPv6") << QStringList{QStringLiteral("candidate:1 1 UDP 5 ::1 5000 typ host")}
                              << QStringLiteral("c=IN IP6 ::1") << QStringLiteral("5000");
        // Without candidates the placeholder address and port 9 stay as they were.
        QTest::newRow("no candidate")
            << QStringList{} << QStringLiteral("c=IN IP4 0.0.0.0") << QStringLiteral("9");
        // clang-format on
    }

    void putsTheDefaultCandidateInTheConnectionLine() {
        QFETCH(QStringList, candidates);
        QFETCH(QString, connection);
        QFETCH(QString, port);
        QString withSession = kAnswer;
        // kAnswer has a connection line in its audio section alone. A second one at the session
        // level lets the count below show that both are rewritten.
        withSession.replace(QLatin1String("s=-\r\n"), QLatin1String("s=-\r\nc=IN IP4 0.0.0.0\r\n"));
        const QString sdp = sdp::withDefaultCandidate(sdp::withCandidates(withSession, candidates));
        QCOMPARE(sdp.count(connection), 2);  // session and audio section
        QVERIFY(sdp.contains(QStringLiteral("m=audio %1 UDP/TLS/RTP/SAVPF 111\r\n").arg(port)));
    }

    // Our candidates as libnice ranks them (loopback and link-local first),
    // given to the far end with those last among the candidates of their
    // type, in their own order; the type preference and the component stay;
    // nothing changes without another interface.
    void ranksScopedCandidatesLast_data() {
        QTest::addColumn<QStringList>("candidates");
        QTest::addColumn<QStringList>("order");  // addresses by priority, highest first
        // clang-format off
        QTest::newRow("a second interface")
            << QStringList{QStringLiteral("candidate:1 1 UDP 2015363327 10.99.0.1 54586 typ host"),
                           QStringLiteral("candidate:2 1 UDP 2015363583 fe80::f06b:66ff:fe24:f02 57195 typ host"),
                           QStringLiteral("candidate:3 1 UDP 2015363839 127.0.0.1 46259 typ host"),
                           QStringLiteral("candidate:4 1 UDP 2015364095 ::1 35634 typ host"),
                           QStringLiteral("candidate:5 1 UDP 1679819007 203.0.113.7 54586 typ srflx raddr 10.99.0.1 rport 54586")}
            << QStringList{"10.99.0.1", "::1", "127.0.0.1", "fe80::f06b:66ff:fe24:f02", "203.0.113.7"};
        // With no other interface there is nothing to move behind, so the two keep the order their
        // priorities gave them.
        QTest::newRow("loopback only")
            << QStringList{QStringLiteral("candidate:3 1 UDP 2015363839 127.0.0.1 46259 typ host"),
                           QStringLiteral("candidate:4 1 UDP 2015364095 ::1 35634 typ host")}
            << QStringList{"::1", "127.0.0.1"};
        // clang-format on
    }

    void ranksScopedCandidatesLast() {
        QFETCH(QStringList, candidates);
        QFETCH(QStringList, order);
        const QString sdp = sdp::withScopedCandidatesLast(sdp::withCandidates(kAnswer, candidates));
        // Captures the component, priority, address and type. It expects UDP, which is what the
        // rows above contain.
        static const QRegularExpression line(
            QStringLiteral("a=candidate:\\S+ (\\d+) UDP (\\d+) (\\S+) \\d+ typ (\\S+)"));
        QHash<QString, quint64> given;
        // The input candidates get the a= prefix so that the same pattern can read them and the
        // finished description. The original priorities are kept by address, so an address must
        // not occur twice in a row's candidates.
        for (auto it =
                 line.globalMatch(candidates.join(QLatin1Char('\n'))
                                      .replace(QLatin1String("candidate:"), QLatin1String("a=candidate:")));
             it.hasNext();) {
            const auto match = it.next();
            given[match.captured(3)] = match.captured(2).toULongLong();
        }
        QList<std::pair<quint64, QString>> ranked;
        for (auto it = line.globalMatch(sdp); it.hasNext();) {
            const auto match = it.next();
            // The top byte is the type preference: 2015363327 >> 24 is 120 for a host candidate
            // and 1679819007 >> 24 is 100 for a server-reflexive one. Keeping it means a host
            // candidate moved last still ranks above the reflexive one.
            const quint64 priority = match.captured(2).toULongLong();
            ranked.append({priority, match.captured(3)});
            // Type preference and component kept.
            QCOMPARE(priority >> 24, given.value(match.captured(3)) >> 24);
            // The lowest byte is 256 minus the component, so it is 255 for component 1. Reordering
            // may therefore change just the 16 bits in between.
            QCOMPARE(int(priority & 0xFF), 256 - match.captured(1).toInt());
        }
        // No candidate was dropped or written twice.
        QCOMPARE(ranked.size(), candidates.size());
        // The far end goes by the priorities and not by the order of the lines, so the addresses
        // are sorted by them before the comparison.
        std::sort(ranked.begin(), ranked.end(),
                  [](const auto& a, const auto& b) { return a.first > b.first; });
        QStringList addresses;
        for (const auto& [priority, address] : ranked)
            addresses << address;
        QCOMPARE(addresses, order);
    }

    // Descriptions as the peers we meet really write them (captured from
    // each): what webrtcbin is given of them has, for every m-section, its
    // own mid, ICE credentials, fingerprint and setup role, and nothing of
    // those at the session level; no source attributes, no group naming a
    // mid that is not there, sendrecv; the direction read from the text as
    // the peer wrote it; and every offer is one we can answer.
    void farDescriptionsForWebrtcbin_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("offer");
        QTest::addColumn<QString>("hold");     // the direction line it is given, if any
        QTest::addColumn<QString>("earlier");  // the far side's description before
        // clang-format off
        QTest::newRow("baresip offer") << QStringLiteral("baresip-offer.sdp") << true << QString() << QString();
        QTest::newRow("baresip hold") << QStringLiteral("baresip-offer.sdp") << true << QStringLiteral("a=sendonly") << QString();
        QTest::newRow("baresip answer") << QStringLiteral("baresip-answer.sdp") << false << QString() << QString();
        QTest::newRow("linphonec offer") << QStringLiteral("linphonec-offer.sdp") << true << QString() << QString();
        QTest::newRow("linphonec hold") << QStringLiteral("linphonec-offer.sdp") << true << QStringLiteral("a=sendonly") << QString();
        QTest::newRow("linphonec answer") << QStringLiteral("linphonec-answer.sdp") << false << QString() << QString();
        // The one row with an earlier description: the far side answers again during a call whose
        // DTLS role is already settled.
        QTest::newRow("linphonec re-answer") << QStringLiteral("linphonec-reanswer.sdp") << false << QStringLiteral("a=recvonly") << QStringLiteral("linphonec-answer.sdp");
        QTest::newRow("Chromium offer") << QStringLiteral("chromium-offer.sdp") << true << QString() << QString();
        QTest::newRow("webrtcbin offer") << QStringLiteral("webrtcbin-offer.sdp") << true << QString() << QString();
        QTest::newRow("webrtcbin hold") << QStringLiteral("webrtcbin-offer.sdp") << true << QStringLiteral("a=inactive") << QString();
        // clang-format on
    }

    void farDescriptionsForWebrtcbin() {
        QFETCH(QString, file);
        QFETCH(bool, offer);
        QFETCH(QString, hold);
        QFETCH(QString, earlier);
        QString far = captured(file);
        QVERIFY2(!far.isEmpty(), qPrintable(file));
        // The earlier description goes through the same conversion first, because that is the form
        // in which it is handed over as the third argument below.
        const QString before =
            earlier.isEmpty() ? QString() : sdp::forWebrtcbin(captured(earlier), {QStringLiteral("audio0")});
        if (!hold.isEmpty()) {
            // The peer's own direction has to go before the new one is written, or the two would
            // compete. The pattern expects a bare newline right after the word.
            far.replace(QRegularExpression(QStringLiteral("a=(sendrecv|sendonly|recvonly|inactive)\\n")),
                        QString());
            // The line is put before each rtpmap, so it is repeated once per codec. The copies
            // agree, so the direction is still clear.
            far.replace(QLatin1String("a=rtpmap:"), hold + QLatin1String("\na=rtpmap:"));
        }
        // The expected direction follows from the line put in; the rows without one expect
        // sendrecv of the captured text.
        const MediaDirection wrote = hold == QLatin1String("a=sendonly")   ? MediaDirection::SendOnly
                                     : hold == QLatin1String("a=recvonly") ? MediaDirection::RecvOnly
                                     : hold == QLatin1String("a=inactive") ? MediaDirection::Inactive
                                                                           : MediaDirection::SendRecv;
        // Read from the peer's text before conversion, because the converted one says sendrecv
        // whatever the peer wrote.
        QCOMPARE(sdp::direction(far), wrote);
        if (offer) QCOMPARE(sdp::unusableOffer(far), QString());

        const QString given = sdp::forWebrtcbin(far, {QStringLiteral("audio0")}, before);
        const QStringList lines = given.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        // A regular expression given to indexOf must match the whole line, so this finds the first
        // m-line. Being above 0 means it was found and has session lines before it.
        const qsizetype media = lines.indexOf(QRegularExpression(QStringLiteral("m=.*")));
        QVERIFY(media > 0);
        // Everything before the first m-line is the session level. The colon is optional in the
        // pattern because the direction attributes have none.
        for (const QString& line : lines.mid(0, media))
            QVERIFY2(!line.contains(QRegularExpression(
                         QStringLiteral("^a=(ice-ufrag|ice-pwd|fingerprint|setup|sendonly|inactive):?"))),
                     qPrintable(line));
        const QStringList section = lines.mid(media);
        // Counted over everything from the first m-line on. Exactly one of each with a value after
        // the colon rules out a missing, an empty and a doubled attribute.
        for (const char* name : {"mid", "ice-ufrag", "ice-pwd", "fingerprint", "setup"}) {
            const QString key = QStringLiteral("a=%1:").arg(QLatin1String(name));
            QVERIFY2(section.filter(QRegularExpression(QStringLiteral("^") + key + QStringLiteral("\\S")))
                             .size() == 1,
                     qPrintable(key + QLatin1Char('\n') + given));
        }
        // value(0) gives an empty string when the peer wrote no mid. The name passed in, audio0,
        // is then used; a mid of the peer's own is kept.
        const QString farMid = sdp::mids(far).value(0);
        QCOMPARE(sdp::mids(given), QStringList{farMid.isEmpty() ? QStringLiteral("audio0") : farMid});
        QVERIFY(!given.contains(QLatin1String("a=ssrc")));
        // The search also matches sprop-stereo=, so neither parameter may be left.
        QVERIFY2(!given.contains(QLatin1String("stereo=")), qPrintable(given));
        const QStringList givenMids = sdp::mids(given);
        // Cutting at the first space drops the a=group:BUNDLE part and leaves the mids. Each must
        // name a section that is really there.
        for (const QString& group : lines.filter(QRegularExpression(QStringLiteral("^a=group:"))))
            for (const QString& mid : group.section(QLatin1Char(' '), 1).split(QLatin1Char(' ')))
                QVERIFY2(givenMids.contains(mid), qPrintable(group));
        // This holds for the hold rows too: a hold is known from the peer's own text, checked
        // above, and is not passed on in this one.
        QCOMPARE(sdp::direction(given), MediaDirection::SendRecv);
        // The DTLS role is read the same, wherever the peer wrote it (or
        // the call settled it).
        QCOMPARE(sdp::setupRole(given), sdp::setupRole(before.isEmpty() ? far : before));
    }

    void withoutAudio() {
        const QString video = QStringLiteral("v=0\r\ns=-\r\nt=0 0\r\nm=video 9 RTP/AVP 96\r\n");
        QVERIFY(!sdp::hasAudio(video));
        // Text that is not SDP at all is treated like a description without audio.
        QVERIFY(!sdp::hasAudio(QStringLiteral("garbage")));
        // The sole section is video, and a codec is looked for in the audio section, so there is
        // no result.
        QVERIFY(!sdp::payloadType(video, QStringLiteral("opus")));
        // With no audio section to add the events to, the text comes back unchanged.
        QCOMPARE(sdp::withTelephoneEvent(video, 101), video);
    }
};

QTEST_GUILESS_MAIN(SdpTextTest)
#include "sdp_text_test.moc"
