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
            if (inAudio)
                break;  // only the first audio stream matters
            inMedia = true;
            inAudio = line.startsWith("m=audio");
            continue;
        }
        if (inMedia && !inAudio)
            continue;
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
        if (d)
            (inAudio ? audio : session) = d;
    }
    if (nullAddress)
        return MediaDirection::Inactive;
    return audio.value_or(session.value_or(MediaDirection::SendRecv));
}

QByteArray directionAttribute(MediaDirection direction) {
    switch (direction) {
        case MediaDirection::SendRecv:
            return "a=sendrecv";
        case MediaDirection::SendOnly:
            return "a=sendonly";
        case MediaDirection::RecvOnly:
            return "a=recvonly";
        case MediaDirection::Inactive:
            return "a=inactive";
    }
    return "a=sendrecv";
}

MediaDirection answerDirection(MediaDirection remoteOffer, bool localHold) {
    const bool remoteSends =
        remoteOffer == MediaDirection::SendRecv || remoteOffer == MediaDirection::SendOnly;
    const bool remoteReceives =
        remoteOffer == MediaDirection::SendRecv || remoteOffer == MediaDirection::RecvOnly;
    const bool send = remoteReceives;
    const bool receive = remoteSends && !localHold;
    if (send && receive)
        return MediaDirection::SendRecv;
    if (send)
        return MediaDirection::SendOnly;
    if (receive)
        return MediaDirection::RecvOnly;
    return MediaDirection::Inactive;
}

}  // namespace softdesk::sip
