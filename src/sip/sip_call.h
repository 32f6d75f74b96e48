#pragma once

// One call of the agent: an INVITE dialog (RFC 3261 12-15) with its media
// session, hold and resume by re-INVITE (RFC 3264 8.4), transfer by REFER
// (RFC 3515, Replaces per RFC 3891) and DTMF through the media session.

#include "sip/media_session.h"
#include "sip/sip_message.h"
#include "sip/sip_types.h"
#include "sip/sip_uri.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <memory>

namespace softdesk::sip {

class UserAgent;

class Call : public QObject {
    Q_OBJECT
public:
    enum class Direction { Incoming, Outgoing };

    ~Call() override;

    // Agent's id of the call: Call-ID followed by the caller's From tag.
    QString id() const { return _id; }
    Direction direction() const { return _direction; }
    // "INCOMING" / "OUTGOING"
    QString directionText() const;
    // The user part of the remote URI, and the remote display name.
    QString remoteIdentity() const { return _remote.uri.userText(); }
    QString remoteDisplayName() const { return _remote.displayName; }
    QByteArray remoteUri() const { return _remote.uri.toBytes(); }
    // Where the dialog's requests go (the far end's Contact).
    QByteArray remoteTarget() const { return _remoteTarget.toBytes(); }
    QString sipCallId() const { return QString::fromUtf8(_callId); }
    QString localTag() const { return QString::fromUtf8(_localTag); }
    QString remoteTag() const { return QString::fromUtf8(_remoteTag); }
    // The INVITE that started the call (received or sent).
    const SipMessage& initialRequest() const { return _initialRequest; }
    QByteArray initialRequestHeader(const QByteArray& name) const { return _initialRequest.header(name); }
    CallStateKind lastState() const { return _lastState; }
    bool isEstablished() const { return _phase == Phase::Confirmed; }
    bool isEnded() const { return _phase == Phase::Terminated; }
    bool isOnLocalHold() const { return _localHold; }
    bool isOnRemoteHold() const { return _remoteHold; }
    bool isMuted() const { return _muted; }
    MediaSession* mediaSession() const { return _media.get(); }

    // Answers a ringing incoming call.
    bool answer(const CallOptions& options);
    // Ends the call whatever its phase: reject (incoming, unanswered), CANCEL
    // (outgoing, unanswered) or BYE. A status code is used for a rejection
    // (300..699); otherwise 480 rejects.
    bool terminate(std::optional<int> statusCode = std::nullopt, QString reasonPhrase = {});
    bool hangup() { return terminate(); }
    bool hold();
    bool unhold();
    // Local only: stops sending audio without any signalling.
    void mute();
    void unmute();
    bool sendDtmf(const QString& tones, int durationMs = 100, int interToneGapMs = 70);
    // REFER within the dialog; the target is a number/user or a SIP URI.
    bool refer(const QString& target, const ReferOptions& options = {});
    // How a REFER we took goes (RFC 3515 2.4.4): a NOTIFY whose sipfrag is
    // the status line `code` `reason`; a final code ends the subscription.
    bool notifyRefer(int code, const QByteArray& reason);

private:
    friend class UserAgent;
    enum class Phase { Initial, Calling, Early, WaitingAck, Confirmed, Terminated };

    Call(UserAgent* ua, Direction direction);

    // Outgoing
    QCoro::Task<> startOutgoing(SipUri target, CallOptions options);
    void sendInvite(const QByteArray& sdp);
    void onInviteResponse(const SipMessage* response, const QString& error);
    void sendCancel();
    void sendAck(const SipMessage& response, const QByteArray& body = {});
    // Incoming
    void startIncoming(const SipMessage& invite);
    QCoro::Task<> doAnswer(CallOptions options);
    void sendInviteResponse(int code, const QByteArray& reason = {}, const QByteArray& sdp = {});
    // 406 to an INVITE whose Accept leaves out SDP.
    void refuseNotAcceptable(const SipMessage& invite);
    void onCancel(const SipMessage& cancel);
    void onAck(const SipMessage& ack);
    void retransmit2xx();
    // In-dialog
    void onInDialogRequest(const SipMessage& request);
    QCoro::Task<> onReinvite(SipMessage request);
    // Our 2xx to a re-INVITE: an answer, or an offer (`offer`) whose answer
    // comes in the ACK.
    void sendReinviteAnswer(const SipMessage& request, const QByteArray& sdp, bool offer);
    void onBye(const SipMessage& request);
    void onNotify(const SipMessage& request);
    QCoro::Task<> sendReinvite(bool holdChange);
    void onReinviteResponse(const SipMessage* response, const QString& error, QByteArray branch);
    SipMessage makeInDialogRequest(const QByteArray& method);
    // `reason`: an RFC 3326 Reason value, for a BYE that is no hang-up.
    void sendBye(const QByteArray& reason = {});
    void onTransportLost();
    // The agent is on a new connection: the far end learns our new address
    // (an UPDATE where it allows one, else a re-INVITE with our Contact), and
    // we learn its own from the answer.
    void refreshTarget();
    void sendTargetRefresh();
    void onTargetRefreshFailed(const SipMessage* response);
    void onMediaFailed(const QString& reason);
    // Ends the call for its media: `why` goes to the log, `byeReason` (an
    // RFC 3326 value) into the BYE, so the far end and the server can tell
    // it from a hang-up.
    void endForMedia(const QString& why, const QByteArray& byeReason);
    // The call is answered: its media must be up within the bound.
    void watchMediaConnection();
    // The call is confirmed: from now on a silent far end ends it.
    void onConfirmed();
    // Hands the remote SDP answer to the media session without waiting. When
    // the session refuses it: logs `failure` and the reason at `level` (no
    // line when `failure` is empty) and, with `hangUp`, ends the call (488).
    void applyRemoteAnswer(const QByteArray& sdp, LogLevel level, const QString& failure, bool hangUp);
    // Sends a hold or resume asked for while an exchange was unsettled.
    void sendPendingHoldChange();

    MediaDirection localDirection() const;
    // Sets our hold and the media's with it (a hold or resume that failed).
    void setLocalHold(bool onHold);
    void setRemoteTarget(const SipMessage& message);
    bool createMedia(const QList<IceServer>& iceServers);
    void report(CallState state);
    void finish(CallStateKind kind, const QString& originator, const QString& cause,
                std::optional<int> code = std::nullopt);
    void log(LogLevel level, const QString& text) const;

    QPointer<UserAgent> _ua;
    Direction _direction;
    Phase _phase = Phase::Initial;
    CallStateKind _lastState = CallStateKind::None;
    QString _id;
    QByteArray _callId;
    QByteArray _localTag;
    QByteArray _remoteTag;
    NameAddr _local;
    NameAddr _remote;
    SipUri _remoteTarget;
    QList<QByteArray> _routeSet;
    quint32 _localCseq = 0;
    quint32 _remoteCseq = 0;
    SipMessage _initialRequest;
    std::unique_ptr<MediaSession> _media;
    CallOptions _options;

    // Outgoing INVITE client transaction
    QByteArray _inviteBranch;
    SipMessage _lastInvite;
    bool _provisionalSeen = false;
    bool _cancelPending = false;
    bool _remoteAnswerApplied = false;
    int _authAttempts = 0;
    // The last ACK of a 2xx and its branch, sent again for a retransmission.
    SipMessage _lastAck;
    QByteArray _ackBranch;
    // Incoming INVITE server transaction and our 2xx
    QByteArray _final2xx;
    QTimer _retransmitTimer;
    QTimer _ackTimer;
    int _retransmitIntervalMs = 0;
    bool _offerIn2xx = false;  // INVITE without SDP: our offer went in the 2xx
    // The peer's offer we answered last and our answer, while that exchange
    // is the session's latest; an identical re-offer gets the same answer.
    QByteArray _answeredOffer;
    QByteArray _lastAnswer;
    bool _answering = false;

    bool _localHold = false;
    bool _remoteHold = false;
    bool _muted = false;
    bool _reinviteInProgress = false;
    bool _pendingHoldChange = false;
    // Remote answers the media engine is still taking in: until they are
    // in, it refuses a new offer, so a hold or resume waits for them.
    int _answersSettling = 0;
    QTimer _glareTimer;
    QTimer _mediaConnectTimer;
    QByteArray _reinviteOfferBranch;
    // Whether the far end takes UPDATE (its Allow in the dialog's INVITE or
    // 2xx), and the retries of a target refresh after a reconnect.
    bool _peerAllowsUpdate = false;
    int _refreshAttempts = 0;
    QTimer _refreshRetryTimer;
    bool _referPending = false;
    bool _referIsBlind = false;
    bool _referConcluded = false;
};

}  // namespace softdesk::sip
