// SDP text as it comes from webrtcbin or a remote peer, through the edits
// the media engine makes before sending or applying it. Each edit does what
// it says, leaves what it does not touch alone, and a second run of the same
// edit changes nothing.

#include "fuzz_check.h"
#include "media/sdp_text.h"

#include <QRegularExpression>
#include <QStringList>

#include <cstddef>
#include <cstdint>

using namespace softdesk::media::sdp;
using softdesk::fuzz::show;

namespace {

const MediaDirection kDirections[] = {MediaDirection::SendRecv, MediaDirection::SendOnly,
                                      MediaDirection::RecvOnly, MediaDirection::Inactive};

// Our edits always give CRLF line ends and no bare LF.
void checkLineEnds(const QString& sdp, const char* edit) {
    FUZZ_CHECK(sdp.isEmpty() || sdp.endsWith(QLatin1String("\r\n")), QString(edit) + ": no final CRLF");
    for (qsizetype i = 0; i < sdp.size(); ++i)
        if (sdp[i] == QLatin1Char('\n'))
            FUZZ_CHECK(i > 0 && sdp[i - 1] == QLatin1Char('\r'), QString(edit) + ": bare LF in " + show(sdp));
}

// The audio m-line names port, protocol and formats, one blank apart; a
// line short of fields gets the payload type added where no reader looks.
bool hasWellFormedAudioLine(const QString& sdp) {
    static const QRegularExpression mline(QStringLiteral("^m=audio [0-9]+(/[0-9]+)? [^ ]+( [^ ]+)*$"));
    for (QString line : sdp.split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
        if (line.startsWith(QLatin1String("m=audio "))) return mline.match(line).hasMatch();
    }
    return false;
}

// Blank lines at the very end are dropped on reading, so an edit that leaves
// one there (after taking out the last line) is undone by the next read.
QString same(QString sdp) {
    while (sdp.endsWith(QLatin1Char('\n')) || sdp.endsWith(QLatin1Char('\r')))
        sdp.chop(1);
    return sdp;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    // The first byte picks the values the edits are given.
    const uint8_t pick = data[0];
    const QString sdp = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));

    const bool audio = hasAudio(sdp);
    const MediaDirection before = direction(sdp);
    const QString role = setupRole(sdp);
    (void)payloadType(sdp, QStringLiteral("opus"), 48000);
    (void)candidateCount(sdp);

    const MediaDirection d = kDirections[pick & 3];
    const QString directed = withDirection(sdp, d);
    checkLineEnds(directed, "withDirection");
    FUZZ_CHECK(hasAudio(directed) == audio, "withDirection changed the audio section");
    if (audio) FUZZ_CHECK(direction(directed) == d, "direction not applied: " + show(directed));
    FUZZ_CHECK(same(withDirection(directed, d)) == same(directed),
               "withDirection twice differs: " + show(directed));
    FUZZ_CHECK(setupRole(directed) == role, "withDirection changed the DTLS role");

    static const char* const roles[] = {"active", "passive", "actpass", "holdconn"};
    const QString newRole = QString::fromLatin1(roles[(pick >> 2) & 3]);
    const QString roled = withSetupRole(sdp, newRole);
    checkLineEnds(roled, "withSetupRole");
    if (!role.isEmpty()) FUZZ_CHECK(setupRole(roled) == newRole, "role not applied: " + show(roled));
    FUZZ_CHECK(direction(roled) == before, "withSetupRole changed the direction");
    FUZZ_CHECK(same(withSetupRole(roled, newRole)) == same(roled), "withSetupRole twice differs");

    // Dynamic payload types 96-127, the range telephone-event takes.
    const int pt = 96 + ((pick >> 4) & 31) % 32;
    const QString withEvents = withTelephoneEvent(sdp, pt);
    if (withEvents != sdp) checkLineEnds(withEvents, "withTelephoneEvent");
    FUZZ_CHECK(direction(withEvents) == before, "withTelephoneEvent changed the direction");
    FUZZ_CHECK(setupRole(withEvents) == role, "withTelephoneEvent changed the DTLS role");
    if (hasWellFormedAudioLine(sdp)) {
        FUZZ_CHECK(payloadType(withEvents, QStringLiteral("telephone-event"), 48000),
                   "telephone-event not added: " + show(withEvents));
        FUZZ_CHECK(same(withTelephoneEvent(withEvents, pt)) == same(withEvents),
                   "withTelephoneEvent twice differs");
    }

    const QStringList candidates{QStringLiteral("candidate:1 1 UDP 2122260223 127.0.0.1 50000 typ host"),
                                 QStringLiteral("a=candidate:2 1 UDP 1686052607 ::1 50002 typ srflx")};
    const QString withCands = withCandidates(sdp, candidates);
    if (withCands != sdp) checkLineEnds(withCands, "withCandidates");
    if (audio) FUZZ_CHECK(candidateCount(withCands) >= 2, "candidates not added: " + show(withCands));
    FUZZ_CHECK(same(withCandidates(withCands, candidates)) == same(withCands),
               "withCandidates twice differs");
    FUZZ_CHECK(direction(withCands) == before, "withCandidates changed the direction");

    const QString defaulted = withDefaultCandidate(withCands);
    if (defaulted != withCands) checkLineEnds(defaulted, "withDefaultCandidate");
    FUZZ_CHECK(same(withDefaultCandidate(defaulted)) == same(defaulted),
               "withDefaultCandidate twice differs: " + show(defaulted));
    FUZZ_CHECK(direction(defaulted) == direction(withCands), "withDefaultCandidate changed the direction");
    FUZZ_CHECK(candidateCount(defaulted) == candidateCount(withCands),
               "withDefaultCandidate changed candidates");
    return 0;
}
