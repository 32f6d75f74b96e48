#include "sip/sdp_util.h"

#include <QList>

namespace softdesk::sip {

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

}  // namespace softdesk::sip
