/*
 * Runs one SIP user agent for the call engine and translates between the two: the engine names
 * calls by string ids, the agent by call objects. connect() builds, starts and attaches the agent;
 * its reports then arrive here, become plain values and go on to the engine's listener. A call's
 * CallInitiation report enters it in two maps, call to id for later reports and id to weak pointer
 * for commands, so a command finds no call before that report. dispose() detaches the listeners,
 * empties the maps and sets a still running agent aside until it has stopped, which
 * waitForStopped() can wait out.
 */
#include "repositories/sipua_repository.h"

#include "base/app_debug.h"
#include "base/app_logs.h"
#include "base/app_version.h"
#include "data_providers/store_data_providers/settings_data_provider.h"
#include "data_providers/store_data_providers/user_data_provider.h"
#include "env/env.h"
#include "media/webrtc_session_factory.h"
#include "models/call_tag_replaces.h"
#include "models/stun_server.h"
#include "sip/sip_call.h"
#include "sip/user_agent.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <stdexcept>

namespace softdesk {

namespace {
// Goes into the WebSocket URL, the SIP URI and the port parameter of the Contact, so the three
// agree.
constexpr int kSipPort = 5071;

// No default case, so a compiler that warns about unhandled enumerators points at a kind added
// later. At run time such a value would leave the switch and become none. The two mappings below
// work the same way.
CallSessionStates sessionState(sip::CallStateKind kind) {
    switch (kind) {
    case sip::CallStateKind::None: return CallSessionStates::none;
    case sip::CallStateKind::CallInitiation: return CallSessionStates::callInitiation;
    case sip::CallStateKind::Connecting: return CallSessionStates::connecting;
    case sip::CallStateKind::Progress: return CallSessionStates::progress;
    case sip::CallStateKind::Accepted: return CallSessionStates::accepted;
    case sip::CallStateKind::Confirmed: return CallSessionStates::confirmed;
    case sip::CallStateKind::Ended: return CallSessionStates::ended;
    case sip::CallStateKind::Failed: return CallSessionStates::failed;
    case sip::CallStateKind::Muted: return CallSessionStates::muted;
    case sip::CallStateKind::Unmuted: return CallSessionStates::unmuted;
    case sip::CallStateKind::Hold: return CallSessionStates::hold;
    case sip::CallStateKind::Unhold: return CallSessionStates::unhold;
    }
    return CallSessionStates::none;
}

SIPUARegistrationStates registrationState(sip::RegistrationStateKind kind) {
    switch (kind) {
    case sip::RegistrationStateKind::None: return SIPUARegistrationStates::none;
    case sip::RegistrationStateKind::Registered: return SIPUARegistrationStates::registered;
    case sip::RegistrationStateKind::Unregistered: return SIPUARegistrationStates::unregistered;
    case sip::RegistrationStateKind::RegistrationFailed: return SIPUARegistrationStates::registrationFailed;
    }
    return SIPUARegistrationStates::none;
}

SIPUATransportStates transportState(sip::TransportStateKind kind) {
    switch (kind) {
    case sip::TransportStateKind::None: return SIPUATransportStates::none;
    case sip::TransportStateKind::Connecting: return SIPUATransportStates::connecting;
    case sip::TransportStateKind::Connected: return SIPUATransportStates::connected;
    case sip::TransportStateKind::Disconnected: return SIPUATransportStates::disconnected;
    }
    return SIPUATransportStates::none;
}

// A command for an id the agent has no call for.
bool noCall(const char* method, const QString& id) {
    // The result is false for every id, so a command can log and refuse in one return statement.
    log.w(QStringLiteral("SIPUARepository:%1: no call with id:").arg(QLatin1String(method)) + id);
    return false;
}

// The first value of the call's "X-Uniqueid", the id the caller chose.
QString uniqueIdOf(const sip::Call* call) {
    // A missing header gives an empty id, which _getCallId() takes as no choice by the caller.
    // value(0) gives an empty array instead of failing when the split finds nothing.
    const QByteArray header = call->initialRequestHeader("X-Uniqueid");
    if (header.isEmpty()) return {};
    return QString::fromUtf8(sip::SipMessage::splitValues(header).value(0)).trimmed();
}

SIPUACallDirections directionOf(const sip::Call* call) {
    return call->direction() == sip::Call::Direction::Incoming ? SIPUACallDirections::incoming
                                                               : SIPUACallDirections::outgoing;
}
}  // namespace

QString sipuaDirectionText(SIPUACallDirections direction) {
    return direction == SIPUACallDirections::incoming ? QStringLiteral("INCOMING")
                                                      : QStringLiteral("OUTGOING");
}

QString sipuaStateName(SIPUARegistrationStates state) {
    switch (state) {
    case SIPUARegistrationStates::none: return QStringLiteral("none");
    case SIPUARegistrationStates::registered: return QStringLiteral("registered");
    case SIPUARegistrationStates::unregistered: return QStringLiteral("unregistered");
    case SIPUARegistrationStates::registrationFailed: return QStringLiteral("registrationFailed");
    }
    // Reached only by a value outside the enumerators, which gets a null string instead of a name.
    return {};
}

QString sipuaStateName(SIPUATransportStates state) {
    switch (state) {
    case SIPUATransportStates::none: return QStringLiteral("none");
    case SIPUATransportStates::connecting: return QStringLiteral("connecting");
    case SIPUATransportStates::connected: return QStringLiteral("connected");
    case SIPUATransportStates::disconnected: return QStringLiteral("disconnected");
    }
    return {};
}

// Creates no agent; that waits for connect(). Both providers are plain pointers, not owned here,
// and must stay valid for as long as connect() may be called. The media factory is owned here but
// handed to each agent by reference, so it has to outlive the running agent and the retiring ones.
SIPUARepository::SIPUARepository(SettingsDataProvider* settingsDataProvider,
                                 UserDataProvider* userDataProvider,
                                 std::unique_ptr<sip::MediaSessionFactory> mediaFactory,
                                 SettingsTuning tuning)
    : _settingsDataProvider(settingsDataProvider),
      _userDataProvider(userDataProvider),
      _mediaFactory(std::move(mediaFactory)),
      _tuning(std::move(tuning)) {}

// Detaches in both directions before stopping: with _listener null and the agent's listener
// removed, nothing that stop() sets off can reach an engine that may be going away too.
SIPUARepository::~SIPUARepository() {
    _listener = nullptr;
    if (_agent) {
        _agent->setListener(nullptr);
        _agent->stop();
    }
}

std::unique_ptr<sip::MediaSessionFactory> SIPUARepository::makeMediaFactory() {
    return std::make_unique<media::WebRtcSessionFactory>();
}

// The user's own server comes first, then those of the environment; the first of equal entries
// wins. With A set by the user and A and B from the environment, the list is stun:A, stun:B.
QList<sip::IceServer> SIPUARepository::buildIceServers(const std::optional<Settings>& settings) {
    QStringList addresses;
    if (settings) {
        // Only the address the check matched reaches the agent, never the
        // text around it.
        const QString own = STUNServer::matchedAddress(settings->voIPSettings.userSTUNServer);
        if (!own.isEmpty()) addresses << own;
    }
    addresses << Env::stunServers();
    QList<sip::IceServer> out;
    QStringList seen;
    for (const QString& address : addresses) {
        const QString url = QStringLiteral("stun:") + address.trimmed();
        // Compared after trimming and with the prefix on, so spaces around an address do not make
        // a second entry. The comparison is case-sensitive: the same host in other letter case
        // counts as another server.
        if (address.trimmed().isEmpty() || seen.contains(url)) continue;
        if (STUNServer::portOutOfRange(address.trimmed())) {
            log.w("SIPUARepository:_buildSetting: STUN server with a port out of range left out: " + address);
            continue;
        }
        seen << url;
        out.append(sip::IceServer{url, {}, {}});
    }
    return out;
}

sip::UaSettings SIPUARepository::buildSetting(const User& user,
                                              const std::optional<Settings>& settings) const {
    sip::UaSettings s;
    const QString port = QString::number(kSipPort);
    s.webSocketUrl = QStringLiteral("wss://") + user.registrationServer + QLatin1Char(':') + port;
    s.sipUri = QStringLiteral("sip:") + user.qvdSip + QLatin1Char('@') + user.registrationServer +
               QLatin1Char(':') + port;
    // SIP over WebSocket uses the transport value ws for secure sockets as well, so this does not
    // contradict the wss URL above.
    s.contactUri = s.sipUri + QStringLiteral(";transport=ws");
    s.registerContactParams = {{QStringLiteral("transport"), QStringLiteral("ws")},
                               {QStringLiteral("port"), port}};
    s.authorizationUser = user.qvdSip;
    s.displayName = user.qvdSip;
    s.password = user.qvdPassword;
    s.registerOnStart = true;
    // SIP counts an expiry in seconds, so this asks for ten minutes.
    s.registerExpires = 600;
    s.userAgent = appVersion().sipUserAgent();
    // RFC 2833 digits travel as events in the call's RTP stream, not as SIP requests, so they
    // depend on the media path being up.
    s.dtmfMode = sip::DtmfMode::Rfc2833;
    s.iceServers = buildIceServers(settings);
    s.trustedCaFile = Env::sipTrustedCaFile();
    s.sipDomain = Env::sipDomain();
    QStringList urls;
    for (const auto& ice : s.iceServers)
        urls << QStringLiteral("{url: ") + ice.url + QLatin1Char('}');
    log.d("SIPUARepository:_buildSetting: STUN-Servers: [" + urls.join(", ") + "]");
    // Runs last, so it can override any value set above. The STUN line just logged shows the list
    // before this step.
    if (_tuning) _tuning(s);
    return s;
}

// While an agent exists the call changes nothing, and the listener passed in is not taken;
// dispose() has to come first to change listeners. Throws std::runtime_error when no user is
// stored or the agent does not start.
void SIPUARepository::connect(SIPUAListener* listener) {
    log.d("SIPUARepository:connect");
    if (_agent) {
        log.d("SIPUARepository:connect: SIPUA helper already initialized");
        return;
    }
    const std::optional<User> user = _userDataProvider->getUser();
    if (!user) throw std::runtime_error("SIPUARepository:connect: no user is stored");
    sip::Logger logger;
    if (appDebug().sipLogs()) {
        // Captures nothing of this object, so the agent may go on logging through it while it
        // retires. With SIP logs switched off the logger stays default-constructed.
        logger = [](sip::LogLevel level, const QString& line) {
            if (level == sip::LogLevel::Error) {
                log.e("SIPUA", line);
            } else {
                log.d("SIPUA: " + line);
            }
        };
    }
    // Held in a local until start() has succeeded. When connect() throws, the agent is destroyed
    // with it and _agent stays null, so a later connect() can try again from the beginning.
    auto agent = std::make_unique<sip::UserAgent>(*_mediaFactory, logger);
    QString error;
    if (!agent->start(buildSetting(*user, _settingsDataProvider->getSettings()), &error)) {
        throw std::runtime_error(("SIPUARepository:connect: " + error).toStdString());
    }
    // Set before this object is attached to the agent, so even a report raised during
    // setListener() would find the engine.
    _listener = listener;
    agent->setListener(this);
    _agent = std::move(agent);
}

bool SIPUARepository::isRegistered() const {
    log.d("SIPUARepository:isRegistered");
    // False also before connect() and after dispose(), when there is no agent to ask.
    return _agent && _agent->isStarted() && _agent->isRegistered();
}

bool SIPUARepository::isRegistering() const {
    log.d("SIPUARepository:isRegistering");
    return _agent && _agent->isStarted() && _agent->isRegistering();
}

void SIPUARepository::reconnectNow(const QString& why) {
    log.d("SIPUARepository:reconnectNow: " + why);
    if (_agent) _agent->reconnectNow();
}

bool SIPUARepository::hasHeldRequests() const {
    log.d("SIPUARepository:hasHeldRequests");
    return _agent && _agent->heldRequests() > 0;
}

// Two kinds of failure: without an agent it throws, while a call the agent does not make gives
// false with the reason in the log. The new call's id is not returned; the engine learns it from
// the CallInitiation report.
bool SIPUARepository::callTo(const QString& number) {
    log.d("SIPUARepository:callTo: number:" + number);
    if (!_agent)
        throw std::runtime_error("SIPUARepository:callTo: SIPUA must be initialized and connected first");
    QString error;
    sip::Call* call = _agent->call(number, _agent->callOptions(), &error);
    if (!call) log.w("SIPUARepository:callTo", error);
    return call != nullptr;
}

bool SIPUARepository::callToSpy(const QString& spyId) {
    log.d("SIPUARepository:callToSpy");
    if (!_agent)
        throw std::runtime_error("SIPUARepository:callToSpy: SIPUA must be initialized and connected first");
    sip::CallOptions options = _agent->callOptions();
    // Assigned, not appended: any extra headers that callOptions() brought are replaced. The
    // number dialled is the same for each spy call, so this header alone says which one is meant.
    options.extraHeaders = {{QStringLiteral("X-spy-unique"), spyId}};
    QString error;
    sip::Call* call = _agent->call(QStringLiteral("spychannel"), options, &error);
    if (!call) log.w("SIPUARepository:callToSpy", error);
    return call != nullptr;
}

// answer() uses this too but does not meet the throw after dispose(): the maps are empty by then,
// so it has already returned for want of a call.
sip::CallOptions SIPUARepository::getCallOptions() const {
    log.d("SIPUARepository:getCallOptions");
    if (!_agent)
        throw std::runtime_error(
            "SIPUARepository:getCallOptions: SIPUA must be initialized and connected first");
    return _agent->callOptions();
}

// The agent is stopped whichever listener is passed; the argument only decides whether _listener
// is cleared. An exception is logged and goes no further.
void SIPUARepository::dispose(SIPUAListener* listener) {
    log.d("SIPUARepository:dispose");
    if (!_agent) return;
    try {
        if (_listener == listener) _listener = nullptr;
        // The stopped agent ends its calls without telling anyone: they are
        // no longer the engine's.
        _agent->removeListener(this);
        // _callIds is keyed by the call's address, which a later call object may get again.
        // Emptying it keeps an old id from passing to that new call.
        _forgetCalls();
        // stop() ends the calls, unregisters when registered and then closes
        // the transport.
        _agent->stop();
        // The move leaves _agent null, so connect() can start a new agent while the old one is
        // still unregistering and closing.
        retire(std::move(_agent));
    } catch (...) {
        log.e("SIPUARepository:dispose", ErrorInfo::fromCurrentException());
    }
}

// Keeps an agent alive while its stop is still under way, since destroying it at once would cut
// that short. Agents that have finished are dropped first: with A stopped and B running in the
// list, adding a running C leaves B and C. One already stopped is destroyed on return.
void SIPUARepository::retire(std::unique_ptr<sip::UserAgent> agent) {
    std::erase_if(_retiring, [](const auto& a) { return !a->isStarted(); });
    if (!agent->isStarted()) return;
    _retiring.push_back(std::move(agent));
}

// The agents need the event loop to finish stopping, so it is run here in passes of up to about 20
// ms. Timers and slots elsewhere in the application can therefore run inside this call. The time
// is checked between passes, so the wait can overrun a little; with a timeout of 0 no pass is
// made.
void SIPUARepository::waitForStopped(int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    auto pending = [this] {
        return std::any_of(_retiring.begin(), _retiring.end(), [](const auto& a) { return a->isStarted(); });
    };
    while (pending() && timer.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Also destroys agents that were still stopping when the time ran out.
    _retiring.clear();
}

// ---- the agent's reports ---------------------------------------------------

void SIPUARepository::registrationStateChanged(const sip::RegistrationState& state) {
    // Stands before the listener check, so the media factory is prepared even with nobody
    // listening. It can happen more than once for an agent: a failed registration followed by a
    // successful one calls prepare() twice.
    if (state.state == sip::RegistrationStateKind::Registered ||
        state.state == sip::RegistrationStateKind::RegistrationFailed)
        if (_mediaFactory) _mediaFactory->prepare();
    if (!_listener) return;
    // The braces fill the report by position, so their order has to follow the fields of
    // SIPUARegistrationReport. The transport and message reports below depend on their structs in
    // the same way.
    _listener->registrationStateChanged({registrationState(state.state), state.statusCode, state.reason});
}

void SIPUARepository::transportStateChanged(const sip::TransportState& state) {
    if (!_listener) return;
    // The third value is a comparison: the closing counts as our own exactly when the agent's
    // reason is the kCloseByLocal text.
    _listener->transportStateChanged(
        {transportState(state.state), state.reason, state.reason == sip::kCloseByLocal});
}

void SIPUARepository::onNewMessage(const sip::SipMessage& request) {
    if (!_listener) return;
    _listener->onNewMessage({QString::fromUtf8(request.method()), QString::fromUtf8(request.requestUri())});
}

void SIPUARepository::incomingCallRefused(const sip::SipMessage& invite, int statusCode) {
    if (!_listener) return;
    SIPUARefusedCallReport report;
    report.statusCode = statusCode;
    const QByteArray from = invite.header("From");
    // Joined without a separator: Call-ID abc and tag 77 give abc77. The refused call is entered
    // in neither map, so this id is for the report only.
    report.id = QString::fromUtf8(invite.callId() + sip::headerParam(from, "tag"));
    // A From header that cannot be parsed leaves number and name empty; the refusal is still
    // reported.
    if (const std::optional<sip::NameAddr> caller = sip::NameAddr::parse(from)) {
        report.remoteNumber = caller->uri.userText();
        report.remoteDisplayName = caller->displayName;
    }
    log.d("SIPUARepository:incomingCallRefused: status:" + QString::number(statusCode));
    _listener->incomingCallRefused(report);
}

// Starts from the agent's own id, or the object's address as a number when that is empty, and
// prefers the caller's unique id if the engine has no record under it. With c1 from the agent and
// u7 from the caller the result is u7, or c1 when u7 is taken.
QString SIPUARepository::_getCallId(sip::Call* call, const QString& unique) const {
    // An id once given must be looked up, not worked out again. After the first report the engine
    // may hold this very call under u7; asking hasCallRecord() again would then find u7 taken and
    // rename the call to c1.
    if (auto it = _callIds.constFind(call); it != _callIds.constEnd()) return *it;
    QString id = call->id();
    if (id.isEmpty()) id = QString::number(quintptr(call));
    // The engine's id rule, run here for it: its log line keeps the engine's tag.
    log.d("VoIPBloc:_getCallId " + call->id());
    // If the listener throws, id still holds the agent's own value, so the call is reported all
    // the same.
    try {
        // A caller-chosen id never takes over a live call's record.
        if (!unique.isEmpty() && !(_listener && _listener->hasCallRecord(unique))) id = unique;
    } catch (...) {
        log.e("VoIPBloc:_getCallId", ErrorInfo::fromCurrentException());
    }
    return id;
}

// The maps are updated before the listener is told, so the engine can send commands with the new
// id from inside its callback. Without a listener nothing is entered: a call whose CallInitiation
// passes unheard stays unknown to later commands.
void SIPUARepository::callStateChanged(sip::Call* call, const sip::CallState& state) {
    if (!_listener || !call) return;
    SIPUACallReport report;
    report.uniqueId = uniqueIdOf(call);
    report.id = _getCallId(call, report.uniqueId);
    report.direction = directionOf(call);
    report.remoteNumber = call->remoteIdentity();
    report.remoteDisplayName = call->remoteDisplayName();
    report.state = sessionState(state.state);
    report.causeCode = state.causeCode;
    report.cause = state.cause;
    report.originator = state.originator;
    report.provisionalCode = state.provisionalCode;
    if (state.state == sip::CallStateKind::CallInitiation) {
        _callIds.insert(call, report.id);
        // Calls the agent has let go of leave room for the new one.
        erase_if(_calls, [](const auto& entry) { return entry.value().isNull(); });
        // Held as a QPointer, which turns null by itself when the call object is deleted. An older
        // entry under the same id is replaced.
        _calls.insert(report.id, call);
    }
    // The report already carries its id, so removal does not affect it. Only the call-to-id entry
    // goes; the entry in _calls stays, and commands by id still reach the call until its object is
    // deleted.
    if (state.state == sip::CallStateKind::Ended || state.state == sip::CallStateKind::Failed)
        _callIds.remove(call);
    _listener->callStateChanged(report);
}

// A refused transfer makes two calls to the listener: referStateChanged() first, then
// transferRefused() with the same status code. The other states make only the first.
void SIPUARepository::referStateChanged(sip::Call* call, const sip::ReferState& state) {
    if (!_listener || !call) return;
    const auto it = _callIds.constFind(call);
    // A call that was never announced, or has already ended or been forgotten, has no id the
    // engine would know, so its news is dropped.
    if (it == _callIds.constEnd()) return;
    // The requested state only fills the place; the switch sets the real one.
    SIPUAReferReport report{*it, SIPUAReferStates::requested, state.statusCode};
    switch (state.state) {
    case sip::ReferStateKind::Requested: report.state = SIPUAReferStates::requested; break;
    case sip::ReferStateKind::RequestFailed: report.state = SIPUAReferStates::requestFailed; break;
    case sip::ReferStateKind::Progress: report.state = SIPUAReferStates::progress; break;
    case sip::ReferStateKind::Accepted: report.state = SIPUAReferStates::accepted; break;
    case sip::ReferStateKind::Failed: report.state = SIPUAReferStates::failed; break;
    }
    log.d("SIPUARepository:referStateChanged: id:" + report.id + " state:" + sip::stateName(state.state));
    _listener->referStateChanged(report);
    // A refusal is also the call's own news: it says why on its screen.
    if (report.state == SIPUAReferStates::requestFailed || report.state == SIPUAReferStates::failed)
        _listener->transferRefused(report.id, state.statusCode);
}

void SIPUARepository::_forgetCalls() {
    _callIds.clear();
    _calls.clear();
}

// ---- commands on calls -----------------------------------------------------

sip::Call* SIPUARepository::_find(const QString& id) const {
    // value() gives a null pointer for an unknown id, so unknown and already deleted look the same
    // to callers. The result is a bare pointer: use it at once and look it up again after anything
    // that may run events.
    const QPointer<sip::Call> call = _calls.value(id);
    return call.data();
}

sip::Call* SIPUARepository::agentCall(const QString& id) const { return _find(id); }

bool SIPUARepository::hasCall(const QString& id) const {
    log.d("SIPUARepository:hasCall: id:" + id);
    return _find(id) != nullptr;
}

// False covers an unknown id as well as a call not yet established; hasCall() tells the two apart.
bool SIPUARepository::isEstablished(const QString& id) const {
    log.d("SIPUARepository:isEstablished: id:" + id);
    const sip::Call* call = _find(id);
    return call && call->isEstablished();
}

bool SIPUARepository::isOnLocalHold(const QString& id) const {
    log.d("SIPUARepository:isOnLocalHold: id:" + id);
    const sip::Call* call = _find(id);
    return call && call->isOnLocalHold();
}

bool SIPUARepository::answer(const QString& id) {
    log.d("SIPUARepository:answer: id:" + id);
    sip::Call* call = _find(id);
    if (!call) return noCall("answer", id);
    return call->answer(getCallOptions());
}

bool SIPUARepository::terminate(const QString& id, std::optional<int> statusCode) {
    log.d("SIPUARepository:terminate: id:" + id +
          " status:" + (statusCode ? QString::number(*statusCode) : QStringLiteral("none")));
    sip::Call* call = _find(id);
    if (!call) return noCall("terminate", id);
    return call->terminate(statusCode);
}

bool SIPUARepository::hangup(const QString& id) {
    log.d("SIPUARepository:hangup: id:" + id);
    sip::Call* call = _find(id);
    if (!call) return noCall("hangup", id);
    return call->hangup();
}

bool SIPUARepository::hold(const QString& id) {
    log.d("SIPUARepository:hold: id:" + id);
    sip::Call* call = _find(id);
    if (!call) return noCall("hold", id);
    return call->hold();
}

bool SIPUARepository::unhold(const QString& id) {
    log.d("SIPUARepository:unhold: id:" + id);
    sip::Call* call = _find(id);
    if (!call) return noCall("unhold", id);
    return call->unhold();
}

bool SIPUARepository::mute(const QString& id) {
    log.d("SIPUARepository:mute: id:" + id);
    sip::Call* call = _find(id);
    if (!call) return noCall("mute", id);
    // The agent ignores a repeat and an ended call.
    if (call->isEnded() || call->isMuted()) return false;
    // The result of the command rests on the check above: true means the call was live and not
    // muted when asked. unmute() mirrors this.
    call->mute();
    return true;
}

bool SIPUARepository::unmute(const QString& id) {
    log.d("SIPUARepository:unmute: id:" + id);
    sip::Call* call = _find(id);
    if (!call) return noCall("unmute", id);
    if (call->isEnded() || !call->isMuted()) return false;
    call->unmute();
    return true;
}

bool SIPUARepository::sendDtmf(const QString& id, const QString& tones) {
    // The tones are left out of the log line, unlike the number in blindTransfer(): they can be a
    // code the user keys in.
    log.d("SIPUARepository:sendDtmf: id:" + id);
    sip::Call* call = _find(id);
    if (!call) return noCall("sendDtmf", id);
    return call->sendDtmf(tones);
}

// The result covers only the sending of the REFER; how the transfer goes arrives later through
// referStateChanged().
bool SIPUARepository::blindTransfer(const QString& id, const QString& number) {
    log.d("SIPUARepository:blindTransfer: id:" + id + " number:" + number);
    sip::Call* call = _find(id);
    if (!call) return noCall("blindTransfer", id);
    return call->refer(number);
}

// Joins the far ends of two calls: a REFER on one asks its far end to call the other's, replacing
// our dialog there. Absent means no REFER was tried, because a call is missing or its tags are
// incomplete; otherwise the answer is that of refer().
std::optional<bool> SIPUARepository::attendedTransfer(const QString& heldId, const QString& activeId) {
    log.d("SIPUARepository:attendedTransfer: held:" + heldId + " active:" + activeId);
    sip::Call* held = _find(heldId);
    sip::Call* active = _find(activeId);
    if (!held || !active) {
        // Names one id only: the held one if it is missing, even when both are, otherwise the
        // active one.
        noCall("attendedTransfer", held ? activeId : heldId);
        return std::nullopt;
    }
    // Only the active call's direction decides. If we dialled B while holding A, the REFER goes to
    // A and the dialog with B is replaced. If the active call came in, the REFER goes out on it
    // and the held dialog is replaced.
    const bool activeOut = active->direction() == sip::Call::Direction::Outgoing;
    sip::Call* referOn = activeOut ? held : active;
    sip::Call* replaced = activeOut ? active : held;
    // Tags are given as seen from our side of the replaced dialog: ours as from-tag, the far end's
    // as to-tag. The far end receiving the Replaces header matches the to-tag against its own tag,
    // so swapping them would make it find no dialog.
    const CallTagReplaces tags{replaced->sipCallId(), replaced->localTag(), replaced->remoteTag()};
    if (!tags.isComplete()) {
        log.w("SIPUARepository:attendedTransfer: the replaced dialog has no complete tags");
        return std::nullopt;
    }
    sip::ReferOptions options;
    // Copied field by field because the model's type and the agent's are separate types with the
    // same name.
    options.replaces = sip::CallTagReplaces{tags.call_id, tags.from_tag, tags.to_tag};
    // The agent names the transferor in Referred-By (the account's SIP domain).
    return referOn->refer(replaced->remoteIdentity(), options);
}

}  // namespace softdesk
