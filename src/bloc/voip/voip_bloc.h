#pragma once

// The call engine: the one listener of the SIP user agent (through its
// repository) and the owner of every call of the signed-in session. Screens drive calls only through its
// events and read them only from its state.

#include "bloc/base/abstract_internet_bloc.h"
#include "bloc/voip/voip_collaborators.h"
#include "bloc/voip/voip_event.h"
#include "bloc/voip/voip_state.h"
#include "repositories/sipua_listener.h"

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QTimer>

namespace softdesk {

class SIPUARepository;
class SettingsRepository;
class TelephonyDataStoreRepository;
class UserRepository;

class VoIPBloc : public AbstractInternetBloc<VoIPState>, public SIPUAListener {
public:
    VoIPBloc(SIPUARepository* sipuaRepository, UserRepository* userRepository,
             SettingsRepository* settingsRepository, TelephonyDataStoreRepository* telephonyDataStore,
             VoIPCollaborators collaborators = {}, VoIPTimings timings = {});
    ~VoIPBloc() override;

    // SIPUAListener
    void registrationStateChanged(const SIPUARegistrationReport& report) override;
    void transportStateChanged(const SIPUATransportReport& report) override;
    void callStateChanged(const SIPUACallReport& report) override;
    void onNewMessage(const SIPUAMessageReport& report) override;
    void referStateChanged(const SIPUAReferReport& report) override;
    bool hasCallRecord(const QString& id) const override;
    void transferRefused(const QString& id, std::optional<int> statusCode) override;
    void incomingCallRefused(const SIPUARefusedCallReport& report) override;

    // The call-link and listen-in-link handlers. Inert once closed; a link
    // obeys the call limit like every other control.
    QCoro::Task<> handleCallLink(QString number);
    QCoro::Task<> handleSpyLink(QString number, QString spyId, QString clientId);

    void onPausedLifecycle() override;
    void onDetachedLifecycle() override;

    QCoro::Task<> close() override;

    // The end of the process: hangs up live calls and unregisters, waiting
    // at most `timeoutMs` for the goodbyes to go out.
    void shutdown(int timeoutMs = 3000);

    static constexpr int kMaxCalls = 5;

private:
    using E = Emitter<VoIPState>;

    // Registration and transport
    QCoro::Task<> _transportConnectingEvent(TransportConnectingEvent, E);
    QCoro::Task<> _transportConnectedEvent(TransportConnectedEvent, E);
    QCoro::Task<> _transportDisconnectedEvent(TransportDisconnectedEvent, E);
    QCoro::Task<> _transportRegistrationStatusChangedEvent(TransportRegistrationStatusChangedEvent, E);
    QCoro::Task<> _reconnectVoIPEvent(ReconnectVoIPEvent, E);
    QCoro::Task<> _wokeUpVoIPEvent(WokeUpVoIPEvent, E);
    // Static: nothing of the engine is used once the server is asked; the
    // sign-out is kept alive by its own share.
    static QCoro::Task<> _conflictSignOut(std::shared_ptr<VoIPSignOut> signOut);
    // Calls
    QCoro::Task<> _incomeCallVoIPEvent(IncomeCallVoIPEvent, E);
    QCoro::Task<> _callTheNumberVoipEvent(CallTheNumberVoipEvent, E);
    QCoro::Task<> _outgoingCallVoIPEvent(OutgoingCallVoIPEvent, E);
    QCoro::Task<> _connectingCallVoIPEvent(ConnectingCallVoIPEvent, E);
    QCoro::Task<> _progressCallVoIPEvent(ProgressCallVoIPEvent, E);
    QCoro::Task<> _declineCallVoIPEvent(DeclineCallVoIPEvent, E);
    QCoro::Task<> _endCallVoIPEvent(EndCallVoIPEvent, E);
    QCoro::Task<> _busyCallControlVoipEvent(BusyCallControlVoipEvent, E);
    QCoro::Task<> _endAllCalls(EndAllCallsVoIPEvent, E);
    QCoro::Task<> _tickCallVoipEvent(TickCallVoipEvent, E);
    QCoro::Task<> _closeCallViewVoIPEvent(CloseCallViewVoIPEvent, E);
    // Commands
    QCoro::Task<> _acceptCallControlVoIPEvent(AcceptCallControlVoIPEvent, E);
    QCoro::Task<> _declineCallControlVoIPEvent(DeclineCallControlVoIPEvent, E);
    QCoro::Task<> _endCallControlVoIPEvent(EndCallControlVoIPEvent, E);
    QCoro::Task<> _muteCallControlVoipEvent(MuteCallControlVoipEvent, E);
    QCoro::Task<> _unmuteCallControlVoipEvent(UnmuteCallControlVoipEvent, E);
    QCoro::Task<> _muteCallVoipEvent(MuteCallVoipEvent, E);
    QCoro::Task<> _unmuteCallVoipEvent(UnmuteCallVoipEvent, E);
    QCoro::Task<> _holdCallControlVoipEvent(HoldCallControlVoipEvent, E);
    QCoro::Task<> _unholdCallControlVoipEvent(UnholdCallControlVoipEvent, E);
    QCoro::Task<> _changeActiveControlVoipEvent(ChangeActiveControlVoipEvent, E);
    QCoro::Task<> _sendDTMFVoipEvent(SendDTMFVoipEvent, E);
    QCoro::Task<> _blindTransferVoipEvent(BlindTransferVoipEvent, E);
    QCoro::Task<> _attendedTransferVoipEvent(AttendedTransferTheNumberVoipEvent, E);
    QCoro::Task<> _spyCallTheNumberVoipEvent(SpyCallTheNumberVoipEvent, E);
    QCoro::Task<> _endSpyCallEvent(EndSpyCallEvent, E);
    QCoro::Task<> _setVoIPErrorEvent(SetVoIPErrorEvent, E);
    QCoro::Task<> _autoRouteToCallViewEvent(AutoRouteToCallViewEvent, E);
    QCoro::Task<> _setClientDataFromTelephonyEvent(SetClientDataFromTelephonyEvent, E);
    QCoro::Task<> _getCrmDataByNumberVoIPEvent(GetCrmDataByNumberVoIPEvent, E);
    QCoro::Task<> _setCrmDataToCallVoIPEvent(SetCrmDataToCallVoIPEvent, E);
    QCoro::Task<> _setClientNameToCallVoIPEvent(SetClientNameToCallVoIPEvent, E);
    QCoro::Task<> _setActiveCallNumberAfterTransferEvent(SetActiveCallNumberAfterTransferEvent, E);
    QCoro::Task<> _autoAcceptCallVoIPEvent(AutoAcceptCallVoIPEvent, E);
    QCoro::Task<> _autoDeclineCallVoIPEvent(AutoDeclineCallVoIPEvent, E);
    QCoro::Task<> _autoCallVoIPEvent(AutoCallVoIPEvent, E);
    QCoro::Task<> _clearAutoAcceptCallVoIPEvent(ClearAutoAcceptCallVoIPEvent, E);

    // Steps of the SIP listener
    QString _getCallRemoteNumber(const SIPUACallReport& report) const;
    void _incomingCall(const QString& id, const QString& number, const SIPUACallReport& report);
    void _outgoingCall(const QString& id, const QString& number, const SIPUACallReport& report);
    bool _isDeclineCall();
    // Tells the desktop of a call refused while the user was busy.
    void _notifyRefused(const QString& number);
    void _declineAllIncomingCall();
    void _startTicker();
    void _stopTicker();
    void _onTick();
    void _powerDialerCallEndedEvent(const CallPtr& call, CallSessionStates lastState);
    // The one sound of the calls: the ring-tone while an incoming call
    // rings, else the ring-back while an outgoing call hears 180, else
    // silence. One player serves both, so an outgoing call's tones never cut
    // the ring-tone of a call that rings.
    void _updateCallSound();
    std::optional<User> _storedUser() const;
    QString _clientIdOf(const QString& number) const;
    bool _powerDialerStarted() const;
    void _endCallsLocally();
    bool _linkMayCall(const char* tag);
    // The first live call that is not being hung up (empty when none).
    QString _nextActiveCallId() const;

    SIPUARepository* _sipua;
    UserRepository* _userRepository;
    SettingsRepository* _settingsRepository;
    TelephonyDataStoreRepository* _telephonyData;
    VoIPCollaborators _c;
    VoIPTimings _timings;

    bool _initialNumberHandled = false;
    QTimer _ticker;
    int _tickNumber = 0;
    int _dialingDeadline = 0;
    int _dialingLimit = 30;
    QTimer _closeCallViewTimer;
    QTimer _conflictRegistrationTimer;
    // Calls whose end the engine asked for and has not seen yet.
    QSet<QString> _hangingUp;
    // An attended transfer under way: REFER went on `referId`, the far end
    // is to replace `replacedId`. Both calls stay until its outcome, which
    // only the transferee's NOTIFY tells (a 2xx sipfrag), within a bound.
    struct PendingTransfer {
        QString referId;
        QString replacedId;
        QString activeId;
        QString consultedNumber;  // the active call's, where the customer goes
        // Past the bound: the user was told it failed, and a late final
        // NOTIFY still settles it (a success ends both legs).
        bool late = false;
    };
    std::optional<PendingTransfer> _transfer;
    QTimer _transferTimer;
    // The transferee of a transfer whose replaced call ended stays held, as
    // the user left it: the end of `endingId` does not resume `heldId`.
    struct KeepHeld {
        QString heldId;
        QString endingId;
    };
    std::optional<KeepHeld> _keepHeld;
    // The REFER call of the last attended transfer whose consulted party
    // hung up before the outcome: a refusal that follows says so.
    QString _consultedHungUpOn;
    // Blind transfers sent and not yet concluded: call id -> target number.
    QHash<QString, QString> _blindTransfers;
    // Marks where a transferred call went; its end then says so.
    void _markTransferred(const QString& id, const QString& number);
    // The outcome of the pending transfer: the legs still up end, or they
    // stay as they are.
    void _transferSucceeded();
    void _transferFailed(const QString& why);
    void _transferTimedOut();
    void _tellTransferFailed(const PendingTransfer& t);
    // The replaced call ended without our asking, with the agent's report.
    void _transferLegEnded(const SIPUACallReport& report);
    // Forgets the pending transfer without an outcome (a restart, the close).
    void _dropTransfer(const char* why);
    // Incoming calls that ring and have not been answered or declined by
    // the user. A ring that ends while listed is a missed call.
    QSet<QString> _ringingUnanswered;
    // The ring of `id` is over: its notice goes, and a missed ring leaves
    // the trace of a missed call.
    void _ringOver(const QString& id, const QString& number, bool missed);
    // Gives up a ring that outlasts the ring bound (its CANCEL never came).
    void _startRingBound(const CallPtr& record);
    // Incoming calls whose ring-tone is on, and outgoing calls that ring
    // back (180 seen, no 183, answer or end yet).
    QSet<QString> _ringingIds;
    QSet<QString> _ringBackIds;
    enum class CallSound { none, ringtone, ringBack, busy };
    CallSound _sound = CallSound::none;
};

}  // namespace softdesk
