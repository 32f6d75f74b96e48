/*
 * Runs one SIP call from its first INVITE to its end, and passes the SDP it receives to a
 * MediaSession. `_phase` decides what a message or user action may do: Initial, Calling and Early
 * before the answer, WaitingAck after our own 2xx, then Confirmed and Terminated. Media work runs
 * in coroutines and reports can run listener code, so the steps after them check again that the
 * call exists or that its phase still fits. `_final2xx`, `_reinviteInProgress` and
 * `_answersSettling` keep offer/answer exchanges apart; a hold change that meets one waits in
 * `_pendingHoldChange`.
 */
#include "sip/sip_call.h"

#include "sip/sdp_util.h"
#include "sip/user_agent.h"

namespace softdesk::sip {

namespace {

// Caller ids past these bounds are refused before they ring. Real ones can
// be long (carriers' tel parameters such as ";npdi;rn=...;phone-context=...",
// RFC 4475's valid 115-character user part): these only stop abuse, and what
// is shown is bounded where it is shown.
constexpr qsizetype kSipCallMaxCallerUser = 2048;
constexpr qsizetype kSipCallMaxCallerName = 2048;

// Exact codes are matched first, then the 3xx range as a group: 486 gives "Busy", 302
// "Redirected", and a code without an entry, such as 500, the general text at the end.
QString failureCause(int code) {
    switch (code) {
    case 486:
    case 600: return QStringLiteral("Busy");
    case 404:
    case 604: return QStringLiteral("Not Found");
    case 408: return QStringLiteral("Request Timeout");
    case 480:
    case 410: return QStringLiteral("Unavailable");
    case 484: return QStringLiteral("Address Incomplete");
    case 487: return QStringLiteral("Canceled");
    case 488:
    case 606: return QStringLiteral("Incompatible SDP");
    case 401:
    case 407: return QStringLiteral("Authentication Error");
    case 403:
    case 603: return QStringLiteral("Rejected");
    default: break;
    }
    if (code >= 300 && code < 400) return QStringLiteral("Redirected");
    return QStringLiteral("SIP Failure Code");
}

// RFC 3326 Reasons of a BYE we send for the media rather than the user.
constexpr char kReasonMediaFailed[] = "SIP ;cause=500 ;text=\"Media Failed\"";
constexpr char kReasonNoMedia[] = "SIP ;cause=408 ;text=\"No Media\"";
constexpr char kReasonMediaNotConnected[] = "SIP ;cause=408 ;text=\"Media Not Connected\"";

// Needs both a body and the type, so an empty body labelled as SDP counts as no offer. The prefix
// match lets parameters follow the type.
bool isSdp(const SipMessage& m) {
    return !m.body().isEmpty() && m.header("Content-Type").toLower().startsWith("application/sdp");
}

// Whether the sender takes SDP, which every answer of ours to an INVITE
// carries (RFC 3261 20.1: no Accept means SDP, an empty one means nothing).
bool acceptsSdp(const SipMessage& request) {
    if (!request.hasHeader("Accept")) return true;
    for (const QByteArray& value : request.headerValues("Accept")) {
        // Parameters are cut off before comparing: "application/sdp;level=1" is matched as
        // "application/sdp".
        const QByteArray range = value.split(';').value(0).trimmed().toLower();
        if (range == "application/sdp" || range == "application/*" || range == "*/*") return true;
    }
    return false;
}

// Whether the sender lists `method` in its Allow header.
bool allowsMethod(const SipMessage& message, const QByteArray& method) {
    // Allow may appear several times, each time with a comma-separated list, hence two loops. The
    // items are upper-cased, so `method` must be given in upper case.
    for (const QByteArray& value : message.headerValues("Allow"))
        for (const QByteArray& item : SipMessage::splitValues(value))
            if (item.trimmed().toUpper() == method) return true;
    return false;
}

}  // namespace

// The five timers are single shot: one start gives one wait, and a repeated action such as
// retransmit2xx() has to restart its own. `this` is the context of the connections, so Qt drops
// them with the call.
Call::Call(UserAgent* ua, Direction direction) : QObject(ua), _ua(ua), _direction(direction) {
    for (QTimer* t :
         {&_retransmitTimer, &_ackTimer, &_glareTimer, &_refreshRetryTimer, &_mediaConnectTimer}) {
        t->setSingleShot(true);
        t->setTimerType(Qt::PreciseTimer);
    }
    connect(&_retransmitTimer, &QTimer::timeout, this, &Call::retransmit2xx);
    connect(&_ackTimer, &QTimer::timeout, this, [this] {
        // No ACK for our 2xx (RFC 3261 13.3.1.4): end the dialog.
        _retransmitTimer.stop();
        _final2xx.clear();
        log(LogLevel::Warning, QStringLiteral("Call: no ACK"));
        // The BYE goes out before finish(), whose report runs listener code that may delete the
        // call.
        sendBye();
        finish(CallStateKind::Ended, QStringLiteral("remote"), QStringLiteral("No ACK"));
    });
    connect(&_glareTimer, &QTimer::timeout, this, [this] {
        // sendReinvite() reads `_localHold` when the timer fires, so the retry asks for the hold
        // state wanted by then, not for the one in the refused attempt.
        auto task = sendReinvite(true);
        Q_UNUSED(task)
    });
    connect(&_refreshRetryTimer, &QTimer::timeout, this, &Call::sendTargetRefresh);
    connect(&_mediaConnectTimer, &QTimer::timeout, this, [this] {
        // A session that cannot tell its state reports itself connected, and is therefore not hung
        // up by this timer.
        if (_phase == Phase::Terminated || !_media || _media->isConnected()) return;
        endForMedia(QStringLiteral("not connected %1 ms after the answer")
                        .arg(_ua ? _ua->settings().timers.mediaConnectMs : 0),
                    kReasonMediaNotConnected);
    });
}

Call::~Call() {
    // Covers a call destroyed without finish(). After finish() this is a second close(), which the
    // MediaSession interface permits.
    if (_media) _media->close();
}

QString Call::directionText() const {
    return _direction == Direction::Incoming ? QStringLiteral("INCOMING") : QStringLiteral("OUTGOING");
}

void Call::log(LogLevel level, const QString& text) const {
    if (_ua) _ua->log(level, QStringLiteral("[%1] ").arg(_id) + text);
}

// The listener behind reportCall() may end or delete the call. A caller that goes on using the
// call afterwards must hold a QPointer and test it first.
void Call::report(CallState state) {
    _lastState = state.state;
    if (_ua) _ua->reportCall(this, state);
}

// Ends the call once: the first cause wins and later calls return at the phase check. The phase
// changes before the media is closed, so anything the closing sets off finds the call already
// over. The report stays last because the call may not outlive it.
void Call::finish(CallStateKind kind, const QString& originator, const QString& cause,
                  std::optional<int> code) {
    if (_phase == Phase::Terminated) return;
    _phase = Phase::Terminated;
    _retransmitTimer.stop();
    _ackTimer.stop();
    _glareTimer.stop();
    _refreshRetryTimer.stop();
    _mediaConnectTimer.stop();
    if (_media) _media->close();
    // The agent keeps ended calls readable a while (identity, headers): the
    // bodies and the copies only the live dialog sent again go now. A
    // CANCEL still to be sent needs the INVITE's headers.
    _final2xx.clear();
    _answeredOffer.clear();
    _lastAnswer.clear();
    _initialRequest.setBody({});
    // This is the case of terminate() before a provisional response. The next 1xx makes
    // onInviteResponse() call sendCancel(), which copies the Request-URI, Route, From, To and CSeq
    // number from `_lastInvite`.
    if (_cancelPending)
        _lastInvite.setBody({});
    else
        _lastInvite = SipMessage();
    if (_ua) _ua->callEnded(this);
    CallState state;
    state.state = kind;
    state.originator = originator;
    state.cause = cause;
    state.causeCode = code;
    report(state);
}

// Makes the session on the first call and keeps it afterwards. Servers given for this call replace
// the configured list as a whole; only an empty list falls back to the settings. On false the
// callers end the call with "WebRTC Error".
bool Call::createMedia(const QList<IceServer>& iceServers) {
    if (_media) return true;
    if (!_ua) return false;
    MediaSessionConfig config;
    config.iceServers = iceServers.isEmpty() ? _ua->settings().iceServers : iceServers;
    _media = _ua->_mediaFactory.createSession(config);
    if (!_media) return false;
    connect(_media.get(), &MediaSession::failed, this, &Call::onMediaFailed);
    // A far end that went silent for good is gone: the call ends with a BYE
    // and says so, as when its media failed. Only a confirmed call: a ring
    // with early media may be silent throughout.
    connect(_media.get(), &MediaSession::mediaInactive, this, [this] {
        if (_phase != Phase::Confirmed) return;
        endForMedia(QStringLiteral("nothing received from the far end"), kReasonNoMedia);
    });
    // Media that connects within the bound cancels the wait. Media that connected earlier is
    // caught by the isConnected() test in watchMediaConnection().
    connect(_media.get(), &MediaSession::connected, &_mediaConnectTimer, &QTimer::stop);
    return true;
}

// Bounds the time from the answer to flowing media. A session already connected is skipped, since
// its connected() signal has passed and would not stop the timer. A negative setting counts as 0,
// so the timer fires on the next pass of the event loop.
void Call::watchMediaConnection() {
    if (!_ua || !_media || _media->isConnected() || _phase == Phase::Terminated) return;
    _mediaConnectTimer.start(std::max(0, _ua->settings().timers.mediaConnectMs));
}

// Runs when the handshake is complete: after our ACK on an outgoing call, on the peer's ACK on an
// incoming one. onBye() leaves it out, as it confirms a call only to end it at once.
void Call::onConfirmed() {
    if (_media) _media->watchInactivity();
}

// The direction for offers of our own: holding alone gives SendOnly, being held alone RecvOnly,
// both Inactive. Answers use answerDirection() instead, since they are bound by the peer's offer.
MediaDirection Call::localDirection() const {
    if (_localHold) return _remoteHold ? MediaDirection::Inactive : MediaDirection::SendOnly;
    return _remoteHold ? MediaDirection::RecvOnly : MediaDirection::SendRecv;
}

// Takes the first Contact as the address for our later requests in the dialog. If there is none,
// or it cannot be parsed, the previous target stays in use.
void Call::setRemoteTarget(const SipMessage& message) {
    const QList<QByteArray> contacts = message.headerValues("Contact");
    if (contacts.isEmpty()) return;
    if (auto na = NameAddr::parse(contacts.first())) _remoteTarget = na->uri;
}

// ---- outgoing ----

QCoro::Task<> Call::startOutgoing(SipUri target, CallOptions options) {
    // The call may be deleted, or hung up by the user, during the report and while the offer is
    // gathered. The pointer and the phase are therefore checked after both, and no INVITE goes out
    // for a call that is over.
    QPointer<Call> self(this);
    _options = options;
    _callId = randomToken(22);
    _localTag = randomToken(10);
    // Call-ID followed by the caller's tag: ours here, the peer's in startIncoming(). Both
    // directions build the id alike.
    _id = QString::fromUtf8(_callId + _localTag);
    _local.uri = _ua->_aor;
    _local.displayName = _ua->settings().displayName;
    _local.setParam("tag", _localTag);
    _remote.uri = target;
    _remoteTarget = target;
    report({CallStateKind::CallInitiation, std::nullopt, {}, QStringLiteral("local"), std::nullopt});
    if (!self || _phase == Phase::Terminated) co_return;
    if (!createMedia(options.iceServers)) {
        finish(CallStateKind::Failed, QStringLiteral("local"), QStringLiteral("WebRTC Error"));
        co_return;
    }
    QString sdp;
    try {
        auto createOfferTask = _media->createOffer(MediaDirection::SendRecv);
        sdp = co_await std::move(createOfferTask);
    } catch (const std::exception& e) {
        if (!self) co_return;
        log(LogLevel::Error, QStringLiteral("Call: offer failed: ") + QString::fromUtf8(e.what()));
        finish(CallStateKind::Failed, QStringLiteral("local"), QStringLiteral("WebRTC Error"));
        co_return;
    }
    if (!self || _phase == Phase::Terminated) co_return;
    sendInvite(sdp.toUtf8());
}

// Sends the first INVITE only; re-INVITEs are built by makeInDialogRequest(). The To header has no
// tag yet, because the peer chooses it in its response.
void Call::sendInvite(const QByteArray& sdp) {
    SipMessage invite = SipMessage::request("INVITE", _remoteTarget.toBytes());
    invite.addHeader("From", _local.toBytes());
    invite.addHeader("To", _remote.toBytes());
    invite.addHeader("Call-ID", _callId);
    invite.addHeader("CSeq", QByteArray::number(++_localCseq) + " INVITE");
    invite.addHeader("Contact", _ua->contactHeader());
    invite.addHeader("Allow", _ua->allowHeader());
    invite.addHeader("Supported", "replaces");
    for (const auto& h : _options.extraHeaders)
        invite.addHeader(h.first.toUtf8(), h.second.toUtf8());
    invite.setBody(sdp, "application/sdp");
    // Kept for what must match this INVITE later: the retry with credentials in onInviteResponse()
    // and a CANCEL. `_initialRequest` keeps the first INVITE even when a later one replaces
    // `_lastInvite`.
    _lastInvite = invite;
    if (_initialRequest.method().isEmpty()) _initialRequest = invite;
    QPointer<Call> self(this);
    const bool sent = _ua->sendRequest(
        invite,
        [self](const SipMessage* response, const QString& error) {
            if (self) self->onInviteResponse(response, error);
        },
        &_inviteBranch);
    if (!sent) {
        finish(CallStateKind::Failed, QStringLiteral("system"), QStringLiteral("Connection Error"));
        return;
    }
    // Only a call still in Initial moves to Calling. If sending already led to another phase, that
    // one must not be overwritten.
    if (_phase == Phase::Initial) {
        _phase = Phase::Calling;
        report({CallStateKind::Connecting, std::nullopt, {}, QStringLiteral("local"), std::nullopt});
    }
}

// A CANCEL has to match its INVITE (RFC 3261 9.1), so the headers come from `_lastInvite` and the
// branch from `_inviteBranch`. An INVITE with "2 INVITE" is cancelled with "2 CANCEL", and
// `_localCseq` does not advance. Clearing `_cancelPending` keeps a further provisional response
// from sending a second one.
void Call::sendCancel() {
    if (!_ua) return;
    _cancelPending = false;
    SipMessage cancel = SipMessage::request("CANCEL", _lastInvite.requestUri());
    for (const QByteArray& route : _lastInvite.headerValues("Route"))
        cancel.addHeader("Route", route);
    cancel.addHeader("From", _lastInvite.header("From"));
    cancel.addHeader("To", _lastInvite.header("To"));
    cancel.addHeader("Call-ID", _callId);
    cancel.addHeader("CSeq", QByteArray::number(_lastInvite.cseq()) + " CANCEL");
    _ua->sendRequest(cancel, {}, nullptr, _inviteBranch);
}

void Call::sendAck(const SipMessage& response, const QByteArray& body) {
    if (!_ua) return;
    // A retransmitted 2xx gets the very ACK it had before, branch included:
    // the peer takes it for a retransmission, not for a new request it does
    // not expect (RFC 3261 13.2.2.4).
    if (!_ackBranch.isEmpty() && _lastAck.cseq() == response.cseq()) {
        _ua->sendRequest(_lastAck, {}, nullptr, _ackBranch);
        return;
    }
    // The ACK of a 2xx is a request of its own, sent to the remote target along the route set. It
    // repeats the CSeq number of the INVITE, so it is not built by makeInDialogRequest(), which
    // would count up.
    SipMessage ack = SipMessage::request("ACK", _remoteTarget.toBytes());
    for (const QByteArray& route : _routeSet)
        ack.addHeader("Route", route);
    ack.addHeader("From", _local.toBytes());
    ack.addHeader("To", _remote.toBytes());
    ack.addHeader("Call-ID", _callId);
    ack.addHeader("CSeq", QByteArray::number(response.cseq()) + " ACK");
    if (!body.isEmpty()) ack.setBody(body, "application/sdp");
    _lastAck = ack;
    // sendRequest() stores the new branch here. With `_lastAck` it lets a repeated 2xx be
    // recognised by its CSeq number and answered with the same ACK.
    _ackBranch.clear();
    _ua->sendRequest(ack, {}, &_ackBranch);
}

// Handles the responses to the first INVITE and to its retry with credentials, also those arriving
// after the user gave up. A null `response` means that none came, and `error` then says why; only
// a time-out is given the code 408.
void Call::onInviteResponse(const SipMessage* response, const QString& error) {
    if (!response) {
        if (_phase != Phase::Terminated) {
            const bool timeout = error == QLatin1String("Request Timeout");
            finish(CallStateKind::Failed, QStringLiteral("system"), error,
                   timeout ? std::optional<int>(408) : std::nullopt);
        }
        return;
    }
    const int code = response->statusCode();
    const QByteArray toTag = headerParam(response->header("To"), "tag");
    if (code >= 200 && code < 300) {
        if (_phase == Phase::Confirmed || (_phase == Phase::Terminated && !_remoteTag.isEmpty())) {
            sendAck(*response);  // retransmitted 2xx
            return;
        }
        _remoteTag = toTag;
        _remote.setParam("tag", toTag);
        setRemoteTarget(*response);
        _peerAllowsUpdate = allowsMethod(*response, "UPDATE");
        // The caller uses Record-Route in reverse order (RFC 3261 12.1.2), which prepend()
        // achieves: received A, B becomes B, A. The called side, in startIncoming(), keeps the
        // order as received.
        _routeSet.clear();
        for (const QByteArray& rr : response->headerValues("Record-Route"))
            _routeSet.prepend(rr);
        if (_phase == Phase::Terminated || _cancelPending) {
            // Answered after we gave up: confirm and end it at once.
            _cancelPending = false;
            sendAck(*response);
            sendBye();
            return;
        }
        _phase = Phase::Confirmed;
        QPointer<Call> self(this);
        report({CallStateKind::Accepted, code, QString::fromUtf8(response->reasonPhrase()),
                QStringLiteral("remote"), std::nullopt});
        if (!self || _phase == Phase::Terminated) return;
        sendAck(*response);
        // One offer takes one answer: if a provisional response already brought it, the SDP of the
        // 2xx is passed over.
        if (!_remoteAnswerApplied && isSdp(*response) && _media) {
            _remoteAnswerApplied = true;
            applyRemoteAnswer(response->body(), LogLevel::Error, QStringLiteral("Call: bad answer: "), true);
            if (!self || _phase == Phase::Terminated) return;
        }
        onConfirmed();
        // The remote answer is applied in a coroutine that may still be running here. The call is
        // confirmed without waiting for it, and this timer bounds the time until media connects.
        watchMediaConnection();
        report({CallStateKind::Confirmed, std::nullopt, {}, QStringLiteral("local"), std::nullopt});
        return;
    }
    if (code < 200) {
        _provisionalSeen = true;
        if (_cancelPending) {
            // Given up before any provisional response: CANCEL now (RFC 3261 9.1).
            sendCancel();
            return;
        }
        if (_phase == Phase::Terminated) return;
        // 100 comes from the next hop and says nothing about ringing, so it is not reported. It
        // has still set `_provisionalSeen`, which allows terminate() to send a CANCEL at once.
        if (code == 100) return;
        // Only the first tagged provisional response sets the tag here. The 2xx sets it again,
        // because a forked INVITE may be answered by a different party than the one that rang.
        if (!toTag.isEmpty() && _remoteTag.isEmpty()) {
            _remoteTag = toTag;
            _remote.setParam("tag", toTag);
        }
        _phase = Phase::Early;
        if (!_remoteAnswerApplied && isSdp(*response) && _media) {
            // Early media: the 183's SDP is the answer (RFC 3261 13.2.1).
            _remoteAnswerApplied = true;
            applyRemoteAnswer(response->body(), LogLevel::Warning, QStringLiteral("Call: bad early answer: "),
                              false);
        }
        CallState state{CallStateKind::Progress, code, QString::fromUtf8(response->reasonPhrase()),
                        QStringLiteral("remote"), code};
        report(state);
        return;
    }
    if (_phase == Phase::Terminated) return;
    if ((code == 401 || code == 407) && _ua) {
        // authorize() works on a copy, so a refusal leaves `_lastInvite` as it was. On success the
        // copy's CSeq number becomes our counter, and the copy replaces `_lastInvite` so that a
        // CANCEL matches it. `_provisionalSeen` is reset because the retry is a new transaction,
        // and a CANCEL must wait for its first provisional response again.
        SipMessage retry = _lastInvite;
        if (_ua->authorize(retry, *response, _authAttempts)) {
            _localCseq = retry.cseq();
            _lastInvite = retry;
            _provisionalSeen = false;
            QPointer<Call> self(this);
            const bool sent = _ua->sendRequest(
                retry,
                [self](const SipMessage* r, const QString& e) {
                    if (self) self->onInviteResponse(r, e);
                },
                &_inviteBranch);
            if (!sent)
                finish(CallStateKind::Failed, QStringLiteral("system"), QStringLiteral("Connection Error"));
            return;
        }
    }
    // A 401 or 407 also ends here when authorize() declines, and is then reported as
    // "Authentication Error".
    finish(CallStateKind::Failed, QStringLiteral("remote"), failureCause(code), code);
}

// ---- incoming ----

void Call::startIncoming(const SipMessage& invite) {
    // Dialog state is taken from the INVITE with the roles turned round: its From is our remote
    // side, its To our local one, to which we add our own tag. Its CSeq number becomes the mark
    // that later requests from the peer must exceed.
    _initialRequest = invite;
    _callId = invite.callId();
    _inviteBranch = invite.topViaBranch();
    _remoteCseq = invite.cseq();
    _localTag = randomToken(10);
    _remote = NameAddr::parse(invite.header("From")).value_or(NameAddr{});
    _remoteTag = _remote.param("tag");
    _local = NameAddr::parse(invite.header("To")).value_or(NameAddr{});
    _local.setParam("tag", _localTag);
    _id = QString::fromUtf8(_callId + _remoteTag);
    _routeSet = invite.headerValues("Record-Route");
    _phase = Phase::Early;
    // A call refused before it rings is still a call that came: the agent
    // tells its listener of it.
    auto refuse = [this, &invite](int code, const QByteArray& reason = {}) {
        // 406 has a path of its own because its response also names the type we do accept.
        if (code == 406)
            refuseNotAcceptable(invite);
        else
            _ua->reply(invite, code, reason);
        // Sets the end by hand instead of through finish(): no CallState was reported for this
        // call yet, and the listener hears of it through reportRefusedCall() alone.
        _phase = Phase::Terminated;
        _ua->callEnded(this);
        _ua->reportRefusedCall(invite, code);
    };
    const QList<QByteArray> contacts = invite.headerValues("Contact");
    // A Contact that is present but cannot be parsed is refused from old senders too; only a
    // missing one may be replaced by the From address.
    auto contact = contacts.isEmpty() ? std::nullopt : NameAddr::parse(contacts.first());
    // An RFC 2543 sender (no magic cookie in its branch) may leave Contact
    // out: its dialog's requests then go to its From address.
    if (!contact && contacts.isEmpty() && !_inviteBranch.startsWith("z9hG4bK")) contact = _remote;
    if (!contact) {
        refuse(400, "Missing Contact");
        return;
    }
    _remoteTarget = contact->uri;
    _peerAllowsUpdate = allowsMethod(invite, "UPDATE");
    // RFC 3261 21.4.1: a request whose From we will not take is a bad request.
    if (_remote.uri.userText().size() > kSipCallMaxCallerUser ||
        _remote.displayName.size() > kSipCallMaxCallerName) {
        log(LogLevel::Warning, QStringLiteral("Call: refused a caller id of %1 characters")
                                   .arg(_remote.uri.userText().size() + _remote.displayName.size()));
        refuse(400, "Caller Id Too Long");
        return;
    }
    if (!acceptsSdp(invite)) {
        refuse(406);
        return;
    }
    // An INVITE without a body passes this check. doAnswer() then puts an offer of our own into
    // the 200 and the caller answers it in the ACK.
    if (!invite.body().isEmpty() && !isSdp(invite)) {
        refuse(415);
        return;
    }
    if (isSdp(invite)) {
        // An offer we could never answer is refused before it rings.
        QString reason;
        // The text is checked first, giving 400 or 488. Only an offer that passes is shown to the
        // media factory, where a non-empty reason, such as no common codec, also becomes 488.
        int code = offerRejection(invite.body(), &reason);
        if (!code) {
            reason = _ua->_mediaFactory.unusableOffer(invite.body());
            if (!reason.isEmpty()) code = 488;
        }
        if (code) {
            log(LogLevel::Warning, QStringLiteral("Call: refused the offer (%1): ").arg(code) + reason);
            refuse(code);
            return;
        }
    }
    sendInviteResponse(100);
    QPointer<Call> self(this);
    report({CallStateKind::CallInitiation, std::nullopt, {}, QStringLiteral("remote"), std::nullopt});
    // The listener may have refused, answered or deleted the call during the report. A 180 is then
    // out of place, as it could follow the final response.
    if (!self || _phase != Phase::Early || _answering) return;
    sendInviteResponse(180);
    report({CallStateKind::Progress, 180, QStringLiteral("Ringing"), QStringLiteral("local"), 180});
}

// Serves the first INVITE as well as re-INVITEs, so it takes the request as an argument and does
// not touch the phase.
void Call::refuseNotAcceptable(const SipMessage& invite) {
    SipMessage response = _ua->makeResponse(invite, 406, {}, _localTag);
    response.addHeader("Accept", "application/sdp");
    _ua->sendResponse(invite, response);
}

// Answers the first INVITE from the kept `_initialRequest`, so it can be called long after
// startIncoming() returned. The code decides the content: 100 goes without our tag; 180 carries
// the tag, Record-Route and Contact; 200 adds Allow, Supported and the SDP; 486 has the tag only.
void Call::sendInviteResponse(int code, const QByteArray& reason, const QByteArray& sdp) {
    if (!_ua) return;
    SipMessage response =
        _ua->makeResponse(_initialRequest, code, reason, code > 100 ? _localTag : QByteArray());
    if (code > 100 && code < 300) {
        for (const QByteArray& rr : _initialRequest.headerValues("Record-Route"))
            response.addHeader("Record-Route", rr);
        response.addHeader("Contact", _ua->contactHeader());
    }
    if (code >= 200 && code < 300) {
        response.addHeader("Allow", _ua->allowHeader());
        response.addHeader("Supported", "replaces");
        response.setBody(sdp, "application/sdp");
    }
    _ua->sendResponse(_initialRequest, response);
    if (code >= 200 && code < 300) {
        _final2xx = response.toBytes();
        _phase = Phase::WaitingAck;
        _retransmitIntervalMs = _ua->settings().timers.t1Ms;
        _retransmitTimer.start(_retransmitIntervalMs);
        _ackTimer.start(_ua->settings().timers.transactionTimeoutMs);
    }
}

bool Call::answer(const CallOptions& options) {
    if (_direction != Direction::Incoming || _phase != Phase::Early || _answering) {
        log(LogLevel::Warning, QStringLiteral("Call:answer: not a ringing incoming call"));
        return false;
    }
    // The phase stays Early while the media engine works, so this flag is what refuses a second
    // answer(). The true returned below only says that answering began; a media failure arrives
    // later as a report.
    _answering = true;
    auto task = doAnswer(options);
    Q_UNUSED(task)
    return true;
}

// Gets the SDP for the 200: an answer to the caller's offer or, without one, an offer of ours
// whose answer onAck() applies. The caller may cancel while the media engine works; the phase is
// then no longer Early, and neither 200 nor 488 is sent.
QCoro::Task<> Call::doAnswer(CallOptions options) {
    QPointer<Call> self(this);
    _options = options;
    if (!createMedia(options.iceServers)) {
        sendInviteResponse(500);
        finish(CallStateKind::Failed, QStringLiteral("local"), QStringLiteral("WebRTC Error"), 500);
        co_return;
    }
    QString sdp;
    try {
        if (isSdp(_initialRequest)) {
            auto createAnswerTask =
                _media->createAnswer(QString::fromUtf8(_initialRequest.body()),
                                     answerDirection(sdpDirection(_initialRequest.body()), false));
            sdp = co_await std::move(createAnswerTask);
        } else {
            auto createOfferTask = _media->createOffer(MediaDirection::SendRecv);
            sdp = co_await std::move(createOfferTask);
            _offerIn2xx = true;
        }
    } catch (const std::exception& e) {
        if (!self) co_return;
        log(LogLevel::Error, QStringLiteral("Call:answer: media failed: ") + QString::fromUtf8(e.what()));
        if (_phase == Phase::Early) {
            sendInviteResponse(488);
            finish(CallStateKind::Failed, QStringLiteral("local"), QStringLiteral("Incompatible SDP"), 488);
        }
        co_return;
    }
    if (!self || _phase != Phase::Early) co_return;
    if (!_offerIn2xx) {
        // Remembered so that onReinvite() can answer the very same offer again without the media
        // engine. With our own offer in the 200 there is no such pair to keep.
        _answeredOffer = _initialRequest.body();
        _lastAnswer = sdp.toUtf8();
    }
    sendInviteResponse(200, {}, sdp.toUtf8());
    watchMediaConnection();
    report({CallStateKind::Accepted, 200, QStringLiteral("OK"), QStringLiteral("local"), std::nullopt});
}

// Sends the stored bytes unchanged and doubles the pause up to t2Ms. With t1Ms 500 and t2Ms 4000
// the pauses are 500, 1000, 2000, 4000, 4000 and so on, until onAck() or `_ackTimer` stops them.
void Call::retransmit2xx() {
    if (_final2xx.isEmpty() || !_ua) return;
    _ua->_transport.send(_final2xx);
    _retransmitIntervalMs = std::min(_retransmitIntervalMs * 2, _ua->settings().timers.t2Ms);
    _retransmitTimer.start(_retransmitIntervalMs);
}

// Settles our last 2xx, whether for the first INVITE or a re-INVITE. Further ACKs, sent for
// repeats of that 2xx, return at the first check. Only the first INVITE leaves the phase at
// WaitingAck, so Confirmed is not reported again after a re-INVITE.
void Call::onAck(const SipMessage& ack) {
    if (_final2xx.isEmpty()) return;
    _final2xx.clear();
    _retransmitTimer.stop();
    _ackTimer.stop();
    if (_offerIn2xx && _media) {
        _offerIn2xx = false;
        if (isSdp(ack)) {
            applyRemoteAnswer(ack.body(), LogLevel::Error, QString(), true);
        }
    }
    QPointer<Call> self(this);
    if (_phase == Phase::WaitingAck) {
        _phase = Phase::Confirmed;
        onConfirmed();
        report({CallStateKind::Confirmed, std::nullopt, {}, QStringLiteral("remote"), std::nullopt});
    }
    // A hold or resume asked for while the last offer was not settled.
    if (self && _pendingHoldChange && _phase == Phase::Confirmed) {
        // If the answer from the ACK is still being applied, sendReinvite() sets the flag again
        // and applyRemoteAnswer() sends the change when it is done.
        _pendingHoldChange = false;
        auto task = sendReinvite(true);
        Q_UNUSED(task)
    }
}

// Has an effect only before our final response, also while doAnswer() waits for the media engine;
// that coroutine then finds the phase changed and stops. After our 200 a CANCEL changes nothing
// (RFC 3261 9.2).
void Call::onCancel(const SipMessage& cancel) {
    Q_UNUSED(cancel)
    if (_phase != Phase::Early) return;
    sendInviteResponse(487);
    finish(CallStateKind::Failed, QStringLiteral("remote"), QStringLiteral("Canceled"));
}

// ---- both directions ----

bool Call::terminate(std::optional<int> statusCode, QString reasonPhrase) {
    // Picks the message that fits the phase: none in Initial, a CANCEL or a refusal before the
    // answer, a BYE after it. False means the call was over already or the status code was out of
    // range.
    switch (_phase) {
    case Phase::Terminated: return false;
    case Phase::Initial:
        finish(CallStateKind::Failed, QStringLiteral("local"), QStringLiteral("Canceled"));
        return true;
    case Phase::Calling:
    case Phase::Early:
        if (_direction == Direction::Outgoing) {
            // CANCEL only after a provisional response (RFC 3261 9.1).
            if (_provisionalSeen)
                sendCancel();
            else
                _cancelPending = true;
            // For the user the call is over now, even if the CANCEL still waits. Responses keep
            // reaching onInviteResponse() while the object exists, and the next provisional one
            // sends it.
            finish(CallStateKind::Failed, QStringLiteral("local"), QStringLiteral("Canceled"));
            return true;
        } else {
            // The code only matters for a ringing incoming call. One outside 300 to 699, such as
            // 200, is turned down and the call goes on ringing.
            const int code = statusCode.value_or(480);
            if (code < 300 || code > 699) {
                log(LogLevel::Error, QStringLiteral("Call:terminate: invalid status code %1").arg(code));
                return false;
            }
            QByteArray reason = reasonPhrase.toUtf8();
            // A phrase that may not stand in a header is dropped, so that the refusal itself still
            // goes out.
            if (!SipMessage::isSafeHeaderValue(reason)) reason.clear();
            sendInviteResponse(code, reason);
            finish(CallStateKind::Failed, QStringLiteral("local"),
                   code == 486 ? QStringLiteral("Busy") : QStringLiteral("Rejected"), code);
            return true;
        }
    case Phase::WaitingAck:
    case Phase::Confirmed:
        sendBye();
        finish(CallStateKind::Ended, QStringLiteral("local"), QStringLiteral("Terminated"));
        return true;
    }
    return false;
}

// Each request takes the next CSeq number: after "1 INVITE" comes "2 BYE". The number is used up
// even if the request is not sent, so call this only once the arguments are checked. ACK and
// CANCEL repeat the INVITE's number and are built elsewhere.
SipMessage Call::makeInDialogRequest(const QByteArray& method) {
    SipMessage request = SipMessage::request(method, _remoteTarget.toBytes());
    for (const QByteArray& route : _routeSet)
        request.addHeader("Route", route);
    request.addHeader("From", _local.toBytes());
    request.addHeader("To", _remote.toBytes());
    request.addHeader("Call-ID", _callId);
    request.addHeader("CSeq", QByteArray::number(++_localCseq) + ' ' + method);
    return request;
}

void Call::sendBye(const QByteArray& reason) {
    if (!_ua) return;
    SipMessage bye = makeInDialogRequest("BYE");
    if (!reason.isEmpty()) bye.addHeader("Reason", reason);
    // A BYE lost to a broken connection would leave the peer talking to
    // no one: the agent keeps it for the next connection.
    _ua->sendOrHold(bye);
}

void Call::onInDialogRequest(const SipMessage& request) {
    const QByteArray method = request.method();
    // CSeq numbers must rise within a dialog (RFC 3261 12.2.2): after 7, another 7 is refused and
    // 9 is taken. 0 stands for no request from the peer so far, as on an outgoing call, where its
    // first number may be anything.
    if (_remoteCseq != 0 && request.cseq() <= _remoteCseq) {
        _ua->reply(request, 500, "Out Of Order");
        return;
    }
    _remoteCseq = request.cseq();
    if (method == "BYE") {
        onBye(request);
    } else if (method == "INVITE") {
        auto task = onReinvite(request);
        Q_UNUSED(task)
    } else if (method == "UPDATE") {
        // A target refresh (RFC 3311 5.2), with or without an offer.
        setRemoteTarget(request);
        if (isSdp(request) && _media) {
            // The session moves on to a new offer, so the remembered pair no longer describes it
            // and must not answer a later re-INVITE.
            _answeredOffer.clear();
            // The lambda captures nothing and takes its data by value: parameters are copied into
            // the coroutine's frame, while captures would be gone with the lambda object at the
            // first suspension. `request` is a reference to the caller's message, so it is copied
            // too.
            auto answerUpdate = [](QPointer<Call> call, SipMessage req) -> QCoro::Task<> {
                try {
                    const MediaDirection remote = sdpDirection(req.body());
                    auto createAnswerTask = call->_media->createAnswer(
                        QString::fromUtf8(req.body()), answerDirection(remote, call->_localHold));
                    const QString sdp = co_await std::move(createAnswerTask);
                    if (!call || !call->_ua) co_return;
                    SipMessage response = call->_ua->makeResponse(req, 200);
                    response.addHeader("Contact", call->_ua->contactHeader());
                    response.setBody(sdp.toUtf8(), "application/sdp");
                    call->_ua->sendResponse(req, response);
                } catch (const std::exception&) {
                    if (call && call->_ua) call->_ua->reply(req, 488);
                }
            };
            auto task = answerUpdate(QPointer<Call>(this), request);
            Q_UNUSED(task)
        } else {
            SipMessage response = _ua->makeResponse(request, 200);
            response.addHeader("Contact", _ua->contactHeader());
            _ua->sendResponse(request, response);
        }
    } else if (method == "NOTIFY") {
        onNotify(request);
    } else if (method == "MESSAGE") {
        _ua->reply(request, 200);
        if (_ua->_listener) _ua->_listener->onNewMessage(request);
    } else if (method == "OPTIONS" || method == "INFO") {
        _ua->reply(request, 200);
    } else if (method == "REFER") {
        // Transfers from peers are taken only when the listener asks for them.
        QPointer<Call> self(this);
        // Without a Refer-To header or a listener nobody is asked and the peer gets 603. The
        // listener may delete the call while it decides, hence the check before the reply.
        const bool take = !request.header("Refer-To").isEmpty() && _ua->_listener &&
                          _ua->_listener->referRequested(this, request);
        if (!self || !_ua) return;
        _ua->reply(request, take ? 202 : 603);
    } else {
        _ua->reply(request, 405);
    }
}

// The BYE is answered first, so the peer gets its 200 even if a listener deletes the call during a
// report. An INVITE still ringing needs a final response of its own, which is the 487.
void Call::onBye(const SipMessage& request) {
    _ua->reply(request, 200);
    if (_phase == Phase::Early && _direction == Direction::Incoming) sendInviteResponse(487);
    if (_phase == Phase::WaitingAck) {
        // The BYE overtook the ACK of our 2xx (a proxy's workers may reorder
        // them): the peer had the 2xx, so the call was confirmed before it
        // ends, in this order whatever the order on the wire.
        _retransmitTimer.stop();
        _ackTimer.stop();
        _final2xx.clear();
        _offerIn2xx = false;
        _phase = Phase::Confirmed;
        QPointer<Call> self(this);
        report({CallStateKind::Confirmed, std::nullopt, {}, QStringLiteral("remote"), std::nullopt});
        if (!self) return;
    }
    finish(CallStateKind::Ended, QStringLiteral("remote"), QStringLiteral("Bye"));
}

// The request is taken by value, because the coroutine may go on after the caller's message is
// gone.
QCoro::Task<> Call::onReinvite(SipMessage request) {
    QPointer<Call> self(this);
    if (_phase != Phase::Confirmed || _reinviteInProgress || !_final2xx.isEmpty()) {
        // Our own offer is outstanding (glare) or the last one is not settled.
        _ua->reply(request, 491);
        co_return;
    }
    if (!_media) {
        _ua->reply(request, 488);
        co_return;
    }
    if (!acceptsSdp(request)) {
        refuseNotAcceptable(request);
        co_return;
    }
    const bool hasOffer = isSdp(request);
    // The offer we last answered, sent again (a session refresh): nothing
    // changes, so our answer stands as it was (RFC 3264 8) and goes at once,
    // without the media engine.
    if (hasOffer && !_answeredOffer.isEmpty() && request.body() == _answeredOffer) {
        log(LogLevel::Debug, QStringLiteral("Call: re-INVITE with the offer already answered"));
        setRemoteTarget(request);
        sendReinviteAnswer(request, _lastAnswer, false);
        co_return;
    }
    // Covers the time the media engine needs: a second re-INVITE gets 491 and a hold of ours is
    // put off by sendReinvite(). Afterwards `_final2xx`, filled by sendReinviteAnswer(), takes
    // over that role until the ACK.
    _reinviteInProgress = true;
    _answeredOffer.clear();
    bool newRemoteHold = _remoteHold;
    QString sdp;
    try {
        if (hasOffer) {
            const MediaDirection remote = sdpDirection(request.body());
            // An offer that no longer receives from us means the peer holds the call: SendOnly
            // sets this to true, and our answer becomes RecvOnly unless we hold too. The value is
            // kept aside until the answer is sent, so a refused offer leaves `_remoteHold`
            // unchanged.
            newRemoteHold = remote == MediaDirection::SendOnly || remote == MediaDirection::Inactive;
            auto createAnswerTask =
                _media->createAnswer(QString::fromUtf8(request.body()), answerDirection(remote, _localHold));
            sdp = co_await std::move(createAnswerTask);
        } else {
            auto createOfferTask = _media->createOffer(localDirection());
            sdp = co_await std::move(createOfferTask);
        }
    } catch (const std::exception& e) {
        if (!self) co_return;
        _reinviteInProgress = false;
        log(LogLevel::Warning, QStringLiteral("Call: re-INVITE refused: ") + QString::fromUtf8(e.what()));
        if (_ua) _ua->reply(request, 488);
        co_return;
    }
    if (!self || !_ua) co_return;
    _reinviteInProgress = false;
    if (_phase != Phase::Confirmed) co_return;
    // Done only after the media engine took the offer: a refused re-INVITE leaves the dialog as it
    // was.
    setRemoteTarget(request);
    if (hasOffer) {
        _answeredOffer = request.body();
        _lastAnswer = sdp.toUtf8();
    }
    sendReinviteAnswer(request, sdp.toUtf8(), !hasOffer);
    // Compared with the last known state, so an offer that changes something else during a hold is
    // not reported as a second hold.
    if (newRemoteHold != _remoteHold) {
        _remoteHold = newRemoteHold;
        report({newRemoteHold ? CallStateKind::Hold : CallStateKind::Unhold,
                std::nullopt,
                {},
                QStringLiteral("remote"),
                std::nullopt});
    }
}

// Uses the same retransmission and time-out as the first 200, but the phase stays Confirmed, so
// only `_final2xx` shows that the ACK is missing. `offer` says that the SDP is an offer of ours,
// which tells onAck() to take the answer from the ACK.
void Call::sendReinviteAnswer(const SipMessage& request, const QByteArray& sdp, bool offer) {
    SipMessage response = _ua->makeResponse(request, 200, {}, _localTag);
    response.addHeader("Contact", _ua->contactHeader());
    response.addHeader("Allow", _ua->allowHeader());
    response.setBody(sdp, "application/sdp");
    _ua->sendResponse(request, response);
    _offerIn2xx = offer;
    _final2xx = response.toBytes();
    _retransmitIntervalMs = _ua->settings().timers.t1Ms;
    _retransmitTimer.start(_retransmitIntervalMs);
    _ackTimer.start(_ua->settings().timers.transactionTimeoutMs);
}

bool Call::hold() {
    if (_phase != Phase::Confirmed || _localHold) return false;
    // Must come before sendReinvite(), which takes the direction of its offer from this flag.
    _localHold = true;
    // The held party hears nothing of us from now on, not once the peer agreed.
    if (_media) _media->setHold(true);
    auto task = sendReinvite(true);
    Q_UNUSED(task)
    return true;
}

bool Call::unhold() {
    if (_phase != Phase::Confirmed || !_localHold) return false;
    // The media session stays on hold for now. onReinviteResponse() lifts that when the peer
    // accepts, so our audio does not start before the resume is agreed.
    _localHold = false;
    auto task = sendReinvite(true);
    Q_UNUSED(task)
    return true;
}

QCoro::Task<> Call::sendReinvite(bool holdChange) {
    QPointer<Call> self(this);
    // Three things can keep an offer waiting: a re-INVITE of either side in work, a 2xx of ours
    // without its ACK, and a remote answer the media engine is still applying.
    if (_reinviteInProgress || !_final2xx.isEmpty() || _answersSettling > 0) {
        if (holdChange)
            _pendingHoldChange = true;  // sent once the current exchange settles
        else
            onTargetRefreshFailed(nullptr);  // tried again after a pause
        co_return;
    }
    if (!_media || _phase != Phase::Confirmed) co_return;
    _reinviteInProgress = true;
    _answeredOffer.clear();
    // The user may change the hold again while the offer is gathered. This copy records what this
    // offer asks for, and onReinviteResponse() gets it back through `purpose`.
    const bool wantHold = _localHold;
    QString sdp;
    try {
        auto createOfferTask = _media->createOffer(localDirection());
        sdp = co_await std::move(createOfferTask);
    } catch (const std::exception& e) {
        if (!self) co_return;
        _reinviteInProgress = false;
        // Takes flag and media back to the state before the request: a hold that could not be
        // offered is released again. A target refresh changed neither, so it has nothing to undo.
        if (holdChange) setLocalHold(!wantHold);
        log(LogLevel::Error, QStringLiteral("Call: re-offer failed: ") + QString::fromUtf8(e.what()));
        co_return;
    }
    // The call may have ended while the offer was gathered; a re-INVITE would then follow the BYE.
    if (!self || !_ua || _phase != Phase::Confirmed) {
        if (self) _reinviteInProgress = false;
        co_return;
    }
    SipMessage invite = makeInDialogRequest("INVITE");
    invite.addHeader("Contact", _ua->contactHeader());
    invite.addHeader("Allow", _ua->allowHeader());
    invite.setBody(sdp.toUtf8(), "application/sdp");
    const QByteArray purpose = !holdChange ? "refresh" : wantHold ? "hold" : "unhold";
    const bool sent =
        _ua->sendRequest(invite, [self, purpose](const SipMessage* response, const QString& error) {
            if (self) self->onReinviteResponse(response, error, purpose);
        });
    if (!sent) {
        _reinviteInProgress = false;
        if (holdChange)
            setLocalHold(!wantHold);
        else
            onTargetRefreshFailed(nullptr);
    }
}

// Used to undo a hold change that failed. It keeps the flag and the media session in step and
// sends nothing to the peer.
void Call::setLocalHold(bool onHold) {
    _localHold = onHold;
    if (_media) _media->setHold(onHold);
}

void Call::onReinviteResponse(const SipMessage* response, const QString& error, QByteArray purpose) {
    const bool wantHold = purpose == "hold";
    if (response && response->statusCode() < 200) return;
    // The first 2xx cleared the flag further down, so another one is a repeat, and sendAck() sends
    // the stored ACK again.
    if (response && response->statusCode() < 300 && !_reinviteInProgress) {
        sendAck(*response);  // retransmitted 2xx
        return;
    }
    _reinviteInProgress = false;
    // A 2xx needs its ACK even when the call ended in the meantime, or the peer would go on
    // repeating it.
    if (_phase == Phase::Terminated) {
        if (response && response->statusCode() < 300) sendAck(*response);
        return;
    }
    // A refresh changes no hold state, so its failures take a path of their own: 491 waits a
    // random time, others go to onTargetRefreshFailed(). A hold asked for meanwhile follows on
    // success, or after the answer is applied if that takes longer.
    if (purpose == "refresh") {
        if (response && response->statusCode() < 300) {
            sendAck(*response);
            setRemoteTarget(*response);
            if (isSdp(*response) && _media)
                applyRemoteAnswer(response->body(), LogLevel::Warning,
                                  QStringLiteral("Call: bad re-answer: "), false);
            if (_pendingHoldChange) sendPendingHoldChange();
            return;
        }
        if (response && response->statusCode() == 491 && _ua) {
            _refreshRetryTimer.start(_ua->randomBetween(_ua->settings().timers.glareRetryMinMs,
                                                        _ua->settings().timers.glareRetryMaxMs));
            return;
        }
        onTargetRefreshFailed(response);
        return;
    }
    if (!response) {
        // No response at all: the old hold state returns. Only a time-out ends the call; after
        // another send error it stays up, just as onTransportLost() spares confirmed calls.
        setLocalHold(!wantHold);
        if (error == QLatin1String("Request Timeout")) {
            sendBye();
            finish(CallStateKind::Ended, QStringLiteral("system"), error, 408);
        }
        return;
    }
    const int code = response->statusCode();
    if (code < 300) {
        sendAck(*response);
        setRemoteTarget(*response);
        // Resumed: our audio flows again (unless a new hold is already asked).
        if (!wantHold && _media) _media->setHold(_localHold);
        if (isSdp(*response) && _media) {
            applyRemoteAnswer(response->body(), LogLevel::Warning, QStringLiteral("Call: bad re-answer: "),
                              false);
        }
        QPointer<Call> self(this);
        report({wantHold ? CallStateKind::Hold : CallStateKind::Unhold,
                std::nullopt,
                {},
                QStringLiteral("local"),
                std::nullopt});
        // Compares what was agreed with what is wanted now. Hold followed by unhold during the
        // exchange leaves `_localHold` false against `wantHold` true, so another re-INVITE goes
        // out; hold, unhold, hold ends where it began and sends nothing.
        if (self && _pendingHoldChange) {
            _pendingHoldChange = false;
            if (_localHold != wantHold) {
                auto task = sendReinvite(true);
                Q_UNUSED(task)
            }
        }
        return;
    }
    if (code == 491 && _ua) {
        // Glare: try again after a random pause (RFC 3261 14.1).
        _glareTimer.start(_ua->randomBetween(_ua->settings().timers.glareRetryMinMs,
                                             _ua->settings().timers.glareRetryMaxMs));
        return;
    }
    // These two mean that the far end timed out or no longer knows the dialog, so the whole call
    // ends, not just the hold change.
    if (code == 408 || code == 481) {
        sendBye();
        finish(CallStateKind::Ended, QStringLiteral("remote"), failureCause(code), code);
        return;
    }
    log(LogLevel::Warning, QStringLiteral("Call: re-INVITE refused with %1").arg(code));
    // Another refusal, such as 488, leaves the call up with the session it had, so flag and media
    // return to the earlier hold state.
    setLocalHold(!wantHold);
}

void Call::mute() {
    if (_phase == Phase::Terminated || _muted) return;
    _muted = true;
    if (_media) _media->setMuted(true);
    report({CallStateKind::Muted, std::nullopt, {}, QStringLiteral("local"), std::nullopt});
}

void Call::unmute() {
    if (_phase == Phase::Terminated || !_muted) return;
    _muted = false;
    if (_media) _media->setMuted(false);
    report({CallStateKind::Unmuted, std::nullopt, {}, QStringLiteral("local"), std::nullopt});
}

bool Call::sendDtmf(const QString& tones, int durationMs, int interToneGapMs) {
    if (_phase != Phase::Confirmed || !_media) return false;
    return _media->sendDtmf(tones, durationMs, interToneGapMs);
}

// Checks target, headers and Replaces before building the request, so a bad argument neither uses
// up a CSeq number nor disturbs the state of a transfer already running. With `replaces` the
// transfer is attended, without it blind.
bool Call::refer(const QString& target, const ReferOptions& options) {
    if (_phase != Phase::Confirmed || !_ua) {
        log(LogLevel::Warning, QStringLiteral("Call:refer: call not established"));
        return false;
    }
    auto uri = _ua->targetUri(target);
    if (!uri) {
        log(LogLevel::Error, QStringLiteral("Call:refer: bad target"));
        return false;
    }
    for (const auto& h : options.extraHeaders) {
        if (!SipMessage::isToken(h.first.toUtf8()) || !SipMessage::isSafeHeaderValue(h.second)) {
            log(LogLevel::Error, QStringLiteral("Call:refer: bad extra header"));
            return false;
        }
    }
    // The three parts name the other call that the transfer target is to take over. An empty one
    // could not identify it, so the transfer is refused.
    if (options.replaces) {
        const CallTagReplaces& r = *options.replaces;
        for (const QString& part : {r.callId, r.fromTag, r.toTag}) {
            if (part.isEmpty() || !SipMessage::isSafeHeaderValue(part)) {
                log(LogLevel::Error, QStringLiteral("Call:refer: bad Replaces"));
                return false;
            }
        }
        // RFC 3891: Replaces: call-id;to-tag=...;from-tag=..., escaped into the Refer-To URI.
        const QByteArray replaces =
            r.callId.toUtf8() + ";to-tag=" + r.toTag.toUtf8() + ";from-tag=" + r.fromTag.toUtf8();
        // Call id "abc", to tag "1" and from tag "2" give "abc;to-tag=1;from-tag=2" before
        // escaping. The assignment drops any headers the target URI already had.
        uri->headers = "Replaces=" + escapeUriHeaderValue(replaces);
    }
    SipMessage request = makeInDialogRequest("REFER");
    request.addHeader("Refer-To", '<' + uri->toBytes() + '>');
    bool hasReferredBy = false;
    for (const auto& h : options.extraHeaders) {
        request.addHeader(h.first.toUtf8(), h.second.toUtf8().trimmed());
        // Compares the canonical name, so the spelling the caller used does not matter. A
        // Referred-By of the caller's own suppresses the one added below.
        hasReferredBy |= SipMessage::canonicalName(h.first.toUtf8()) == "Referred-By";
    }
    if (options.replaces && !hasReferredBy && !_ua->settings().sipDomain.isEmpty()) {
        request.addHeader("Referred-By", referredByValue(_remote.uri.userText(), _ua->settings().sipDomain));
    }
    request.addHeader("Contact", _ua->contactHeader());
    // Set before sending, because a NOTIFY can arrive ahead of the response and onNotify() does
    // not report it unless `_referPending` is set. `_referIsBlind` later decides whether success
    // also ends this call.
    _referIsBlind = !options.replaces;
    _referPending = true;
    _referConcluded = false;
    QPointer<Call> self(this);
    return _ua->sendRequest(request, [self](const SipMessage* response, const QString&) {
        if (!self || !self->_ua) return;
        ReferState state;
        if (response && response->statusCode() < 300) {
            // The NOTIFY may overtake the 202 (RFC 3515 2.4.4): once it told
            // the outcome, the 202 adds nothing.
            if (self->_referConcluded) return;
            state.state = ReferStateKind::Requested;
            state.statusCode = response->statusCode();
        } else {
            // The transfer was refused or got no response. With the flag cleared, a later NOTIFY
            // is still acknowledged but no longer reported.
            self->_referPending = false;
            state.state = ReferStateKind::RequestFailed;
            if (response) state.statusCode = response->statusCode();
        }
        self->_ua->reportRefer(self, state);
    });
}

// Tells the peer how a transfer it asked for is going, in the form onNotify() reads. Code 180
// keeps the subscription active; 200 or 486 is final and terminates it. False when the call is not
// confirmed, the code is outside 100 to 699 or the reason may not stand in a header.
bool Call::notifyRefer(int code, const QByteArray& reason) {
    if (_phase != Phase::Confirmed || !_ua || code < 100 || code > 699 ||
        !SipMessage::isSafeHeaderValue(reason))
        return false;
    SipMessage request = makeInDialogRequest("NOTIFY");
    request.addHeader("Event", "refer");
    request.addHeader("Subscription-State",
                      code < 200 ? "active;expires=60" : "terminated;reason=noresource");
    request.addHeader("Contact", _ua->contactHeader());
    request.setBody("SIP/2.0 " + QByteArray::number(code) + ' ' + reason + "\r\n", "message/sipfrag");
    return _ua->sendRequest(request, [](const SipMessage*, const QString&) {});
}

void Call::onNotify(const SipMessage& request) {
    // Parameters are cut off, so "refer;id=5" is still taken as "refer".
    const QByteArray event = request.header("Event").split(';').value(0).trimmed().toLower();
    if (event != "refer") {
        _ua->reply(request, 489, "Bad Event");
        return;
    }
    // message/sipfrag (RFC 3420): its status line tells how the transfer goes.
    const QByteArray statusLine = request.body().split('\n').value(0).trimmed();
    const QList<QByteArray> parts = statusLine.split(' ');
    bool ok = false;
    // "SIP/2.0 180 Ringing" gives 180. If the second part is missing, value() returns an empty
    // string, the conversion fails and the peer gets 400.
    const int code = parts.value(1).toInt(&ok);
    if (parts.value(0) != "SIP/2.0" || !ok || code < 100 || code > 699) {
        _ua->reply(request, 400, "Bad Sipfrag");
        return;
    }
    _ua->reply(request, 200);
    // No transfer is waiting for an outcome, for example after a final NOTIFY; the request has its
    // 200 and is not reported.
    if (!_referPending) return;
    // A subscription the transferee ends before a final sipfrag (RFC 3515
    // 2.4.7) leaves no outcome to wait for: the transfer did not happen.
    const bool subscriptionEnded =
        request.header("Subscription-State").split(';').value(0).trimmed().toLower() == "terminated";
    ReferState state;
    state.statusCode = code;
    // With an active subscription 180 is Progress; the same 180 with "terminated" is Failed. 200
    // is Accepted and 486 Failed, whatever the subscription says.
    if (code < 200 && !subscriptionEnded) {
        state.state = ReferStateKind::Progress;
    } else if (code >= 200 && code < 300) {
        state.state = ReferStateKind::Accepted;
        _referPending = false;
        _referConcluded = true;
    } else {
        state.state = ReferStateKind::Failed;
        _referPending = false;
        _referConcluded = true;
    }
    QPointer<Call> self(this);
    _ua->reportRefer(this, state);
    // A blind transfer that succeeded leaves nothing for us on this call.
    if (self && state.state == ReferStateKind::Accepted && _referIsBlind && _phase == Phase::Confirmed)
        terminate();
}

// Starts a new series of attempts to tell the peer our current Contact. The count goes back to 0
// and a waiting retry is dropped, so that two series do not run side by side.
void Call::refreshTarget() {
    if (_phase != Phase::Confirmed) return;
    _refreshAttempts = 0;
    _refreshRetryTimer.stop();
    sendTargetRefresh();
}

// Prefers an UPDATE without SDP, which leaves the media alone; a peer that does not list UPDATE in
// Allow gets a re-INVITE with a fresh offer. Retries from the timer come through here too, so they
// count as attempts.
void Call::sendTargetRefresh() {
    if (_phase != Phase::Confirmed || !_ua) return;
    ++_refreshAttempts;
    if (!_peerAllowsUpdate) {
        auto task = sendReinvite(false);
        Q_UNUSED(task)
        return;
    }
    SipMessage update = makeInDialogRequest("UPDATE");
    update.addHeader("Contact", _ua->contactHeader());
    update.addHeader("Allow", _ua->allowHeader());
    QPointer<Call> self(this);
    const bool sent = _ua->sendRequest(update, [self](const SipMessage* response, const QString&) {
        if (!self || self->_phase != Phase::Confirmed) return;
        if (response && response->statusCode() < 300) {
            self->setRemoteTarget(*response);
            return;
        }
        self->onTargetRefreshFailed(response);
    });
    if (!sent) onTargetRefreshFailed(nullptr);
}

// A null `response` means the request was not sent, had to wait or got no answer; it is treated as
// code 0 and leads to a retry.
void Call::onTargetRefreshFailed(const SipMessage* response) {
    if (_phase != Phase::Confirmed || !_ua) return;
    const int code = response ? response->statusCode() : 0;
    if (code == 481) {
        // The far end no longer knows the dialog.
        sendBye();
        finish(CallStateKind::Ended, QStringLiteral("remote"), failureCause(code), code);
        return;
    }
    // The flag makes this switch happen once: a 405 to the re-INVITE that follows counts as an
    // ordinary failure. The timer with 0 lets the current callback return first.
    if ((code == 405 || code == 501) && _peerAllowsUpdate) {
        _peerAllowsUpdate = false;  // a re-INVITE then
        _refreshRetryTimer.start(0);
        return;
    }
    // Most likely the far end is not back on a connection of its own yet
    // (its old one died with ours): try again, less and less often, for
    // about two minutes.
    constexpr int kMaxRefreshAttempts = 8;
    if (_refreshAttempts >= kMaxRefreshAttempts) {
        log(LogLevel::Warning, QStringLiteral("Call: target refresh gave up (%1)").arg(code));
        return;
    }
    const qint64 base = std::max(1, _ua->settings().timers.targetRefreshRetryMs);
    // With targetRefreshRetryMs 1000 the waits are 1000, 2000, 4000, 8000, 16000, 30000 and 30000
    // ms; the eighth failure gives up. The shift is limited to 5, and the 64-bit base keeps it
    // from overflowing before the cap of 30000 applies.
    const qint64 delay = std::min<qint64>(base << std::min(_refreshAttempts - 1, 5), 30000);
    log(LogLevel::Info,
        QStringLiteral("Call: target refresh failed (%1), again in %2 ms").arg(code).arg(delay));
    _refreshRetryTimer.start(int(delay));
}

// A call still being set up, also one waiting for its ACK, depends on the lost connection and
// fails. A confirmed one lives on, since its media does not run over the SIP connection.
void Call::onTransportLost() {
    if (_phase == Phase::Confirmed || _phase == Phase::Terminated) return;
    finish(CallStateKind::Failed, QStringLiteral("system"), QStringLiteral("Connection Error"));
}

// Passes the peer's answer to the media engine without holding up the caller. `_answersSettling`
// rises before the coroutine starts and falls on success and on failure, so hold changes wait
// meanwhile. With `hangUp` a bad answer ends the call, as for the first 2xx and for an ACK;
// otherwise it is at most logged. An empty `failure` logs nothing.
void Call::applyRemoteAnswer(const QByteArray& sdp, LogLevel level, const QString& failure, bool hangUp) {
    auto apply = [](QPointer<Call> call, QString answer, LogLevel level, QString failure,
                    bool hangUp) -> QCoro::Task<> {
        try {
            // `_media` is used unchecked here, so callers must have tested it, as the present ones
            // do.
            auto taken = call->_media->setRemoteAnswer(answer);
            co_await std::move(taken);
        } catch (const std::exception& e) {
            if (!call) co_return;
            --call->_answersSettling;
            if (!failure.isEmpty()) call->log(level, failure + QString::fromUtf8(e.what()));
            if (hangUp) {
                // The peer tells a description it sent that we could not use
                // from a hang-up by the Reason (RFC 3326).
                call->sendBye("SIP ;cause=488 ;text=\"Not Acceptable Here\"");
                call->finish(CallStateKind::Ended, QStringLiteral("local"),
                             QStringLiteral("Bad Media Description"), 488);
            }
            co_return;
        }
        if (!call) co_return;
        --call->_answersSettling;
        call->sendPendingHoldChange();
    };
    ++_answersSettling;
    auto task = apply(QPointer<Call>(this), QString::fromUtf8(sdp), level, failure, hangUp);
    Q_UNUSED(task)
}

// Makes the same checks as sendReinvite(), so the request stays noted until nothing is in its way.
// The flag is cleared first because sendReinvite() may set it again.
void Call::sendPendingHoldChange() {
    if (!_pendingHoldChange || _phase != Phase::Confirmed || _reinviteInProgress || !_final2xx.isEmpty() ||
        _answersSettling > 0)
        return;
    _pendingHoldChange = false;
    auto task = sendReinvite(true);
    Q_UNUSED(task)
}

void Call::onMediaFailed(const QString& reason) { endForMedia(reason, kReasonMediaFailed); }

// Ends the call from our side for a media reason, with the message the phase calls for: 500 to a
// caller still waiting, a BYE with its Reason after the answer, a CANCEL for an outgoing call that
// has seen a provisional response.
void Call::endForMedia(const QString& why, const QByteArray& byeReason) {
    log(LogLevel::Error, QStringLiteral("Call: media failed: ") + why);
    if (_phase == Phase::Terminated) return;
    if (_phase == Phase::Early && _direction == Direction::Incoming) {
        sendInviteResponse(500);
        finish(CallStateKind::Failed, QStringLiteral("system"), QStringLiteral("WebRTC Error"), 500);
        return;
    }
    if (_phase == Phase::Confirmed || _phase == Phase::WaitingAck)
        sendBye(byeReason);
    else if (_direction == Direction::Outgoing && _provisionalSeen)
        sendCancel();
    // The phase is read before finish() changes it. A call still waiting for its ACK was not
    // confirmed and is therefore reported as Failed, not Ended.
    finish(_phase == Phase::Confirmed ? CallStateKind::Ended : CallStateKind::Failed,
           QStringLiteral("system"), QStringLiteral("WebRTC Error"));
}

}  // namespace softdesk::sip
