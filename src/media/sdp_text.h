#pragma once

// Text edits of SDP that webrtcbin cannot be told to make itself: the
// direction of hold, telephone-event in every offer and answer, the DTLS role
// of later answers, the payload types a remote offer uses. They work on the
// first audio m-section; a call here has one.

#include "sip/media_session.h"
#include "sip/sdp_util.h"

#include <QList>
#include <QString>

#include <optional>

namespace softdesk::media::sdp {

using sip::MediaDirection;
// The offer/answer rule is the user agent's; the media engine applies it too.
using sip::answerDirection;
using sip::receives;
using sip::sends;

QString directionText(MediaDirection direction);
// The audio section's direction (its own attribute, else the session's, else
// sendrecv).
MediaDirection direction(const QString& sdp);
// Every direction attribute replaced by one in the audio section.
QString withDirection(const QString& sdp, MediaDirection direction);
// What the other side's direction allows us: sendonly there is recvonly here.
MediaDirection reversed(MediaDirection direction);

bool hasAudio(const QString& sdp);
// Payload type of a codec in the audio section; names compare
// case-insensitively, a clock rate of 0 matches any.
std::optional<int> payloadType(const QString& sdp, const QString& encoding, int clockRate = 0);
// RFC 4733 events of the audio section: a payload type at a clock rate.
struct TelephoneEvent {
    int payloadType = -1;
    int clockRate = 0;
    bool operator==(const TelephoneEvent&) const = default;
};
// What our offers carry, in our order: events at the audio's clock (Opus'
// 48 kHz), as RFC 4733 wants them, then at 8000 Hz, the only rate some peers
// offer or accept (baresip ties its events to no codec's clock).
QList<TelephoneEvent> offeredTelephoneEvents();
// The events we take from a far offer: at 48 kHz when it has them, else at
// 8000 Hz; none at another rate.
std::optional<TelephoneEvent> telephoneEvent(const QString& sdp);
// The events an answer settles: the first of ours it took, payload type and
// clock rate as we offered them.
std::optional<TelephoneEvent> answeredTelephoneEvent(const QString& answer,
                                                     const QList<TelephoneEvent>& offered);
// Adds telephone-event at the clock rate with events 0-15 under the payload
// type when the audio section has none at that rate yet.
QString withTelephoneEvent(const QString& sdp, int payloadType, int clockRate = 48000);
QString withTelephoneEvent(const QString& sdp, const TelephoneEvent& event);

// The o= line with our session id and version (user and address kept).
QString withOrigin(const QString& sdp, const QString& sessionId, qint64 version);

// "active", "passive", "actpass" or empty.
QString setupRole(const QString& sdp);
QString withSetupRole(const QString& sdp, const QString& role);

// Per-source attributes (a=ssrc, a=ssrc-group). webrtcbin makes a caps field
// of each in the far side's description and in our own answer, whose name
// holds the random source id: GLib keeps every such name for the life of the
// process, so every call would leave its names behind. With one audio stream
// webrtcbin needs none of them; the peer still gets ours.
QString withoutSourceAttributes(const QString& sdp);
// The audio section's per-source lines, with "a=".
QStringList sourceAttributes(const QString& sdp);
// Puts such lines back at the end of the audio section (before its
// candidates), those it does not hold yet.
QString withSourceAttributes(const QString& sdp, const QStringList& lines);

// The far side's description as webrtcbin takes it. webrtcbin cannot
// change a negotiated direction, so it always sees sendrecv (hold lives in
// the SDP text and the gate); it gets no per-source attributes (see
// withoutSourceAttributes); it reads the ICE credentials, the fingerprint
// and the setup role of each m-section there only, where peers that do not
// bundle (baresip, linphonec) may write them once for the session (RFC
// 8839, RFC 8122, RFC 4145); a description without mids loses its groups
// (linphonec answers with our BUNDLE line and no mid), and each
// m-section gets a mid, the one at its position in `mids` (the call's);
// it gets no Opus stereo parameters (see withoutOpusStereo).
// What a later description leaves out of what the call settled (see
// withTransportOf) comes from `earlier`, the far side's last description
// as webrtcbin was given it. Offers, answers and re-offers alike.
QString forWebrtcbin(const QString& remote, const QStringList& mids = {}, const QString& earlier = {});
// The Opus format parameters without stereo and sprop-stereo: they tell
// how the far side would like to receive and what it sends (RFC 7587),
// and webrtcbin, whose mono Opus does not match a far stereo=1, would make
// the section receive-only and send nothing (baresip offers stereo).
QString withoutOpusStereo(const QString& sdp);
// Each m-section without its own ICE credentials, fingerprint or setup role
// takes the session's, which go from the session level.
QString withTransportInMedia(const QString& sdp);
// Each m-section without ICE credentials, a fingerprint or a setup role
// takes those of the same m-section of `earlier`: linphonec leaves the
// fingerprint and the role out of its re-answers once DTLS is up (RFC 8842
// wants them in every description), and webrtcbin refuses such a one.
QString withTransportOf(const QString& sdp, const QString& earlier);
// A description without any mid, without its group attributes too: they
// name mids it does not have (RFC 8843 wants a mid in each bundled section).
QString withoutStrayGroups(const QString& sdp);

// Why a session could not answer a remote offer: it speaks Opus over
// DTLS-SRTP only, and webrtcbin refuses a description without ICE
// credentials, a DTLS fingerprint and a setup role for each m-section.
// Empty when it could. The check before ringing and the session's answer
// both use it.
QString unusableOffer(const QString& sdp);

// The mid of each m-section in order (empty where it has none).
QStringList mids(const QString& sdp);
// Whether any m-section has a mid.
bool hasMids(const QString& sdp);
// Every m-section without a mid gets one: the one at its position in
// `known` (those the call uses), else its index. webrtcbin refuses a
// description without them; peers that do not bundle send none.
QString withMids(const QString& sdp, const QStringList& known = {});
// Without mid and group attributes: the answer to an offer that has no
// mids must carry none (RFC 3264, RFC 5888).
QString withoutMids(const QString& sdp);

int candidateCount(const QString& sdp);
// Adds candidate lines (without "a=") missing from the audio section, and
// a=end-of-candidates.
QString withCandidates(const QString& sdp, const QStringList& candidates);

// Loopback and IPv6 link-local candidates ranked below every other one
// (libnice ranks them first). A far end checks the pairs in our order and
// may take the first that works whatever we nominate (baresip does): on
// one machine with a second interface, it then sent to our loopback
// address while we answered from the other, and its DTLS refused us.
QString withScopedCandidatesLast(const QString& sdp);

// Puts the default candidate (the best UDP one of component 1) into the
// audio section's c= line and m= port, as a non-trickle offer or answer
// should: peers that do not read ICE take 0.0.0.0 for hold.
QString withDefaultCandidate(const QString& sdp);

}  // namespace softdesk::media::sdp
