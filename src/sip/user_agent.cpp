/*
 * Runs one SIP account over a WebSocket: it registers, places and takes calls, and finds for each
 * incoming message the transaction or call it belongs to. Requests leave through sendRequest,
 * which files a client transaction whose handler gets the response, a timeout or a lost
 * connection. Incoming requests pass through onRequest, which hands them to a Call or answers them
 * itself. Handlers and the listener may call back in, so lists are often copied or swapped out
 * before a walk. A successful start comes before calls and registration, and stop works in phases
 * that end in finishStop.
 */
#include "sip/user_agent.h"

#include "sip/digest.h"

#include <QRandomGenerator>
#include <QUrl>

#include <algorithm>
#include <limits>

namespace softdesk::sip {

namespace {

// A call that has ended is kept until 32 more have ended after it; then the agent deletes it, and
// a pointer to it held elsewhere is no longer valid.
constexpr int kMaxEndedCalls = 32;
// Our refusals copy the request's addresses; one of a request refused for
// its size may be huge, and a proxy's WebSocket buffer is not. Such an
// address goes back in short (its scheme, host and tag), and a refusal
// still this large is not sent at all: the sender's transaction times out.
constexpr qsizetype kMaxEchoedAddress = 512;
constexpr qsizetype kMaxRefusalSize = 8192;
// More BYEs than calls can wait for a lost connection only when something
// is wrong: the oldest go first.
constexpr int kMaxHeldRequests = 32;

// The wire text for the log, with credentials masked: digest responses are
// secrets too.
QString forLog(const QByteArray& wire) {
    // The split leaves the '\r' at the end of each line, so the masked line gets one back and the
    // logged text keeps its line ends.
    QList<QByteArray> lines = wire.split('\n');
    for (QByteArray& line : lines) {
        const QByteArray lower = line.trimmed().toLower();
        if (lower.startsWith("authorization:") || lower.startsWith("proxy-authorization:"))
            line = line.left(line.indexOf(':') + 1) + " <masked>\r";
    }
    return QString::fromUtf8(lines.join('\n'));
}

// The server transaction a request belongs to (RFC 3261 17.2.3). With the
// magic cookie: the branch, the sent-by of the top Via and the method (an
// ACK or CANCEL names the INVITE's). Without it, the older rules: Request-URI,
// From tag, Call-ID, CSeq number and the whole top Via.
QByteArray serverTransactionKey(const SipMessage& request, const QByteArray& method) {
    // value(0) gives an empty array when there is no Via, so a request without one still gets a
    // key, by the older rules.
    const QList<QByteArray> vias = request.headerValues("Via");
    const QByteArray topVia = vias.value(0);
    const QByteArray branch = request.topViaBranch();
    if (branch.startsWith("z9hG4bK")) {
        // From "SIP/2.0/WSS Host.invalid;branch=..." this takes "host.invalid": the text before
        // the first ';', then its second word, lowered because host names ignore case.
        const QByteArray sentBy = topVia.split(';').value(0).simplified().split(' ').value(1).toLower();
        return branch + '\n' + sentBy + '\n' + method;
    }
    return "rfc2543\n" + request.requestUri() + '\n' + headerParam(request.header("From"), "tag") + '\n' +
           request.callId() + '\n' + QByteArray::number(request.cseq()) + '\n' + topVia.simplified() + '\n' +
           method;
}

// The option tags a peer may require of this agent: the one it advertises
// in its own INVITEs and answers.
const QList<QByteArray>& supportedExtensions() {
    // Entries have to be lower case: onRequest lowers the option it was asked for before it looks
    // here.
    static const QList<QByteArray> options = {"replaces"};
    return options;
}

// The methods of RFC 3261 and the extensions a peer of ours may send; any
// other gets 501, these get 405 where this agent does not take them.
const QList<QByteArray>& knownMethods() {
    // Being listed here does not mean being served: REGISTER, SUBSCRIBE and PUBLISH outside a
    // dialog fall through onRequest to its 405.
    static const QList<QByteArray> methods = {"INVITE",   "ACK",     "CANCEL",    "BYE",    "OPTIONS",
                                              "REGISTER", "MESSAGE", "NOTIFY",    "REFER",  "UPDATE",
                                              "INFO",     "PRACK",   "SUBSCRIBE", "PUBLISH"};
    return methods;
}

// The short form of an address copied into a refusal (see kMaxEchoedAddress):
// a proxy and the caller match answers by Via, Call-ID and CSeq; the From
// tag still names the caller's side.
QByteArray boundedAddress(const QByteArray& value) {
    // With the limits below, the short form stays under the limit it replaces: "<sips:", 255 of
    // host, ":65535>", ";tag=" and 128 of tag make 401 bytes.
    if (value.size() <= kMaxEchoedAddress) return value;
    const std::optional<NameAddr> parsed = NameAddr::parse(value);
    NameAddr out;
    out.uri.scheme = "sip";
    out.uri.host = "invalid.invalid";
    if (parsed && parsed->uri.host.size() <= 255) {
        out.uri.scheme = parsed->uri.scheme;
        out.uri.host = parsed->uri.host;
        out.uri.port = parsed->uri.port;
    }
    // An address that does not parse may still carry a readable tag, so it is then looked for in
    // the raw text.
    const QByteArray tag = parsed ? parsed->param("tag") : headerParam(value, "tag");
    if (!tag.isEmpty() && tag.size() <= 128 && SipMessage::isToken(tag)) out.setParam("tag", tag);
    return out.toBytes();
}

// An INVITE with a To tag belongs to an existing dialog and changes that call instead of opening
// one.
bool isNewCall(const SipMessage& request) {
    return request.method() == "INVITE" && headerParam(request.header("To"), "tag").isEmpty();
}

bool validExtraHeader(const QPair<QString, QString>& header) {
    return SipMessage::isToken(header.first.toUtf8()) && SipMessage::isSafeHeaderValue(header.second);
}

}  // namespace

// The switches have no default, so a compiler can warn when a new state lacks its name; a value
// outside the enum gives an empty string.
QString stateName(RegistrationStateKind state) {
    switch (state) {
    case RegistrationStateKind::None: return QStringLiteral("none");
    case RegistrationStateKind::Registered: return QStringLiteral("registered");
    case RegistrationStateKind::Unregistered: return QStringLiteral("unregistered");
    case RegistrationStateKind::RegistrationFailed: return QStringLiteral("registrationFailed");
    }
    return {};
}

QString stateName(TransportStateKind state) {
    switch (state) {
    case TransportStateKind::None: return QStringLiteral("none");
    case TransportStateKind::Connecting: return QStringLiteral("connecting");
    case TransportStateKind::Connected: return QStringLiteral("connected");
    case TransportStateKind::Disconnected: return QStringLiteral("disconnected");
    }
    return {};
}

QString stateName(CallStateKind state) {
    switch (state) {
    case CallStateKind::None: return QStringLiteral("none");
    case CallStateKind::CallInitiation: return QStringLiteral("callInitiation");
    case CallStateKind::Connecting: return QStringLiteral("connecting");
    case CallStateKind::Progress: return QStringLiteral("progress");
    case CallStateKind::Accepted: return QStringLiteral("accepted");
    case CallStateKind::Confirmed: return QStringLiteral("confirmed");
    case CallStateKind::Ended: return QStringLiteral("ended");
    case CallStateKind::Failed: return QStringLiteral("failed");
    case CallStateKind::Muted: return QStringLiteral("muted");
    case CallStateKind::Unmuted: return QStringLiteral("unmuted");
    case CallStateKind::Hold: return QStringLiteral("hold");
    case CallStateKind::Unhold: return QStringLiteral("unhold");
    }
    return {};
}

QString stateName(ReferStateKind state) {
    switch (state) {
    case ReferStateKind::Requested: return QStringLiteral("referRequested");
    case ReferStateKind::RequestFailed: return QStringLiteral("referRequestFailed");
    case ReferStateKind::Progress: return QStringLiteral("referProgress");
    case ReferStateKind::Accepted: return QStringLiteral("referAccepted");
    case ReferStateKind::Failed: return QStringLiteral("referFailed");
    }
    return {};
}

UserAgent::UserAgent(MediaSessionFactory& mediaFactory, Logger logger, QObject* parent)
    : QObject(parent), _mediaFactory(mediaFactory), _logger(std::move(logger)) {
    // Single shot: each successful registration starts the timer anew with the expiry it was
    // granted. Precise, because a coarse timer may be off by several percent.
    _refreshTimer.setSingleShot(true);
    _refreshTimer.setTimerType(Qt::PreciseTimer);
    _stopTimer.setSingleShot(true);
    _stopTimer.setTimerType(Qt::PreciseTimer);
    connect(&_refreshTimer, &QTimer::timeout, this, [this] {
        // Without a connection the refresh is skipped; onTransportConnected registers again once
        // there is one.
        if (_wantRegistered && _transport.isConnected()) sendRegister(_settings.registerExpires);
    });
    connect(&_stopTimer, &QTimer::timeout, this, &UserAgent::onStopTimeout);
    connect(&_transport, &WebSocketTransport::connecting, this,
            [this] { reportTransport(TransportStateKind::Connecting, {}); });
    connect(&_transport, &WebSocketTransport::connected, this, &UserAgent::onTransportConnected);
    connect(&_transport, &WebSocketTransport::disconnected, this, &UserAgent::onTransportDisconnected);
    connect(&_transport, &WebSocketTransport::messageReceived, this, &UserAgent::onTransportMessage);
}

// The listener goes first, so that nothing a dying call reports can reach it. The transactions go
// before the calls, so their handlers are gone by the time the calls are. The QPointers are null
// for calls already deleted elsewhere, and deleting null does nothing.
UserAgent::~UserAgent() {
    _listener = nullptr;
    _clientTx.clear();
    for (const QPointer<Call>& c : _calls)
        delete c.data();
    for (const QPointer<Call>& c : _endedCalls)
        delete c.data();
}

void UserAgent::log(LogLevel level, const QString& text) const {
    if (_logger) _logger(level, text);
}

// Both ends are included. bounded leaves out its upper end, hence the + 1, done in 64 bits so that
// the largest int does not overflow. minMs must not exceed maxMs.
int UserAgent::randomBetween(int minMs, int maxMs) const {
    if (_settings.timers.random) return _settings.timers.random(minMs, maxMs);
    return int(QRandomGenerator::system()->bounded(qint64(minMs), qint64(maxMs) + 1));
}

// Takes the listener off just when it is the current one, so an old listener leaving late does not
// cut off its successor.
void UserAgent::removeListener(UaListener* listener) {
    if (_listener == listener) _listener = nullptr;
}

// The settings are checked before the first of them is stored, so a refused start leaves the
// previous ones in place. A start during a stop cuts that stop short first, and this holds even
// when the new settings are then refused.
bool UserAgent::start(const UaSettings& settings, QString* error) {
    auto fail = [&](const QString& reason) {
        log(LogLevel::Error, QStringLiteral("UserAgent:start: ") + reason);
        if (error) *error = reason;
        return false;
    };
    if (_started && !_stopping) return fail(QStringLiteral("already started"));
    if (_stopping) finishStop();
    const QUrl url(settings.webSocketUrl, QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != QLatin1String("ws") && url.scheme() != QLatin1String("wss")) ||
        url.host().isEmpty())
        return fail(QStringLiteral("bad WebSocket URL"));
    auto aor = SipUri::parse(settings.sipUri.toUtf8());
    if (!aor || aor->user.isEmpty()) return fail(QStringLiteral("bad SIP URI"));
    auto contact =
        SipUri::parse((settings.contactUri.isEmpty() ? settings.sipUri : settings.contactUri).toUtf8());
    if (!contact) return fail(QStringLiteral("bad contact URI"));
    for (const auto& p : settings.registerContactParams) {
        // sendRegister appends these to the Contact as they are: a ';' would begin another
        // parameter and a ',' another contact.
        if (!SipMessage::isToken(p.first.toUtf8()) || !SipMessage::isSafeHeaderValue(p.second) ||
            p.second.contains(QLatin1Char(';')) || p.second.contains(QLatin1Char(',')))
            return fail(QStringLiteral("bad contact parameter"));
    }
    if (!SipMessage::isSafeHeaderValue(settings.userAgent) ||
        !SipMessage::isSafeHeaderValue(settings.displayName) ||
        !SipMessage::isSafeHeaderValue(settings.authorizationUser) ||
        !SipMessage::isSafeHeaderValue(settings.sipDomain))
        return fail(QStringLiteral("bad text in the account settings"));
    // Zero in a REGISTER asks for the binding to be removed, so it cannot serve as a lifetime.
    if (settings.registerExpires <= 0) return fail(QStringLiteral("bad registration expiry"));

    _settings = settings;
    _aor = *aor;
    _contact = *contact;
    _currentExpires = settings.registerExpires;
    // One Call-ID serves every REGISTER of this run while the CSeq climbs, which lets the
    // registrar tell a newer request from an older one.
    _registerCallId = randomToken(22);
    _registerCseq = 0;
    // A WebSocket client has no address that others could connect to; answers come back over its
    // own connection. The random name under .invalid just has to differ from that of other
    // clients.
    _viaHost = randomToken(12) + ".invalid";
    _started = true;
    _stopping = false;
    _wantRegistered = settings.registerOnStart;
    log(LogLevel::Info, QStringLiteral("UserAgent:start: ") + settings.sipUri + QStringLiteral(" via ") +
                            settings.webSocketUrl);
    // The flags above are set before this point, so a signal raised while the transport opens
    // already finds the agent started.
    _transport.configure(url, settings.trustedCaFile, settings.timers, _logger);
    _transport.open();
    return true;
}

// Returns before the work is done unless nothing has to be waited for. A registered agent goes
// from the un-REGISTER to ending its calls and then to finishStop; without a registration or a
// connection it begins with the calls.
void UserAgent::stop() {
    if (!_started || _stopping) return;
    log(LogLevel::Info, QStringLiteral("UserAgent:stop"));
    _stopping = true;
    _wantRegistered = false;
    _refreshTimer.stop();
    if (_registered && _transport.isConnected()) {
        // The binding goes first: a caller told that its call to us ended
        // may call again at once, and must find nobody, not an agent on its
        // way out.
        _stopPhase = StopPhase::Unregistering;
        // Phase and timer are set before the send, because a send that fails comes straight back
        // through onRegisterResponse to endCallsForStop. Set afterwards, they would undo the
        // Ending phase and restart a timer that had just been stopped.
        _stopTimer.start(_settings.timers.stopGraceMs);
        sendRegister(0);
        return;
    }
    endCallsForStop();
}

// Reached from stop, from the answer to the un-REGISTER and from the timeout; the check of the
// phase lets the first one through and turns the others away.
void UserAgent::endCallsForStop() {
    if (!_stopping || _stopPhase == StopPhase::Ending) return;
    _stopPhase = StopPhase::Ending;
    _stopTimer.stop();
    // Walks a copy, since a call that ends is taken out of _calls by callEnded, possibly during
    // terminate.
    for (const QPointer<Call>& c : QList<QPointer<Call>>(_calls))
        if (c) c->terminate();
    continueStop();
}

// Looks at requests that are on the wire and unanswered. INVITE transactions do not count, so a
// stop is not kept waiting by them.
bool UserAgent::goodbyesPending() const {
    return std::any_of(_clientTx.begin(), _clientTx.end(), [](const auto& entry) {
        const ClientTransaction& tx = *entry.second;
        return !tx.finalReceived && (tx.method == "BYE" || tx.method == "CANCEL");
    });
}

// Called again after each event that may have cleared the way: an answer, a timeout, a new
// connection. It finishes once no BYE is held and no BYE or CANCEL is still unanswered on a live
// connection.
void UserAgent::continueStop() {
    if (!_stopping || _stopPhase != StopPhase::Ending) return;
    if (!_held.isEmpty()) {
        // BYEs of an outage get the chance they get in use: the transport
        // keeps trying, and they go out on its next connection.
        log(LogLevel::Info,
            QStringLiteral("UserAgent:stop: %1 BYE(s) wait for a connection").arg(_held.size()));
        return;
    }
    if (_transport.isConnected() && goodbyesPending()) {
        // A running timer is left alone, so the grace time counts from the first wait. With three
        // BYEs answered a second apart, the stop still ends 2000 ms after that wait began, not
        // after the last answer.
        if (!_stopTimer.isActive()) _stopTimer.start(_settings.timers.stopGraceMs);
        return;
    }
    finishStop();
}

// The one timer serves both phases: while unregistering it moves on to the calls, and while ending
// it gives up on the goodbyes still unanswered.
void UserAgent::onStopTimeout() {
    if (_stopPhase == StopPhase::Unregistering) {
        log(LogLevel::Warning, QStringLiteral("UserAgent:stop: no answer to the un-REGISTER"));
        endCallsForStop();
        return;
    }
    if (!_held.isEmpty()) return;  // the next connection sends them
    finishStop();
}

void UserAgent::finishStop() {
    _stopTimer.stop();
    // Kept aside because _started falls before the end of this method. It falls early so that
    // whatever is called from here on finds the agent stopped; sendOrHold, for one, then drops its
    // request.
    const bool wasStarted = _started;
    _started = false;
    _stopping = false;
    _stopPhase = StopPhase::None;
    _registering = false;
    for (auto& [key, tx] : _clientTx)
        tx->timer->stop();
    // The handlers are dropped without being called, so no call is told about a request after the
    // agent has stopped.
    _clientTx.clear();
    _serverTx.clear();
    if (!_held.isEmpty())
        log(LogLevel::Warning,
            QStringLiteral("UserAgent: stopped with %1 BYE(s) still waiting for a connection")
                .arg(_held.size()));
    _held.clear();
    // Still true when the un-REGISTER got no answer in time; the listener then learns here that
    // the registration is over.
    if (_registered)
        setRegistration(RegistrationStateKind::Unregistered, std::nullopt, QStringLiteral("Terminated"));
    if (wasStarted) _transport.close();
}

void UserAgent::reportTransport(TransportStateKind state, const QString& reason) {
    log(LogLevel::Debug, QStringLiteral("UserAgent: transport ") + stateName(state) +
                             (reason.isEmpty() ? QString() : QStringLiteral(": ") + reason));
    if (_listener) _listener->transportStateChanged({state, reason});
}

void UserAgent::reportCall(Call* call, const CallState& state) {
    log(LogLevel::Debug, QStringLiteral("UserAgent: call %1 %2").arg(call->id(), stateName(state.state)));
    if (_listener) _listener->callStateChanged(call, state);
}

void UserAgent::reportRefer(Call* call, const ReferState& state) {
    log(LogLevel::Debug, QStringLiteral("UserAgent: call %1 %2").arg(call->id(), stateName(state.state)));
    if (_listener) _listener->referStateChanged(call, state);
}

void UserAgent::reportRefusedCall(const SipMessage& invite, int statusCode) {
    // The Call-ID comes from the caller and may be of any length, so the log takes at most 64
    // characters of it.
    log(LogLevel::Info, QStringLiteral("UserAgent: refused a call from %1 (%2)")
                            .arg(QString::fromUtf8(invite.callId()).left(64))
                            .arg(statusCode));
    if (_listener) _listener->incomingCallRefused(invite, statusCode);
}

void UserAgent::setRegistration(RegistrationStateKind state, std::optional<int> code, const QString& reason) {
    // Set before the listener runs, so a listener that calls back into the agent meets the new
    // state.
    _registered = state == RegistrationStateKind::Registered;
    log(LogLevel::Info, QStringLiteral("UserAgent: registration ") + stateName(state) +
                            (code ? QStringLiteral(" %1").arg(*code) : QString()) + QLatin1Char(' ') +
                            reason);
    if (_listener) _listener->registrationStateChanged({state, code, reason});
}

// Held BYEs go out first, as far ends have been waiting for them since the outage. A stop that
// waited for this connection then goes on, and nothing registers again.
void UserAgent::onTransportConnected() {
    reportTransport(TransportStateKind::Connected, {});
    sendHeldRequests();
    if (_stopping) {
        continueStop();
        return;
    }
    // With registration wanted, the dialogs wait for its 2xx and are refreshed from
    // onRegisterResponse; otherwise there is no answer to wait for.
    if (_wantRegistered)
        sendRegister(_settings.registerExpires);
    else
        refreshDialogsAfterReconnect();
}

void UserAgent::refreshDialogsAfterReconnect() {
    // A lost connection sets the flag and the first refresh clears it, so neither the first
    // connection nor a routine renewal of the registration sends anything to the calls.
    if (!_refreshDialogs) return;
    _refreshDialogs = false;
    // The server reaches a client of ours by its connection: after a new
    // one, the far end still sends in-dialog requests to the old one. Far
    // ends that are such clients themselves (their target carries the
    // server's alias of their connection) are told; a server restart broke
    // their connection as it broke ours.
    for (const QPointer<Call>& c : QList<QPointer<Call>>(_calls))
        if (c && c->isEstablished() && c->_remoteTarget.hasParam("alias")) c->refreshTarget();
}

void UserAgent::onTransportDisconnected(const QString& reason) {
    reportTransport(TransportStateKind::Disconnected, reason);
    // The agent closed the transport itself, in finishStop, which has already cleared the
    // transactions and reported the registration.
    if (reason == kCloseByLocal) return;
    _refreshTimer.stop();
    _registering = false;
    _refreshDialogs = true;
    // Pending requests cannot be answered on a new connection.
    std::map<QByteArray, std::unique_ptr<ClientTransaction>> pending;
    // Swapped out before the walk: a handler may send a new request, or finish a stop and clear
    // _clientTx, and either would upset an iteration over the member.
    pending.swap(_clientTx);
    for (auto& [key, tx] : pending) {
        tx->timer->stop();
        // A BYE may have died with the connection: it goes again on the
        // next one.
        if (tx->method == "BYE" && !tx->finalReceived) {
            // The BYE keeps its request but loses its handler: when it goes out again, its answer
            // is reported to nobody.
            holdRequest(tx->request);
            continue;
        }
        // A null response with a text is how a handler learns that no answer will come; the
        // request timeout uses the same form.
        if (!tx->finalReceived && tx->handler) tx->handler(nullptr, QStringLiteral("Connection Error"));
    }
    pending.clear();
    _serverTx.clear();
    // Calls hear of the loss after the handlers of their own requests. A copy again, because a
    // call may end here and leave _calls.
    for (const QPointer<Call>& c : QList<QPointer<Call>>(_calls))
        if (c) c->onTransportLost();
    // A REGISTER that was pending has already reported through its handler and cleared
    // _registered, so the loss is not reported twice.
    if (_registered)
        setRegistration(RegistrationStateKind::Unregistered, std::nullopt,
                        QStringLiteral("Connection Error"));
}

void UserAgent::onTransportMessage(const QByteArray& data) {
    log(LogLevel::Debug, QStringLiteral("UserAgent: received\n") + forLog(data));
    QString error;
    std::optional<SipRejection> rejection;
    auto message = SipMessage::parse(data, &error, &rejection);
    // Before a start or after a stop this is skipped, and a malformed request is dropped without
    // an answer like other unreadable data.
    if (!message && rejection && _started) {
        // Readable enough to answer: the sender learns at once, rather than
        // waiting out its transaction.
        log(LogLevel::Warning,
            QStringLiteral("UserAgent: refused malformed request (%1): ").arg(rejection->statusCode) + error);
        reply(rejection->request, rejection->statusCode);
        if (isNewCall(rejection->request)) reportRefusedCall(rejection->request, rejection->statusCode);
        return;
    }
    if (!message) {
        log(LogLevel::Warning, QStringLiteral("UserAgent: dropped malformed message: ") + error);
        return;
    }
    if (message->isResponse())
        onResponse(*message);
    else
        onRequest(*message);
}

QByteArray UserAgent::viaHeader(const QByteArray& branch) const {
    return QByteArray("SIP/2.0/") + (_transport.isSecure() ? "WSS " : "WS ") + _viaHost + ";branch=" + branch;
}

// The brackets keep the parameters of the URI, such as transport=ws, inside it; without them a
// reader takes them for parameters of the header.
QByteArray UserAgent::contactHeader() const { return '<' + _contact.toBytes() + '>'; }

// Sent in REGISTER, in the answer to OPTIONS and with a 405. It has to stay in step with what
// onRequest and the calls take, since peers choose their methods by it.
QByteArray UserAgent::allowHeader() const {
    return "INVITE, ACK, CANCEL, BYE, OPTIONS, MESSAGE, NOTIFY, REFER, UPDATE";
}

// False means that nothing went out, either because the message cannot be written as valid SIP
// text or because there is no connection.
bool UserAgent::sendRaw(const SipMessage& message) {
    QString error;
    if (!message.isWritable(&error)) {
        log(LogLevel::Error, QStringLiteral("UserAgent: refused to send: ") + error);
        return false;
    }
    const QByteArray wire = message.toBytes();
    log(LogLevel::Debug, QStringLiteral("UserAgent: send\n") + forLog(wire));
    if (!_transport.send(wire)) {
        log(LogLevel::Warning, QStringLiteral("UserAgent: not connected, message not sent"));
        return false;
    }
    return true;
}

// For requests that have to survive an outage. The sender gets no answer back, since the request
// goes out without a handler.
void UserAgent::sendOrHold(const SipMessage& request) {
    if (!_started) return;
    if (_transport.isConnected()) {
        sendRequest(request, {});
        return;
    }
    holdRequest(request);
}

void UserAgent::holdRequest(const SipMessage& request) {
    // A BYE waits as long as the outage lasts: given up after a while, it
    // would leave the far end on a silent line. Only the count is bounded.
    if (_held.size() >= kMaxHeldRequests) {
        log(LogLevel::Warning,
            QStringLiteral("UserAgent: too many requests wait for a connection; dropped the "
                           "oldest %1 of %2")
                .arg(QString::fromUtf8(_held.first().method()), QString::fromUtf8(_held.first().callId())));
        _held.removeFirst();
    }
    log(LogLevel::Info, QStringLiteral("UserAgent: no connection, %1 of %2 waits for the next one")
                            .arg(QString::fromUtf8(request.method()), QString::fromUtf8(request.callId())));
    _held.append(request);
}

void UserAgent::sendHeldRequests() {
    QList<SipMessage> held;
    held.swap(_held);
    for (qsizetype i = 0; i < held.size(); ++i) {
        log(LogLevel::Info,
            QStringLiteral("UserAgent: sending the waiting %1 of %2")
                .arg(QString::fromUtf8(held[i].method()), QString::fromUtf8(held[i].callId())));
        // A request refused for its content is passed over, while a lost connection keeps it and
        // those after it. With three held and the connection gone at the second, mid(1) keeps the
        // second and third.
        if (!sendRequest(held[i], {}) && !_transport.isConnected()) {
            // Lost again at once: the rest wait for the next connection.
            _held = held.mid(i);
            break;
        }
    }
}

void UserAgent::reconnectNow() {
    if (!_started || _stopping) return;
    _transport.retryNow();
}

// Works on its own copy of the request. When it returns false, no transaction exists and the
// handler is not called, so the caller has to report the failure. forcedBranch is for a request
// that must share the branch of another, as a CANCEL does with its INVITE.
bool UserAgent::sendRequest(SipMessage request, ResponseHandler handler, QByteArray* branchOut,
                            const QByteArray& forcedBranch) {
    const QByteArray branch = forcedBranch.isEmpty() ? newBranch() : forcedBranch;
    // A request sent again after a challenge or an outage still carries its earlier Via. Left in,
    // it would stand below the new one as if a proxy had added it.
    request.removeHeader("Via");
    request.prependHeader("Via", viaHeader(branch));
    if (!request.hasHeader("Max-Forwards")) request.addHeader("Max-Forwards", "70");
    if (!_settings.userAgent.isEmpty() && !request.hasHeader("User-Agent"))
        request.addHeader("User-Agent", _settings.userAgent.toUtf8());
    if (!sendRaw(request)) return false;
    if (branchOut) *branchOut = branch;
    // An ACK gets no response, so a transaction for it would just run into its timeout.
    if (request.method() == "ACK") return true;
    // The method is part of the key because a CANCEL has the branch of its INVITE and both may
    // wait at once. onResponse builds the same key from the top Via and the CSeq.
    const QByteArray key = branch + request.method();
    auto tx = std::make_unique<ClientTransaction>();
    tx->branch = branch;
    tx->method = request.method();
    tx->request = request;
    tx->handler = std::move(handler);
    // The timer may fire the erase of its own transaction: delete it later.
    tx->timer = std::unique_ptr<QTimer, void (*)(QTimer*)>(new QTimer(this), [](QTimer* t) {
        t->stop();
        t->disconnect();
        t->deleteLater();
    });
    tx->timer->setSingleShot(true);
    tx->timer->setTimerType(Qt::PreciseTimer);
    // Captures the key and not the transaction, which may be gone when the timer fires; the lookup
    // then finds nothing.
    connect(tx->timer.get(), &QTimer::timeout, this, [this, key] {
        auto it = _clientTx.find(key);
        if (it == _clientTx.end()) return;
        // The timer has two uses. After a final response it just ends the time in which repeats
        // are absorbed; before one it means that the request went unanswered.
        if (it->second->finalReceived) {
            _clientTx.erase(it);
            return;
        }
        // Moved out because erase destroys the transaction and the handler in it. Erasing before
        // the call leaves the handler free to send a new request.
        ResponseHandler h = std::move(it->second->handler);
        _clientTx.erase(it);
        log(LogLevel::Warning, QStringLiteral("UserAgent: request timeout"));
        if (h) h(nullptr, QStringLiteral("Request Timeout"));
        if (_stopping) continueStop();
    });
    tx->timer->start(_settings.timers.transactionTimeoutMs);
    _clientTx[key] = std::move(tx);
    return true;
}

// Forgets a transaction without telling its handler; a key that is not there is no error.
void UserAgent::finishClientTransaction(const QByteArray& key) { _clientTx.erase(key); }

void UserAgent::onResponse(const SipMessage& response) {
    const QByteArray key = response.topViaBranch() + response.cseqMethod();
    auto it = _clientTx.find(key);
    if (it == _clientTx.end()) {
        // A 2xx retransmitted after its transaction is gone still needs an ACK.
        if (response.cseqMethod() == "INVITE" && response.statusCode() / 100 == 2)
            if (Call* call = findDialog(response)) call->sendAck(response);
        return;
    }
    ClientTransaction& tx = *it->second;
    const int code = response.statusCode();
    if (tx.method == "INVITE") {
        if (code < 200) {
            // A phone may ring longer than the 32000 ms of the timeout, so the first provisional
            // response switches it off. From then on this transaction sets no limit to the wait
            // for a final answer.
            tx.timer->stop();
            if (!tx.finalReceived && tx.handler) tx.handler(&response, {});
            return;
        }
        // The handler of a 2xx stays in the transaction for this case, so each repeat reaches it
        // again. That of a refusal is gone, and the stored ACK is all that is needed.
        if (tx.finalReceived) {
            // Retransmitted final: repeat the ACK (non-2xx) or let the dialog do it.
            if (code >= 300 && !tx.ack.isEmpty())
                _transport.send(tx.ack);
            else if (code < 300 && tx.handler)
                tx.handler(&response, {});
            return;
        }
        tx.finalReceived = true;
        if (code >= 300) {
            // The transaction's own ACK (RFC 3261 17.1.1.3).
            SipMessage ack = SipMessage::request("ACK", tx.request.requestUri());
            // The same Via, and so the same branch, makes the server match this ACK to the INVITE.
            // The To comes from the response because it carries the tag the other side added, and
            // the CSeq keeps the INVITE's number.
            ack.addHeader("Via", tx.request.headerValues("Via").value(0));
            for (const QByteArray& route : tx.request.headerValues("Route"))
                ack.addHeader("Route", route);
            ack.addHeader("From", tx.request.header("From"));
            ack.addHeader("To", response.header("To"));
            ack.addHeader("Call-ID", tx.request.callId());
            ack.addHeader("CSeq", QByteArray::number(tx.request.cseq()) + " ACK");
            ack.addHeader("Max-Forwards", "70");
            tx.ack = ack.toBytes();
            _transport.send(tx.ack);
        }
        // Keep it a while to absorb retransmissions of the final response.
        tx.timer->start(_settings.timers.transactionTimeoutMs);
        // Called through a local, since the handler may remove the transaction it came from. A
        // refusal moves it out so that it runs once; a 2xx leaves a copy behind.
        ResponseHandler handler = code >= 300 ? std::move(tx.handler) : tx.handler;
        if (handler) handler(&response, {});
        return;
    }
    // Provisional answers to other methods change nothing: the timer runs on, and the handler
    // waits for the final one.
    if (code < 200) return;
    ResponseHandler handler = std::move(tx.handler);
    _clientTx.erase(it);
    if (handler) handler(&response, {});
    // This answer may have been the last one a stop was waiting for.
    if (_stopping) continueStop();
}

// Copies what the sender needs to recognise the answer. toTag is used when the request has no To
// tag yet; inside a dialog the existing tag stays.
SipMessage UserAgent::makeResponse(const SipMessage& request, int code, const QByteArray& reason,
                                   const QByteArray& toTag) const {
    SipMessage response = SipMessage::response(code, reason);
    // A malformed request may lack some of these, or carry a value not safe
    // to send back (a NUL): its answer lacks them too, and still goes.
    const auto copy = [&response](const QByteArray& name, const QByteArray& value) {
        if (SipMessage::isSafeWireValue(value)) response.addHeader(name, value);
    };
    // Every Via goes back in its order, as each proxy on the way removes its own and sends the
    // answer on by the next.
    for (const SipHeader& h : request.headers())
        if (h.name == "Via") copy("Via", h.value);
    // Shortened in refusals alone: the addresses of a 2xx can belong to a dialog and have to come
    // back whole.
    const auto echoed = [code](const QByteArray& value) {
        return code >= 300 ? boundedAddress(value) : value;
    };
    if (request.hasHeader("From")) copy("From", echoed(request.header("From")));
    if (request.hasHeader("To")) {
        QByteArray to = echoed(request.header("To"));
        // A 100 gets no tag; it says that the request has arrived and sets up no dialog.
        if (!toTag.isEmpty() && headerParam(to, "tag").isEmpty() && code > 100) to += ";tag=" + toTag;
        copy("To", to);
    }
    if (request.hasHeader("Call-ID")) copy("Call-ID", request.callId());
    copy("CSeq", request.header("CSeq"));
    if (!_settings.userAgent.isEmpty()) response.addHeader("Server", _settings.userAgent.toUtf8());
    return response;
}

void UserAgent::sendResponse(const SipMessage& request, const SipMessage& response) {
    QByteArray wire = response.toBytes();
    if (response.statusCode() >= 300 && wire.size() > kMaxRefusalSize) {
        // Kept as the transaction's answer all the same, so that a
        // retransmission is absorbed, not taken for a new request.
        log(LogLevel::Warning, QStringLiteral("UserAgent: a refusal of %1 bytes not sent").arg(wire.size()));
        // For an INVITE, the empty text is stored below and means answered with nothing to repeat:
        // onRequest then absorbs a retransmission in silence.
        wire.clear();
    } else if (!sendRaw(response)) {
        // What was not sent is not remembered either, so the same request arriving again is
        // handled afresh.
        return;
    }
    // The transport is reliable: a non-INVITE server transaction ends with
    // its final answer (RFC 3261 17.2.2, Timer J = 0), so a later request
    // with the same branch is a new one, not a retransmission.
    if (request.method() != "INVITE" && response.statusCode() >= 200) {
        _serverTx.remove(serverTransactionKey(request, request.method()));
        return;
    }
    // Creates the entry or renews it: a 200 after a 180 replaces the stored answer, and the expiry
    // counts from the latest one.
    ServerTransaction& st = _serverTx[serverTransactionKey(request, request.method())];
    st.lastResponse = wire;
    st.lastStatus = response.statusCode();
    st.expires = QDeadlineTimer(_settings.timers.transactionTimeoutMs);
}

// For answers that need no more than a status. The random tag has an effect just when the request
// has none of its own. A 405 has to name the methods that are taken.
void UserAgent::reply(const SipMessage& request, int code, const QByteArray& reason) {
    SipMessage response = makeResponse(request, code, reason, randomToken(10));
    if (code == 405) response.addHeader("Allow", allowHeader());
    sendResponse(request, response);
}

// The tags change sides with the direction: in a request from the far end ours is in To, in the
// answer to our own request it is in From. An empty _remoteTag matches whatever comes, as the far
// end's tag is not known yet. Ended calls have left _calls and are not found.
Call* UserAgent::findDialog(const SipMessage& message) const {
    const QByteArray callId = message.callId();
    const QByteArray fromTag = headerParam(message.header("From"), "tag");
    const QByteArray toTag = headerParam(message.header("To"), "tag");
    for (const QPointer<Call>& c : _calls) {
        if (!c || c->_callId != callId) continue;
        if (message.isRequest()) {
            if (c->_localTag == toTag && (c->_remoteTag.isEmpty() || c->_remoteTag == fromTag)) return c;
        } else if (c->_localTag == fromTag) {
            return c;
        }
    }
    return nullptr;
}

// The order of the checks matters: retransmissions are absorbed before anything acts on them
// twice, and ACK and CANCEL leave before the Require check, which does not apply to them. What
// reaches the end is a method that is known but not taken here.
void UserAgent::onRequest(const SipMessage& request) {
    if (!_started || (_stopping && request.method() == "INVITE")) {
        // An agent on its way out is as good as absent: 480, which a proxy
        // passes on (a 503 it would turn into a server error).
        const int code = _stopping ? 480 : 503;
        // An ACK is not answered, whatever state the agent is in.
        if (request.method() != "ACK") reply(request, code);
        if (_started && isNewCall(request)) reportRefusedCall(request, code);
        return;
    }
    // Drop expired server transactions, then absorb retransmissions.
    for (auto it = _serverTx.begin(); it != _serverTx.end();)
        it = it->expires.hasExpired() ? _serverTx.erase(it) : std::next(it);
    if (request.method() == "ACK") {
        // Looked up under INVITE, since the ACK of a refusal has the branch of the INVITE and
        // belongs to its transaction. The ACK of a 2xx is part of the dialog and goes to the call.
        auto st = _serverTx.constFind(serverTransactionKey(request, "INVITE"));
        if (st != _serverTx.constEnd() && st->lastStatus >= 300) return;  // ACK of our non-2xx final
        if (Call* call = findDialog(request)) call->onAck(request);
        return;
    }
    auto st = _serverTx.constFind(serverTransactionKey(request, request.method()));
    if (st != _serverTx.constEnd()) {
        if (!st->lastResponse.isEmpty()) _transport.send(st->lastResponse);
        return;
    }
    // A method no user agent here could know (RFC 3261 8.2.1, 21.5.2).
    if (!knownMethods().contains(request.method())) {
        reply(request, 501);
        return;
    }
    // A CANCEL has no dialog to be found by; it names the INVITE by its branch. The 200 answers
    // the CANCEL itself, and the call deals with its INVITE in onCancel. The loop returns straight
    // after, because the call may have left _calls.
    if (request.method() == "CANCEL") {
        const QByteArray invite = serverTransactionKey(request, "INVITE");
        for (const QPointer<Call>& c : _calls) {
            if (c && c->_direction == Call::Direction::Incoming &&
                serverTransactionKey(c->_initialRequest, "INVITE") == invite) {
                reply(request, 200);
                c->onCancel(request);
                return;
            }
        }
        reply(request, 481);
        return;
    }
    // Extensions a request requires and this agent lacks (RFC 3261 8.2.2.3).
    QList<QByteArray> unsupported;
    // Compared in lower case but sent back in Unsupported as the peer wrote it.
    for (const QByteArray& option : request.headerValues("Require"))
        if (!supportedExtensions().contains(option.trimmed().toLower())) unsupported.append(option.trimmed());
    if (!unsupported.isEmpty()) {
        SipMessage response = makeResponse(request, 420, {}, randomToken(10));
        response.addHeader("Unsupported", unsupported.join(", "));
        sendResponse(request, response);
        if (isNewCall(request)) reportRefusedCall(request, 420);
        return;
    }
    const QByteArray toTag = headerParam(request.header("To"), "tag");
    // A To tag says that the sender believes in a dialog with this agent. If no call fits, the 481
    // tells it that this dialog is over.
    if (!toTag.isEmpty()) {
        if (Call* call = findDialog(request)) {
            call->onInDialogRequest(request);
            return;
        }
        if (request.method() == "MESSAGE" || request.method() == "OPTIONS") {
            // Requests in a dialog we do not keep are still answered.
        } else {
            reply(request, 481);
            return;
        }
    }
    auto ruri = SipUri::parse(request.requestUri());
    // With the account's user "100", a request for "200" gets 404. A Request-URI without a user,
    // or one that does not parse, is let through. Contact's user counts too, as it may differ from
    // the account's.
    if (ruri && !ruri->user.isEmpty() && ruri->user != _aor.user && ruri->user != _contact.user) {
        reply(request, 404);
        return;
    }
    if (request.method() == "INVITE") {
        for (const QPointer<Call>& c : _calls) {
            // The same Call-ID and From tag on a new INVITE means that one call was forked on its
            // way and arrived twice; without this check it would ring twice.
            if (c && c->_callId == request.callId() &&
                c->_remoteTag == headerParam(request.header("From"), "tag")) {
                reply(request, 482);  // a second copy of a call we already have
                return;
            }
        }
        auto* call = new Call(this, Call::Direction::Incoming);
        // Listed before it starts: a call that is refused inside startIncoming has to be found in
        // the list by callEnded, or it would be added as a live call after its end.
        _calls.append(call);
        call->startIncoming(request);
        return;
    }
    if (request.method() == "OPTIONS") {
        SipMessage response = makeResponse(request, 200, {}, randomToken(10));
        response.addHeader("Allow", allowHeader());
        response.addHeader("Accept", "application/sdp");
        sendResponse(request, response);
        return;
    }
    if (request.method() == "MESSAGE") {
        // Answered before the listener sees it, so the sender does not wait for what the
        // application does with the text.
        reply(request, 200);
        log(LogLevel::Debug, QStringLiteral("UserAgent: incoming MESSAGE"));
        if (_listener) _listener->onNewMessage(request);
        return;
    }
    // These have a meaning inside a dialog alone, so without a To tag they get 481, which says
    // that the call is missing, not the method.
    if (request.method() == "BYE" || request.method() == "NOTIFY" || request.method() == "UPDATE" ||
        request.method() == "INFO" || request.method() == "PRACK") {
        reply(request, 481);
        return;
    }
    reply(request, 405);
}

// Changes the request in place for another try and returns false when the challenge should count
// as the final answer. The caller keeps attempts for each request: a second challenge without
// stale means wrong credentials, and stale ones are answered until three answers have been given.
bool UserAgent::authorize(SipMessage& request, const SipMessage& challenge, int& attempts) {
    const bool proxy = challenge.statusCode() == 407;
    const QByteArray value = challenge.header(proxy ? "Proxy-Authenticate" : "WWW-Authenticate");
    QString error;
    auto parsed = DigestChallenge::parse(value, &error);
    if (!parsed) {
        log(LogLevel::Warning, QStringLiteral("UserAgent: cannot answer the challenge: ") + error);
        return false;
    }
    // One answer per challenge; a fresh one only for a stale nonce.
    if (attempts >= 1 && !parsed->stale) return false;
    if (attempts >= 3) return false;
    ++attempts;
    // The count tells the server how often a nonce has been used and has to start at 1 for a new
    // one. REGISTER and other requests share it: a nonce used for one and then for the other goes
    // out with 1, then 2.
    if (parsed->nonce != _lastNonce) {
        _lastNonce = parsed->nonce;
        _nonceCount = 0;
    }
    ++_nonceCount;
    // The fallback is the unescaped user, as the digest is computed over the name itself and not
    // over its form in a URI.
    const QString user =
        _settings.authorizationUser.isEmpty() ? _aor.userText() : _settings.authorizationUser;
    auto header = digestAuthorization(*parsed, user, _settings.password, request.method(),
                                      request.requestUri(), randomToken(12), _nonceCount);
    if (!header) return false;
    // A request challenged again still holds its previous answer, which would otherwise be sent
    // along with the new one.
    request.removeHeader(proxy ? "Proxy-Authorization" : "Authorization");
    request.addHeader(proxy ? "Proxy-Authorization" : "Authorization", *header);
    // The new try is a new request and needs the next number. The caller has to take it over, or
    // its following request would use the same one again.
    request.setHeader("CSeq", QByteArray::number(request.cseq() + 1) + ' ' + request.method());
    return true;
}

// Without a connection, the flag is enough: onTransportConnected sends the REGISTER when one is
// there.
void UserAgent::registerAccount() {
    if (!_started || _stopping) return;
    _wantRegistered = true;
    _currentExpires = _settings.registerExpires;
    if (_transport.isConnected()) sendRegister(_currentExpires);
}

// Without a connection, nothing can be sent, so just the local state changes; the server's binding
// lasts until it expires.
void UserAgent::unregister() {
    if (!_started) return;
    _wantRegistered = false;
    _refreshTimer.stop();
    if (_transport.isConnected())
        sendRegister(0);
    else if (_registered)
        setRegistration(RegistrationStateKind::Unregistered, std::nullopt,
                        QStringLiteral("Connection Error"));
}

// An expiry of 0 removes the binding. The pending refresh is stopped first, so it cannot send a
// second REGISTER beside this one; a successful answer sets the next.
void UserAgent::sendRegister(int expires) {
    _refreshTimer.stop();
    // A REGISTER is addressed to the server and not to a user, so the URI has the host and port
    // alone; the account stands in To.
    SipMessage request = SipMessage::request("REGISTER", _aor.scheme + ':' + _aor.hostPort());
    NameAddr from;
    from.uri = _aor;
    from.displayName = _settings.displayName;
    from.setParam("tag", randomToken(10));
    NameAddr to;
    to.uri = _aor;
    request.addHeader("From", from.toBytes());
    request.addHeader("To", to.toBytes());
    request.addHeader("Call-ID", _registerCallId);
    request.addHeader("CSeq", QByteArray::number(++_registerCseq) + " REGISTER");
    QByteArray contact = contactHeader();
    for (const auto& p : _settings.registerContactParams)
        contact += ';' + p.first.toUtf8() + (p.second.isEmpty() ? QByteArray() : '=' + p.second.toUtf8());
    // Given twice, as a parameter of this contact and as a header of its own, with the same value
    // in both places.
    contact += ";expires=" + QByteArray::number(expires);
    request.addHeader("Contact", contact);
    request.addHeader("Expires", QByteArray::number(expires));
    request.addHeader("Allow", allowHeader());
    request.addHeader("Supported", "path");
    _registerAuthAttempts = 0;
    _registering = expires > 0;
    // The sender re-sends itself after a challenge; it holds itself weakly so
    // the closure is freed with the last transaction.
    auto send = std::make_shared<std::function<void(SipMessage)>>();
    QPointer<UserAgent> self(this);
    std::weak_ptr<std::function<void(SipMessage)>> weakSend = send;
    *send = [this, self, weakSend, expires](SipMessage req) {
        // The handler holds the sender strongly while its request is waiting; the sender holds
        // itself weakly. With a strong reference on both sides, the two would keep each other
        // alive for good.
        auto again = weakSend.lock();
        const bool sent = sendRequest(
            req, [this, self, again, expires, req](const SipMessage* response, const QString& error) mutable {
                if (!self) return;
                auto send = again;
                if (response && (response->statusCode() == 401 || response->statusCode() == 407)) {
                    SipMessage retry = req;
                    if (authorize(retry, *response, _registerAuthAttempts)) {
                        // Takes over the number that authorize raised: a REGISTER with CSeq 1 that
                        // was challenged goes again as 2, and the next refresh is 3.
                        _registerCseq = retry.cseq();
                        (*send)(retry);
                        return;
                    }
                }
                onRegisterResponse(response, error, expires);
            });
        // A request that was not sent has no transaction to call the handler, so the failure is
        // passed on from here.
        if (!sent) onRegisterResponse(nullptr, QStringLiteral("Connection Error"), expires);
    };
    (*send)(request);
}

// A null response means that none came, and error says why. expires is what was asked for, which
// tells a removal from a registration.
void UserAgent::onRegisterResponse(const SipMessage* response, const QString& error, int expires) {
    _registering = false;
    if (expires == 0) {
        // Unregistering: whatever the answer, the binding is gone for us.
        if (_registered || !response)
            setRegistration(RegistrationStateKind::Unregistered,
                            response ? std::optional<int>(response->statusCode()) : std::nullopt,
                            response ? QString::fromUtf8(response->reasonPhrase()) : error);
        if (_stopping) endCallsForStop();
        return;
    }
    if (!response) {
        setRegistration(RegistrationStateKind::RegistrationFailed, std::nullopt, error);
        return;
    }
    const int code = response->statusCode();
    if (code == 423 && response->hasHeader("Min-Expires")) {
        bool ok = false;
        const int minExpires = response->header("Min-Expires").toInt(&ok);
        // The minimum must exceed what was asked, which also ends the exchange: 600 refused with a
        // minimum of 1800 is sent again with 1800, and a second 423 naming 1800 is then a failure.
        // Values over 86400 seconds are not followed.
        if (ok && minExpires > expires && minExpires <= 86400) {
            _currentExpires = minExpires;
            sendRegister(minExpires);
            return;
        }
    }
    if (code / 100 != 2) {
        setRegistration(RegistrationStateKind::RegistrationFailed, code,
                        QString::fromUtf8(response->reasonPhrase()));
        return;
    }
    // The server's expiry for our binding: the Contact that is ours, else Expires.
    int granted = -1;
    // The answer lists every binding of the account, other devices included, so the expiry is read
    // from the entry with our user and host. An entry without a readable expiry is passed over.
    for (const QByteArray& value : response->headerValues("Contact")) {
        auto na = NameAddr::parse(value);
        if (!na || na->uri.user != _contact.user || na->uri.host.toLower() != _contact.host.toLower())
            continue;
        bool ok = false;
        const int e = na->param("expires").toInt(&ok);
        if (ok) {
            granted = e;
            break;
        }
    }
    // If no contact of ours was found with an expiry, the Expires header counts, and failing that
    // the time that was asked for.
    if (granted < 0) {
        bool ok = false;
        const int e = response->header("Expires").toInt(&ok);
        granted = ok ? e : expires;
    }
    if (granted <= 0) {
        setRegistration(RegistrationStateKind::Unregistered, code, QStringLiteral("binding not kept"));
        return;
    }
    // Refresh halfway through the expiry, so a slow answer or a short break
    // of the connection leaves time for another try before it lapses.
    const qint64 refreshMs = qint64(granted) * _settings.timers.registerSecondMs / 2;
    // unregister may have been called while the answer was on its way; no refresh is then set.
    if (_wantRegistered)
        _refreshTimer.start(int(std::min<qint64>(refreshMs, std::numeric_limits<int>::max())));
    // The listener may delete the agent from its callback, so the members are used again just if
    // it is still there.
    QPointer<UserAgent> self(this);
    setRegistration(RegistrationStateKind::Registered, code, QString::fromUtf8(response->reasonPhrase()));
    if (self) refreshDialogsAfterReconnect();
}

CallOptions UserAgent::callOptions() const {
    CallOptions options;
    options.audio = true;
    options.video = false;
    options.iceServers = _settings.iceServers;
    return options;
}

std::optional<SipUri> UserAgent::targetUri(const QString& target) const {
    const QString t = target.trimmed();
    if (t.isEmpty() || !SipMessage::isSafeHeaderValue(t)) return std::nullopt;
    if (t.startsWith(QLatin1String("sip:"), Qt::CaseInsensitive) ||
        t.startsWith(QLatin1String("sips:"), Qt::CaseInsensitive)) {
        auto uri = SipUri::parse(t.toUtf8());
        if (!uri || !uri->headers.isEmpty()) return std::nullopt;
        return uri;
    }
    // A number or user name on the account's server; "user@host" keeps its host.
    SipUri uri;
    uri.scheme = _aor.scheme;
    // The last '@' divides the text, so an earlier one belongs to the user and is escaped to
    // "%40". Text that starts with its sole '@' is taken as a user name as a whole.
    const int at = t.lastIndexOf(QLatin1Char('@'));
    if (at > 0) {
        // Parsed as a URI of its own so that host and port go through the same checks as
        // elsewhere.
        auto host = SipUri::parse("sip:" + t.mid(at + 1).toUtf8());
        if (!host || !host->user.isEmpty() || !host->params.isEmpty()) return std::nullopt;
        uri.user = escapeUser(t.left(at));
        uri.host = host->host;
        uri.port = host->port;
    } else {
        uri.user = escapeUser(t);
        uri.host = _aor.host;
        uri.port = _aor.port;
    }
    return uri;
}

// Target and headers are checked before the Call exists, so a refused attempt leaves nothing
// behind in _calls. Null is returned and error says why.
Call* UserAgent::call(const QString& target, const CallOptions& options, QString* error) {
    auto fail = [&](const QString& reason) -> Call* {
        log(LogLevel::Error, QStringLiteral("UserAgent:call: ") + reason);
        if (error) *error = reason;
        return nullptr;
    };
    if (!_started || _stopping) return fail(QStringLiteral("agent not started"));
    auto uri = targetUri(target);
    if (!uri) return fail(QStringLiteral("bad call target"));
    for (const auto& h : options.extraHeaders)
        if (!validExtraHeader(h)) return fail(QStringLiteral("bad extra header"));
    auto* call = new Call(this, Call::Direction::Outgoing);
    // Listed before it starts, so that findDialog and callEnded can find it from its first step
    // on.
    _calls.append(call);
    auto task = call->startOutgoing(*uri, options);
    Q_UNUSED(task)
    return call;
}

QList<Call*> UserAgent::calls() const {
    QList<Call*> out;
    for (const QPointer<Call>& c : _calls)
        if (c) out.append(c.data());
    return out;
}

// Moves the call from the live list to the ended one, after which no message is matched to it. It
// is not deleted here, since this may run inside the call's own code; deleteLater waits for the
// event loop for the same reason.
void UserAgent::callEnded(Call* call) {
    _calls.removeAll(call);
    // Ended calls stay readable for the engine a while; the oldest go first.
    _endedCalls.append(call);
    while (_endedCalls.size() > kMaxEndedCalls) {
        QPointer<Call> old = _endedCalls.takeFirst();
        if (old) old->deleteLater();
    }
}

}  // namespace softdesk::sip
