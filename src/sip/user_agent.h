#pragma once

// The SIP user agent over WebSocket: account start/stop, registration,
// calls and messages, reported to one listener. Transactions follow RFC 3261
// for a reliable transport (no request retransmission; 2xx to INVITE
// retransmitted until ACK).

#include "sip/media_session.h"
#include "sip/sip_call.h"
#include "sip/sip_message.h"
#include "sip/sip_types.h"
#include "sip/sip_uri.h"
#include "sip/web_socket_transport.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>

namespace softdesk::sip {

class UserAgent : public QObject {
    Q_OBJECT
public:
    // The factory must outlive the agent.
    UserAgent(MediaSessionFactory& mediaFactory, Logger logger = {}, QObject* parent = nullptr);
    ~UserAgent() override;

    // Validates the settings, opens the transport and (when asked) registers.
    // False with a logged reason when the settings are unusable.
    bool start(const UaSettings& settings, QString* error = nullptr);
    // Unregisters, ends every call, then closes the transport. BYEs that an
    // outage holds keep the agent started until its next connection sends them.
    void stop();
    bool isStarted() const { return _started; }

    void setListener(UaListener* listener) { _listener = listener; }
    void removeListener(UaListener* listener);

    void registerAccount();
    void unregister();
    bool isRegistered() const { return _registered; }
    bool isConnected() const { return _transport.isConnected(); }
    // A REGISTER is out on a live connection and its answer not in yet.
    bool isRegistering() const { return _registering && _transport.isConnected(); }
    // BYEs that wait for the transport to come back (see sendOrHold).
    int heldRequests() const { return int(_held.size()); }
    // The way to the server may be open again: a reconnect waiting out its
    // back-off is tried at once, an open connection is checked.
    void reconnectNow();

    // Options of a voice-only session with the account's ICE servers.
    CallOptions callOptions() const;
    // Places a call to a number, user or SIP URI. Null (with a reason) when
    // the target or an extra header is unusable or the agent is not started.
    Call* call(const QString& target, const CallOptions& options, QString* error = nullptr);
    QList<Call*> calls() const;

    const UaSettings& settings() const { return _settings; }
    // Builds the SIP URI of a dial target ("102", "spychannel", "sip:...").
    std::optional<SipUri> targetUri(const QString& target) const;

    using ResponseHandler = std::function<void(const SipMessage* response, const QString& error)>;

private:
    friend class Call;

    struct ClientTransaction {
        QByteArray branch;
        QByteArray method;
        SipMessage request;
        ResponseHandler handler;
        std::unique_ptr<QTimer, void (*)(QTimer*)> timer{nullptr, nullptr};
        bool finalReceived = false;
        QByteArray ack;  // ACK of a non-2xx final, resent on retransmissions
    };
    struct ServerTransaction {
        QByteArray lastResponse;
        int lastStatus = 0;
        QDeadlineTimer expires;
    };

    void onTransportConnected();
    void onTransportDisconnected(const QString& reason);
    void onTransportMessage(const QByteArray& data);
    void onResponse(const SipMessage& response);
    void onRequest(const SipMessage& request);

    // Sends a new request in its own client transaction. Adds Via (new
    // branch), Max-Forwards and User-Agent. False when it cannot be sent.
    // A forced branch is for CANCEL, which must reuse the INVITE's branch.
    bool sendRequest(SipMessage request, ResponseHandler handler, QByteArray* branch = nullptr,
                     const QByteArray& forcedBranch = {});
    bool sendRaw(const SipMessage& message);
    // Sends an in-dialog request whose loss would leave the peer's dialog up
    // (a BYE). With the transport down it waits, however long the outage,
    // for as long as the agent runs, and goes out first on the next
    // connection with a fresh Via: the dialog's route set and remote target
    // do not depend on the connection.
    void sendOrHold(const SipMessage& request);
    void holdRequest(const SipMessage& request);
    void sendHeldRequests();
    SipMessage makeResponse(const SipMessage& request, int code, const QByteArray& reason = {},
                            const QByteArray& toTag = {}) const;
    void sendResponse(const SipMessage& request, const SipMessage& response);
    void reply(const SipMessage& request, int code, const QByteArray& reason = {});
    QByteArray viaHeader(const QByteArray& branch) const;
    QByteArray contactHeader() const;
    QByteArray allowHeader() const;
    // Adds (Proxy-)Authorization for a 401/407; false when it cannot answer.
    bool authorize(SipMessage& request, const SipMessage& challenge, int& attempts);
    void finishClientTransaction(const QByteArray& key);

    void sendRegister(int expires);
    void onRegisterResponse(const SipMessage* response, const QString& error, int expires);
    void setRegistration(RegistrationStateKind state, std::optional<int> code, const QString& reason);
    // Stop in its order: un-REGISTER (answered or bounded), then the calls'
    // ends, then the close once their BYEs are answered (bounded) or, held by
    // an outage, sent on the next connection.
    void endCallsForStop();
    void continueStop();
    void onStopTimeout();
    bool goodbyesPending() const;
    void finishStop();
    // After a lost connection: each confirmed dialog tells its far end the
    // agent's new address.
    void refreshDialogsAfterReconnect();

    void reportTransport(TransportStateKind state, const QString& reason);
    void reportCall(Call* call, const CallState& state);
    void reportRefer(Call* call, const ReferState& state);
    // A new incoming call refused before it rang (see UaListener).
    void reportRefusedCall(const SipMessage& invite, int statusCode);
    void callEnded(Call* call);
    Call* findDialog(const SipMessage& message) const;
    void log(LogLevel level, const QString& text) const;
    int randomBetween(int minMs, int maxMs) const;

    MediaSessionFactory& _mediaFactory;
    Logger _logger;
    UaListener* _listener = nullptr;
    UaSettings _settings;
    SipUri _aor;
    SipUri _contact;
    bool _started = false;
    bool _stopping = false;
    enum class StopPhase { None, Unregistering, Ending };
    StopPhase _stopPhase = StopPhase::None;
    WebSocketTransport _transport;
    QByteArray _viaHost;

    std::map<QByteArray, std::unique_ptr<ClientTransaction>> _clientTx;  // branch + method
    QHash<QByteArray, ServerTransaction> _serverTx;                      // branch + method

    // Registration
    bool _registered = false;
    bool _wantRegistered = false;
    bool _registering = false;
    QByteArray _registerCallId;
    quint32 _registerCseq = 0;
    int _registerAuthAttempts = 0;
    int _currentExpires = 600;
    QTimer _refreshTimer;
    QTimer _stopTimer;
    QByteArray _lastNonce;
    quint32 _nonceCount = 0;

    QList<QPointer<Call>> _calls;
    QList<QPointer<Call>> _endedCalls;

    QList<SipMessage> _held;
    bool _refreshDialogs = false;
};

}  // namespace softdesk::sip
