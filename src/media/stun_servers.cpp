/*
 * Measures how fast STUN servers answer binding requests and uses the results to choose one for a
 * call. pick() normalizes each entry with stunUrlOf(), and that exact string is the key of all the
 * state here, so callers must report back the string pick() gave them. probe() starts a one-shot
 * BindingProbe, whose callback updates that state, usually from the event loop. There is no
 * locking, so calls belong on the one Qt thread that runs the probes. askForOwnAddress() uses the
 * same kind of probe but leaves the state of the servers alone.
 */
#include "media/stun_servers.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QHostInfo>
#include <QLoggingCategory>
#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QRandomGenerator>
#include <QTimer>
#include <QUdpSocket>
#include <QtEndian>

#include <algorithm>
#include <functional>

Q_LOGGING_CATEGORY(lcStun, "softdesk.media.stun")

namespace softdesk::media {

namespace {

constexpr quint16 kBindingRequest = 0x0001;
constexpr quint16 kBindingSuccess = 0x0101;
constexpr quint32 kMagicCookie = 0x2112A442;
constexpr int kHeaderSize = 20;

// The application object owns the instance. The pointer turns null when that object deletes it,
// and instance() then makes a new one instead of returning a dangling reference.
QPointer<StunServers> gInstance;

// Host and port of "stun://host:port" ("[v6]:port" too); port 3478 when
// none is given.
bool splitHostPort(const QString& url, QString& host, quint16& port) {
    QString rest = url.mid(QStringLiteral("stun://").size());
    port = 3478;
    if (rest.startsWith(QLatin1Char('['))) {
        const qsizetype close = rest.indexOf(QLatin1Char(']'));
        if (close < 0) return false;
        host = rest.mid(1, close - 1);
        rest = rest.mid(close + 1);
        // For "[::1]:3479" the rest is ":3479" here; dropping the colon leaves the port digits for
        // the check below.
        if (rest.startsWith(QLatin1Char(':')))
            rest = rest.mid(1);
        else
            rest.clear();
    } else {
        const qsizetype colon = rest.lastIndexOf(QLatin1Char(':'));
        host = colon < 0 ? rest : rest.left(colon);
        rest = colon < 0 ? QString() : rest.mid(colon + 1);
    }
    // An empty port as in "h:" keeps 3478, while "h:0" and "h:70000" are refused.
    if (!rest.isEmpty()) {
        bool ok = false;
        const uint value = rest.toUInt(&ok);
        if (!ok || value == 0 || value > 65535) return false;
        port = quint16(value);
    }
    return !host.isEmpty();
}

constexpr quint16 kMappedAddress = 0x0001;
constexpr quint16 kXorMappedAddress = 0x0020;

// The address a binding answer says it saw us at (null when it names none).
QHostAddress mappedAddressOf(const QByteArray& answer) {
    QHostAddress mapped;
    qsizetype at = kHeaderSize;
    while (at + 4 <= answer.size()) {
        const quint16 type = qFromBigEndian<quint16>(answer.constData() + at);
        const quint16 length = qFromBigEndian<quint16>(answer.constData() + at + 2);
        const qsizetype value = at + 4;
        // The length is the sender's claim: an attribute that runs past the datagram ends the
        // walk, and what was found before it still counts.
        if (value + length > answer.size()) break;
        const bool xored = type == kXorMappedAddress;
        if ((xored || type == kMappedAddress) && length >= 8) {
            // The value holds an unused byte, the family, two bytes of port and then the address,
            // hence the offsets 1 and 4.
            const quint8 family = quint8(answer[value + 1]);
            QByteArray address = answer.mid(value + 4, family == 0x02 ? 16 : 4);
            if (xored)  // the cookie, then the transaction id (RFC 5389 15.2)
                for (qsizetype i = 0; i < address.size(); ++i)
                    address[i] = char(address[i] ^ answer[4 + i]);
            if (family == 0x01 && address.size() == 4) {
                mapped = QHostAddress(qFromBigEndian<quint32>(address.constData()));
            } else if (family == 0x02 && address.size() == 16) {
                mapped = QHostAddress(reinterpret_cast<const quint8*>(address.constData()));
            }
            // XOR-MAPPED-ADDRESS is the one to trust (RFC 5389 15.2).
            if (xored) return mapped;
        }
        // Attributes are padded to four bytes and the length leaves the padding out: a length of 5
        // moves on by 8.
        at = value + ((length + 3) & ~3);
    }
    // A plain mapped address is only remembered during the walk, so that an XOR one further on can
    // still take its place.
    return mapped;
}

// One binding request, sent again until it is answered or its time is up;
// says how long the answer took (-1: none came) and where it saw us.
class BindingProbe : public QObject {
public:
    BindingProbe(const QString& host, quint16 port, int timeoutMs,
                 std::function<void(qint64, QHostAddress)> done, QObject* parent)
        : QObject(parent), _done(std::move(done)) {
        connect(&_socket, &QUdpSocket::readyRead, this, [this] { read(); });
        _resend.setInterval(StunServers::kProbeResendMs);
        connect(&_resend, &QTimer::timeout, this, [this] { send(); });
        _deadline.setSingleShot(true);
        connect(&_deadline, &QTimer::timeout, this, [this] { finish(-1, {}); });
        // Runs from before the name lookup, so a slow DNS answer uses up the same time as a slow
        // server.
        _deadline.start(timeoutMs);
        _port = port;
        // An unconnected socket: a refused datagram (ICMP) is no answer and
        // must not end the requests to a server that may come back.
        if (QHostAddress address(host); !address.isNull()) {
            start(address);
        } else {
            // With this probe as the context, Qt drops the lookup's result if the probe is
            // destroyed first.
            QHostInfo::lookupHost(host, this, [this](const QHostInfo& info) {
                if (info.addresses().isEmpty())
                    finish(-1, {});
                else
                    start(info.addresses().first());
            });
        }
    }

    bool isFinished() const { return !_done; }

private:
    void start(const QHostAddress& address) {
        _address = address;
        const bool v6 = address.protocol() == QAbstractSocket::IPv6Protocol;
        // The socket takes the server's address family, since a socket bound for one cannot be
        // relied on to send to the other. Port 0 lets the system choose a free one.
        if (!_socket.bind(v6 ? QHostAddress(QHostAddress::AnyIPv6) : QHostAddress(QHostAddress::AnyIPv4),
                          0)) {
            finish(-1, {});
            return;
        }
        // Must start before the first send(), which stores the elapsed time next to its
        // transaction id.
        _clock.start();
        send();
        _resend.start();
    }
    // Each send is a transaction of its own, so that an answer tells how
    // long the server took for it, not since the first send.
    void send() {
        if (_socket.state() != QAbstractSocket::BoundState) return;
        // The zero fill also sets the length field at bytes 2 and 3, which is right for a request
        // without attributes.
        QByteArray request(kHeaderSize, '\0');
        qToBigEndian(kBindingRequest, request.data());
        qToBigEndian(kMagicCookie, request.data() + 4);
        QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(request.data() + 8), 3);
        // Earlier ids stay listed, so a late answer to an earlier request still matches. With
        // sends at 0 and 500 ms, an answer at 530 ms reports 30 if it carries the second id and
        // 530 if it carries the first.
        _sent.append({request.mid(8, 12), _clock.elapsed()});
        _socket.writeDatagram(request, _address, _port);
    }
    void read() {
        while (_socket.hasPendingDatagrams()) {
            const QNetworkDatagram datagram = _socket.receiveDatagram(1500);
            // Datagrams from elsewhere are skipped, not taken as a failure: the loop goes on and
            // the deadline keeps running.
            if (datagram.senderPort() != _port ||
                !datagram.senderAddress().isEqual(_address, QHostAddress::ConvertV4MappedToIPv4))
                continue;
            const QByteArray answer = datagram.data();
            if (answer.size() < kHeaderSize) continue;
            if (qFromBigEndian<quint16>(answer.constData()) != kBindingSuccess) continue;
            if (qFromBigEndian<quint32>(answer.constData() + 4) != kMagicCookie) continue;
            const QByteArray id = answer.mid(8, 12);
            for (const auto& [sentId, sentAt] : std::as_const(_sent)) {
                if (sentId != id) continue;
                finish(_clock.elapsed() - sentAt, mappedAddressOf(answer));
                return;
            }
        }
    }
    // Ends the probe once, whichever of answer, deadline or error comes first; later calls return
    // at the empty _done.
    void finish(qint64 answeredInMs, const QHostAddress& mapped) {
        if (!_done) return;
        _resend.stop();
        _deadline.stop();
        // Taken out and cleared before the call, so isFinished() is already true inside the
        // callback and a nested finish() does nothing. A moved-from std::function is not
        // guaranteed to be empty, hence the explicit null.
        auto done = std::move(_done);
        _done = nullptr;
        done(answeredInMs, mapped);
        deleteLater();
    }

    QUdpSocket _socket;
    QTimer _resend;
    QTimer _deadline;
    QElapsedTimer _clock;
    QList<std::pair<QByteArray, qint64>> _sent;  // transaction id, ms of _clock
    QHostAddress _address;
    quint16 _port = 0;
    std::function<void(qint64, QHostAddress)> _done;
};

}  // namespace

QString stunUrlOf(const sip::IceServer& server) {
    QString url = server.url.trimmed();
    if (!url.startsWith(QLatin1String("stun:"), Qt::CaseInsensitive)) return {};
    url = url.mid(5);
    if (url.startsWith(QLatin1String("//"))) url = url.mid(2);
    url = url.section(QLatin1Char('?'), 0, 0);
    if (url.isEmpty()) return {};
    return QStringLiteral("stun://") + url;
}

StunServers& StunServers::instance() {
    if (!gInstance) gInstance = new StunServers(QCoreApplication::instance());
    return *gInstance;
}

QString StunServers::pick(const QList<sip::IceServer>& servers, int answerDeadlineMs) {
    // Kept for probe callbacks, which read it when they finish: a probe already running is judged
    // by the deadline of the latest pick().
    _answerDeadlineMs = answerDeadlineMs;
    QString chosen;
    for (const auto& server : servers) {
        const QString url = stunUrlOf(server);
        if (url.isEmpty()) continue;
        // Read before probe(), which can report the server silent at once. With A silent, B new
        // and C already asked, A and B are probed and B is chosen; the loop goes on after the
        // choice so that later servers are asked too.
        const bool silent = _silent.contains(url);
        if (silent || !_asked.contains(url)) probe(url);
        if (!silent && chosen.isEmpty()) chosen = url;
    }
    return chosen;
}

void StunServers::reportSilent(const QString& url) {
    if (url.isEmpty() || _silent.contains(url)) return;
    qCWarning(lcStun) << "StunServers:reportSilent" << url << "left out of the next calls until it answers";
    _silent.insert(url);
}

void StunServers::reportAnswered(const QString& url) {
    // remove() is true only for a server that was silent, so an ordinary answer emits no signal.
    if (_silent.remove(url)) emit answeredAgain(url);
}

void StunServers::probe(const QString& url) {
    // One probe per URL at a time; a null QPointer, from a missing entry or a deleted probe, lets
    // a new one start.
    if (_probes.value(url)) return;
    _asked.insert(url);
    QString host;
    quint16 port = 0;
    if (!splitHostPort(url, host, port)) return;
    QPointer<StunServers> self(this);
    auto* probe = new BindingProbe(
        host, port, _probeTimeoutMs,
        [self, url](qint64 answeredInMs, const QHostAddress&) {
            if (!self) return;
            // Goes first, so that isProbing() is already false for whoever handles the signal
            // below.
            self->_probes.remove(url);
            // A late answer would still hold a call up: that server is slow,
            // and calls go on without it.
            if (answeredInMs < 0 || answeredInMs > self->_answerDeadlineMs) {
                self->reportSilent(url);
                return;
            }
            if (!self->_silent.remove(url)) return;
            qCInfo(lcStun) << "StunServers:probe" << url << "answers again";
            emit self->answeredAgain(url);
        },
        this);
    // A failed bind finishes the probe inside its constructor, after its callback has tried to
    // remove the entry. Inserting it now would leave isProbing() true with nobody to clear it.
    if (!probe->isFinished()) _probes.insert(url, probe);
}

// Stays quiet on a bad URL, a timeout or a foreign address, so the caller needs a deadline of its
// own.
void StunServers::askForOwnAddress(const QString& url, int timeoutMs, QObject* context,
                                   std::function<void()> answered) {
    QString host;
    quint16 port = 0;
    if (!splitHostPort(url, host, port)) return;
    QPointer<QObject> guard(context);
    // Not entered in _probes: isProbing() and reset() do not see it, and its lifetime hangs on the
    // context, which is its parent.
    new BindingProbe(
        host, port, timeoutMs,
        [guard, answered = std::move(answered)](qint64 answeredInMs, const QHostAddress& mapped) {
            if (!guard || answeredInMs < 0 || mapped.isNull()) return;
            const QList<QHostAddress> own = QNetworkInterface::allAddresses();
            const bool ours = std::any_of(own.begin(), own.end(), [&](const QHostAddress& a) {
                return a.isEqual(mapped, QHostAddress::ConvertV4MappedToIPv4);
            });
            if (ours) answered();
        },
        context);
}

void StunServers::reset() {
    // Deleting a probe does not run its callback, so nothing is reported for it by the deletion
    // itself.
    for (const auto& probe : std::as_const(_probes))
        if (probe) probe->deleteLater();
    _probes.clear();
    _silent.clear();
    _asked.clear();
}

}  // namespace softdesk::media
