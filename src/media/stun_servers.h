#pragma once

// Which STUN servers answer, for the whole process.
//
// webrtcbin takes one STUN server per call, and its gathering (so the
// call's offer, so its INVITE) waits for that server's answer. A server
// that a call waited on past its short deadline, or that did not answer
// our own binding request (RFC 5389) within that deadline, is passed over by later calls until
// it answers such a request again. Every server of a list is asked once
// when a call first meets it, and a silent one each time a call passes it
// over, so a list of dead servers costs at most the first calls a deadline
// each.

#include "sip/media_session.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>

namespace softdesk::media {

// "stun:host:port" (or "stun://...") as webrtcbin wants it,
// "stun://host:port"; "" for any other kind of server.
QString stunUrlOf(const sip::IceServer& server);

class StunServers : public QObject {
    Q_OBJECT
public:
    // The one of the process (made at first use, on the Qt thread).
    static StunServers& instance();

    // The STUN server for a new call: the first of `servers` that is not
    // known to be silent ("" when there is none). Asks the servers it has
    // not asked yet and the silent ones it passes over; an answer later than
    // `answerDeadlineMs` (the call's deadline) counts as none.
    QString pick(const QList<sip::IceServer>& servers, int answerDeadlineMs);
    // A call waited on `url` (as pick gave it) past its deadline.
    void reportSilent(const QString& url);
    // A call had the answer of `url` in time.
    void reportAnswered(const QString& url);
    bool isSilent(const QString& url) const { return _silent.contains(url); }
    // Whether a binding request to `url` waits for its answer now.
    bool isProbing(const QString& url) const { return _probes.contains(url); }

    // How long one of our binding requests waits for the answer, sent again
    // at kProbeResendMs steps. Tests shorten it.
    void setProbeTimeoutMs(int ms) { _probeTimeoutMs = ms; }
    static constexpr int kProbeTimeoutMs = 2000;
    static constexpr int kProbeResendMs = 500;
    // Asks `url` with a binding request of our own and calls `answered`
    // (while `context` lives) when it answers within `timeoutMs` naming one
    // of this machine's own addresses: no NAT lies between, so libnice
    // keeps none of the server-reflexive candidates it finds (each is a
    // host candidate again) and says nothing of the answers it got.
    void askForOwnAddress(const QString& url, int timeoutMs, QObject* context,
                          std::function<void()> answered);

    // Forgets every server's state (tests).
    void reset();

signals:
    // A silent server answered our binding request: calls use it again.
    void answeredAgain(const QString& url);

private:
    using QObject::QObject;
    void probe(const QString& url);

    QSet<QString> _silent;
    QSet<QString> _asked;
    QHash<QString, QPointer<QObject>> _probes;
    int _probeTimeoutMs = kProbeTimeoutMs;
    int _answerDeadlineMs = 500;
};

}  // namespace softdesk::media
