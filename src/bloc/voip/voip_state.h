#pragma once

// The call engine's state. Its two call maps and their records are shared by
// every copy: copyWith changes them in place, so a change to a call shows
// with the next state whose top-level fields differ (at the latest the next
// one-second tick).

#include "models/extended_call.h"
#include "models/user/user.h"

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace softdesk {

enum class KamailioTransportStatus { connecting, connected, disconnected };
enum class KamailioRegistrationStatus { registered, failed };
enum class VoIPError {
    connectToSpyError,
    spyCallExistError,
    // An attended transfer failed with both calls still up.
    transferFailed,
    // An attended transfer failed after one of its calls ended; the other
    // stays as it was.
    transferFailedOneCallLeft,
    // An attended transfer was asked for but could not be sent.
    transferNotStarted,
    // An attended transfer was asked for while another waits for its outcome.
    transferUnderWay,
};

// The English key of the message the shell shows for an error.
const char* voIPErrorText(VoIPError error);

QString kamailioTransportStatusName(KamailioTransportStatus status);
QString kamailioRegistrationStatusName(KamailioRegistrationStatus status);

using CallPtr = std::shared_ptr<ExtendedCall>;

// Insertion-ordered map from call id to record.
class CallMap {
public:
    CallPtr get(const QString& id) const;
    bool contains(const QString& id) const { return get(id) != nullptr; }
    // Replaces an entry in its place, or appends a new one.
    void insert(const QString& id, CallPtr call);
    void remove(const QString& id);
    int size() const { return int(_entries.size()); }
    bool isEmpty() const { return _entries.empty(); }
    const std::vector<std::pair<QString, CallPtr>>& entries() const { return _entries; }
    QStringList keys() const;
    // Same ids with the same record objects.
    bool operator==(const CallMap&) const = default;

private:
    std::vector<std::pair<QString, CallPtr>> _entries;
};

struct VoIPStateChanges {
    std::optional<KamailioTransportStatus> kamailioTransportStatus = std::nullopt;
    std::optional<KamailioRegistrationStatus> kamailioRegistrationStatus = std::nullopt;
    std::optional<User> user = std::nullopt;
    std::optional<bool> isAutoRouteToCallView = std::nullopt;
    std::optional<QString> endedCallId = std::nullopt;
    std::optional<bool> isCloseCallView = std::nullopt;
    std::optional<QString> previousActiveCallId = std::nullopt;
    std::optional<qint64> activeCallsSessionTime = std::nullopt;
    std::optional<ExtendedCallTypes> extendedType = std::nullopt;
    std::optional<QString> awaitedCallId = std::nullopt;
    std::optional<QString> awaitedIOSDeclineCallId = std::nullopt;
    std::optional<QString> spyClientId = std::nullopt;
    std::optional<QString> spyClientNumber = std::nullopt;
    // Set as given; absent clears the error.
    std::optional<VoIPError> voIPError = std::nullopt;
    std::optional<QString> activeCallId = std::nullopt;
    std::optional<QString> callingCallId = std::nullopt;
    std::optional<QString> endedCallingCallId = std::nullopt;
    // Per-call fields, applied in place to calls[id].
    std::optional<QString> id = std::nullopt;
    std::optional<QString> number = std::nullopt;
    std::optional<QString> clientId = std::nullopt;
    std::optional<QString> clientName = std::nullopt;
    std::optional<CRMCallData> crmCallData = std::nullopt;
    std::optional<qint64> callStart = std::nullopt;
    std::optional<ExtendedCallStatuses> extendedStatus = std::nullopt;
};

class VoIPState {
public:
    KamailioTransportStatus kamailioTransportStatus = KamailioTransportStatus::connecting;
    KamailioRegistrationStatus kamailioRegistrationStatus = KamailioRegistrationStatus::failed;
    std::shared_ptr<CallMap> callingCalls = std::make_shared<CallMap>();
    std::shared_ptr<CallMap> calls = std::make_shared<CallMap>();
    std::optional<User> user;
    bool isAutoRouteToCallView = false;
    std::optional<QString> endedCallId;
    bool isCloseCallView = false;
    CallPtr activeCall;
    QString previousActiveCallId;
    qint64 activeCallsSessionTime = 0;
    ExtendedCallTypes extendedType = ExtendedCallTypes::outgoing;
    std::optional<QString> spyClientId;
    std::optional<QString> spyClientNumber;
    std::optional<VoIPError> voIPError;
    std::optional<QString> awaitedCallId;
    std::optional<QString> awaitedIOSDeclineCallId;
    std::optional<QString> awaitedNumber;
    // Counts the agent's hold and mute reports, which change the records in
    // place: a state after one differs, so screens show it at once.
    int callMediaReports = 0;

    static VoIPState initState(std::optional<User> user);
    VoIPState copyWith(const VoIPStateChanges& changes) const;

    // The calls that are not talking (every call but a confirmed one off hold).
    CallMap getWaitingCalls() const;
    // The held calls other than the active one.
    CallMap getWaitingCallsWithoutActive() const;
    CallPtr getCallByNumber(const QString& number) const;
    CallPtr getSpyCall() const;
    // Five or more live calls: no new call may be placed.
    bool disableOutgoingCall() const { return calls->size() >= 5; }

    bool operator==(const VoIPState& other) const;
};

}  // namespace softdesk
