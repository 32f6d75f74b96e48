#pragma once

// The little SDP this agent reads itself: the direction of the audio stream
// (RFC 3264 hold and resume). Everything else is the media engine's.

#include "sip/media_session.h"

#include <QByteArray>

namespace softdesk::sip {

// Direction of the first audio stream; the session-level attribute when the
// stream has none; sendrecv by default. A c= address of 0.0.0.0 (RFC 2543
// hold) reads as inactive.
MediaDirection sdpDirection(const QByteArray& sdp);
QByteArray directionAttribute(MediaDirection direction);
bool sends(MediaDirection direction);
bool receives(MediaDirection direction);
// The direction of an answer: what we want, limited by what the offer allows.
MediaDirection answerDirection(MediaDirection offered, MediaDirection wanted);
// Our direction in an answer to a remote offer, given whether we hold.
MediaDirection answerDirection(MediaDirection remoteOffer, bool localHold);

// Whether a remote offer can be answered at all, before any media is made:
// 400 for text that is not SDP, 488 when it offers no audio stream, 0 when
// it can (the media engine still checks its codecs).
int offerRejection(const QByteArray& sdp, QString* reason = nullptr);

}  // namespace softdesk::sip
