/*
 * Reads the few facts the call logic needs from raw SDP text and works out stream directions;
 * nothing here keeps state between calls. For an incoming INVITE, offerRejection() runs before the
 * phone rings. When the call is answered, sdpDirection() turns the offer into a direction, and
 * answerDirection() combines that with our own wish for the media engine.
 */
#include "sip/sdp_util.h"

#include <QList>
#include <QString>

namespace softdesk::sip {

// Attributes ahead of the first m= line go to `session`, those of the audio section to `audio`,
// and a repeated one overwrites the earlier. A session-level a=inactive with a=sendonly under
// m=audio gives SendOnly.
MediaDirection sdpDirection(const QByteArray& sdp) {
    std::optional<MediaDirection> session;
    std::optional<MediaDirection> audio;
    bool inAudio = false;
    bool inMedia = false;
    bool nullAddress = false;
    for (QByteArray line : sdp.split('\n')) {
        line = line.trimmed();
        if (line.startsWith("m=")) {
            if (inAudio) break;  // only the first audio stream matters
            inMedia = true;
            inAudio = line.startsWith("m=audio");
            continue;
        }
        // Skips sections placed before the audio, so that the direction of a video stream is not
        // taken for ours.
        if (inMedia && !inAudio) continue;
        std::optional<MediaDirection> d;
        if (line == "a=sendrecv")
            d = MediaDirection::SendRecv;
        else if (line == "a=sendonly")
            d = MediaDirection::SendOnly;
        else if (line == "a=recvonly")
            d = MediaDirection::RecvOnly;
        else if (line == "a=inactive")
            d = MediaDirection::Inactive;
        else if (line.startsWith("c=IN IP4 0.0.0.0"))
            nullAddress = true;
        if (d) (inAudio ? audio : session) = d;
    }
    if (nullAddress) return MediaDirection::Inactive;
    return audio.value_or(session.value_or(MediaDirection::SendRecv));
}

QByteArray directionAttribute(MediaDirection direction) {
    switch (direction) {
    case MediaDirection::SendRecv: return "a=sendrecv";
    case MediaDirection::SendOnly: return "a=sendonly";
    case MediaDirection::RecvOnly: return "a=recvonly";
    case MediaDirection::Inactive: return "a=inactive";
    }
    return "a=sendrecv";
}

bool sends(MediaDirection direction) {
    return direction == MediaDirection::SendRecv || direction == MediaDirection::SendOnly;
}

bool receives(MediaDirection direction) {
    return direction == MediaDirection::SendRecv || direction == MediaDirection::RecvOnly;
}

// The two sides mirror each other: we may send only if the offerer receives. Offered SendOnly and
// wanted SendRecv give RecvOnly; if we hold as well (wanted SendOnly), the result is Inactive.
MediaDirection answerDirection(MediaDirection offered, MediaDirection wanted) {
    const bool send = sends(wanted) && receives(offered);
    const bool receive = receives(wanted) && sends(offered);
    if (send && receive) return MediaDirection::SendRecv;
    if (send) return MediaDirection::SendOnly;
    if (receive) return MediaDirection::RecvOnly;
    return MediaDirection::Inactive;
}

MediaDirection answerDirection(MediaDirection remoteOffer, bool localHold) {
    // On hold we want to send only (RFC 3264 8.4).
    return answerDirection(remoteOffer, localHold ? MediaDirection::SendOnly : MediaDirection::SendRecv);
}

int offerRejection(const QByteArray& sdp, QString* reason) {
    auto refuse = [&](int code, const QString& text) {
        if (reason) *reason = text;
        return code;
    };
    QList<QByteArray> lines = sdp.split('\n');
    // Text ending in a line break splits into a last empty piece, which the check in the loop
    // would refuse as malformed.
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
        lines.removeLast();
    if (lines.isEmpty() || lines.first().trimmed() != "v=0")
        return refuse(400, QStringLiteral("the SDP does not start with v=0"));
    bool origin = false;
    bool usableAudio = false;
    for (QByteArray line : lines) {
        if (line.endsWith('\r')) line.chop(1);
        // Every line is <type>=<value> with a one-letter type (RFC 4566 5).
        if (line.size() < 2 || line[1] != '=' || line[0] < 'a' || line[0] > 'z')
            return refuse(400, QStringLiteral("malformed SDP line"));
        if (line.startsWith("o=")) origin = true;
        if (!line.startsWith("m=")) continue;
        // m=<media> <port>[/<count>] <proto> <fmt> ...
        const QList<QByteArray> parts = line.mid(2).simplified().split(' ');
        bool portOk = false;
        // "49170/2" is read as 49170. A missing port gives an empty string, which fails the
        // conversion and clears `portOk`.
        const int port = parts.value(1).split('/').value(0).toInt(&portOk);
        if (parts.size() < 4 || !portOk || port < 0 || port > 65535)
            return refuse(400, QStringLiteral("malformed m= line"));
        // Port 0 marks a stream as not in use (RFC 3264), so an offer with only such audio ends in
        // 488.
        if (parts[0] == "audio" && port != 0) usableAudio = true;
    }
    if (!origin) return refuse(400, QStringLiteral("the SDP has no o= line"));
    if (!usableAudio) return refuse(488, QStringLiteral("no audio stream offered"));
    return 0;
}

}  // namespace softdesk::sip
