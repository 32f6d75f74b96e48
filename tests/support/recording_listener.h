/*
 * Appends the agent's reports to one list per kind, so that a test can act, wait and then ask how
 * often or in which order states were reached. Nothing here clears the lists, so the queries cover
 * the listener's whole life. Two optional hooks run inside the agent's own call: onCall after the
 * report is stored, onRefer to decide on a REFER.
 */
#pragma once

// The agent's listener for tests: records every report in order.

#include "sip/sip_call.h"
#include "sip/sip_types.h"

#include <QList>
#include <QPointer>
#include <QTest>

#include <functional>

namespace softdesk::sip::test {

// The id is copied because the pointer turns null once the Call is destroyed.
struct CallReport {
    QPointer<Call> call;
    QString callId;
    CallState state;
};

class RecordingListener : public UaListener {
public:
    void registrationStateChanged(const RegistrationState& state) override { registrations.append(state); }
    void transportStateChanged(const TransportState& state) override { transports.append(state); }
    void callStateChanged(Call* call, const CallState& state) override {
        calls.append({call, call->id(), state});
        // The report is stored first, so the hook already finds it through count() and lastCall().
        if (onCall) onCall(call, state);
    }
    void onNewMessage(const SipMessage& request) override { messages.append(request); }
    void referStateChanged(Call* call, const ReferState& state) override {
        Q_UNUSED(call)
        refers.append(state);
    }
    bool referRequested(Call* call, const SipMessage& refer) override {
        return onRefer && onRefer(call, refer);
    }
    void incomingCallRefused(const SipMessage& invite, int statusCode) override {
        refused.append({invite, statusCode});
    }

    // Without a code any status counts; count(kind, 409) takes only the reports of that kind that
    // carry 409.
    int count(RegistrationStateKind kind, std::optional<int> code = std::nullopt) const {
        int n = 0;
        for (const auto& r : registrations)
            if (r.state == kind && (!code || r.statusCode == code)) ++n;
        return n;
    }
    int count(TransportStateKind kind) const {
        int n = 0;
        for (const auto& t : transports)
            n += t.state == kind;
        return n;
    }
    int count(CallStateKind kind) const {
        int n = 0;
        for (const auto& c : calls)
            n += c.state.state == kind;
        return n;
    }
    std::optional<CallState> last(CallStateKind kind) const {
        for (auto it = calls.rbegin(); it != calls.rend(); ++it)
            if (it->state.state == kind) return it->state;
        return std::nullopt;
    }
    QList<CallStateKind> callStates() const {
        QList<CallStateKind> out;
        for (const auto& c : calls)
            out.append(c.state.state);
        return out;
    }
    // Follows the newest report, not the newest call: after reports from A, B and A again it gives
    // A. Null before the first report, and also once that Call is destroyed.
    QPointer<Call> lastCall() const { return calls.isEmpty() ? QPointer<Call>() : calls.last().call; }

    QList<RegistrationState> registrations;
    QList<TransportState> transports;
    QList<CallReport> calls;
    QList<SipMessage> messages;
    QList<ReferState> refers;
    // New calls refused before they rang, with the status they got.
    QList<QPair<SipMessage, int>> refused;
    std::function<void(Call*, const CallState&)> onCall;
    // Takes a REFER when set and true (the agent refuses it otherwise).
    std::function<bool(Call*, const SipMessage&)> onRefer;
};

}  // namespace softdesk::sip::test
