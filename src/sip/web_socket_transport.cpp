/*
 * Keeps one WebSocket to the SIP server alive for as long as it is wanted. open() sets _wanted and
 * startSocket() builds a fresh QWebSocket; a lost or failed one ends in connectionEnded(), which
 * reports it and lets scheduleReconnect() arm the timer that leads back to startSocket(). Received
 * frames pass through onData(), which counts them as signs of life before emitting
 * messageReceived. Two timers watch a live connection: _pingTimer measures silence, _livenessTimer
 * bounds the wait for an answer. Call configure() before open(), since the URL, CA file and timer
 * values are read from its members.
 */
#include "sip/web_socket_transport.h"

#include <QFile>
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QWebSocketHandshakeOptions>

namespace softdesk::sip {

// The timers are single-shot, so whoever needs another round must start them again, as sendPing()
// does. The two timeout handlers check _connected again because the state may have changed by the
// time they run.
WebSocketTransport::WebSocketTransport(QObject* parent) : QObject(parent) {
    for (QTimer* t : {&_reconnectTimer, &_handshakeTimer, &_pingTimer, &_livenessTimer}) {
        t->setTimerType(Qt::PreciseTimer);
        t->setSingleShot(true);
    }
    connect(&_reconnectTimer, &QTimer::timeout, this, &WebSocketTransport::startSocket);
    connect(&_handshakeTimer, &QTimer::timeout, this, [this] {
        if (_connected || !_socket) return;
        log(LogLevel::Warning, QStringLiteral("WebSocketTransport: handshake timeout"));
        dropSocket(QStringLiteral("handshake timeout"));
    });
    connect(&_pingTimer, &QTimer::timeout, this, &WebSocketTransport::sendPing);
    connect(&_livenessTimer, &QTimer::timeout, this, [this] {
        if (!_connected || !_socket) return;
        log(LogLevel::Warning, QStringLiteral("WebSocketTransport: keep-alive timeout"));
        dropSocket(QStringLiteral("keep-alive timeout"));
    });
}

// The signals are cut before abort(), which could otherwise run onDisconnected() and schedule a
// reconnect on an object being destroyed.
WebSocketTransport::~WebSocketTransport() {
    if (_socket) {
        _socket->disconnect(this);
        _socket->abort();
    }
}

void WebSocketTransport::configure(QUrl url, QString trustedCaFile, SipTimers timers, Logger logger) {
    _url = std::move(url);
    _trustedCaFile = std::move(trustedCaFile);
    _timers = std::move(timers);
    _logger = std::move(logger);
}

void WebSocketTransport::log(LogLevel level, const QString& text) const {
    if (_logger) _logger(level, text);
}

void WebSocketTransport::open() {
    _wanted = true;
    _attempts = 0;
    _slowAttempts = 0;
    _failingForMs = 0;
    // A retry still pending from earlier would fire later and replace the socket started here.
    _reconnectTimer.stop();
    startSocket();
}

void WebSocketTransport::startSocket() {
    if (!_wanted) return;
    if (_socket) {
        // The old socket's signals are cut first, so its end is not taken for the end of the new
        // attempt. deleteLater() rather than delete, because this may run inside a slot called by
        // that very socket.
        _socket->disconnect(this);
        _socket->abort();
        _socket.release()->deleteLater();
    }
    _connected = false;
    _lastError.clear();
    _socket = std::make_unique<QWebSocket>();
    connect(_socket.get(), &QWebSocket::connected, this, &WebSocketTransport::onConnected);
    connect(_socket.get(), &QWebSocket::disconnected, this, &WebSocketTransport::onDisconnected);
    connect(_socket.get(), &QWebSocket::textMessageReceived, this, &WebSocketTransport::onText);
    connect(_socket.get(), &QWebSocket::binaryMessageReceived, this, &WebSocketTransport::onBinary);
    connect(_socket.get(), &QWebSocket::pong, this, [this] { heardFromServer(); });
    connect(_socket.get(), qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
            [this](QAbstractSocket::SocketError) {
                // A TLS failure says more than the socket error that follows it.
                if (_socket && !_lastError.startsWith(QLatin1String("TLS")))
                    _lastError = _socket->errorString();
            });
    connect(_socket.get(), &QWebSocket::sslErrors, this, [this](const QList<QSslError>& errors) {
        // Never ignored: a certificate that does not verify ends the attempt.
        QStringList texts;
        for (const QSslError& e : errors)
            texts << e.errorString();
        // The "TLS" prefix is what the error handler above tests for, so keep the two in step.
        // onDisconnected() later reports this text as the reason.
        _lastError = QStringLiteral("TLS: ") + texts.join(QStringLiteral("; "));
        log(LogLevel::Error, QStringLiteral("WebSocketTransport: ") + _lastError);
    });

    if (isSecure()) {
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        ssl.setPeerVerifyMode(QSslSocket::VerifyPeer);
        if (!_trustedCaFile.isEmpty()) {
            const QList<QSslCertificate> extra = QSslCertificate::fromPath(_trustedCaFile, QSsl::Pem);
            if (extra.isEmpty())
                log(LogLevel::Warning,
                    QStringLiteral("WebSocketTransport: no CA certificate in ") + _trustedCaFile);
            // The extra certificates join the system ones. With an empty list the attempt goes on
            // with the system CAs alone.
            ssl.addCaCertificates(extra);
        }
        _socket->setSslConfiguration(ssl);
    }

    QNetworkRequest request(_url);
    QWebSocketHandshakeOptions options;
    options.setSubprotocols({QStringLiteral("sip")});
    log(LogLevel::Debug, QStringLiteral("WebSocketTransport: connecting to ") + _url.toString());
    // One deadline covers the whole attempt: TCP, TLS and the WebSocket upgrade. It is stopped in
    // onConnected() or when the attempt ends.
    _handshakeTimer.start(_timers.handshakeTimeoutMs);
    emit connecting();
    _socket->open(request, options);
}

void WebSocketTransport::onConnected() {
    if (_socket->subprotocol() != QLatin1String("sip")) {
        log(LogLevel::Error,
            QStringLiteral("WebSocketTransport: server did not accept the \"sip\" subprotocol"));
        // Set before abort(), because the disconnect that follows takes its reason from
        // _lastError. _connected is still false, so connected() is never emitted for this socket,
        // and the normal back-off applies.
        _lastError = QStringLiteral("subprotocol refused");
        _socket->abort();
        return;
    }
    _handshakeTimer.stop();
    _connected = true;
    // Only an accepted connection clears the back-off, so the next loss starts again with the
    // quick phase.
    _attempts = 0;
    _slowAttempts = 0;
    _failingForMs = 0;
    log(LogLevel::Info, QStringLiteral("WebSocketTransport: connected to ") + _url.toString());
    _pingTimer.start(_timers.keepAliveIntervalMs);
    emit connected();
}

// The reason is the most specific one known: the recorded error, then the server's close reason,
// then a general text. That text depends on _connected, so it must be chosen before
// connectionEnded() clears the flag.
void WebSocketTransport::onDisconnected() {
    QString reason = _lastError;
    if (reason.isEmpty() && _socket) reason = _socket->closeReason();
    if (reason.isEmpty())
        reason = _connected ? QStringLiteral("connection closed") : QStringLiteral("connection failed");
    if (_socket) {
        _socket->disconnect(this);
        _socket.release()->deleteLater();
    }
    connectionEnded(reason);
}

void WebSocketTransport::dropSocket(const QString& reason) {
    if (_socket) {
        // With the signals cut, abort() cannot also run onDisconnected(), so the loss is reported
        // once, with the reason given here.
        _socket->disconnect(this);
        _socket->abort();
        _socket.release()->deleteLater();
    }
    connectionEnded(reason);
}

void WebSocketTransport::connectionEnded(const QString& reason) {
    _connected = false;
    _handshakeTimer.stop();
    _pingTimer.stop();
    _livenessTimer.stop();
    log(LogLevel::Warning, QStringLiteral("WebSocketTransport: disconnected: ") + reason);
    if (!_wanted) return;
    emit disconnected(reason);
    // Comes after the signal on purpose: a receiver may call close() while handling it, and
    // scheduleReconnect() then finds _wanted false and arms nothing.
    scheduleReconnect();
}

void WebSocketTransport::scheduleReconnect() {
    if (!_wanted) return;
    const int minMs = _timers.reconnectMinMs;
    // Raising each limit to at least the one below keeps the bounds passed to std::clamp in order,
    // whatever was configured.
    const int maxMs = std::max(minMs, _timers.reconnectMaxMs);
    const int capMs = std::max(maxMs, _timers.reconnectCapMs);
    auto draw = [this](int low, int high) {
        // bounded() excludes its upper end, hence the + 1; in 64 bits it cannot overflow. A
        // supplied random function is clamped below in case it leaves the range.
        return _timers.random ? _timers.random(low, high)
                              : int(QRandomGenerator::system()->bounded(qint64(low), qint64(high) + 1));
    };
    if (_failingForMs < _timers.reconnectQuickPhaseMs) {
        // The quick return: a random delay whose upper bound doubles per
        // failed attempt from the minimum up to the maximum, so many clients
        // do not reconnect at once.
        qint64 upper = minMs;
        // With a minimum of 1000 and a maximum of 5000, the upper bound is 1000, 2000, 4000, then
        // 8000 cut to 5000. The first delay is therefore exactly the minimum.
        for (int i = 0; i < _attempts && upper < maxMs; ++i)
            upper *= 2;
        upper = std::min<qint64>(upper, maxMs);
        _nextDelayMs = std::clamp(draw(minMs, int(upper)), minMs, maxMs);
    } else {
        // Refused for a while: the bound doubles per attempt from the
        // maximum up to the cap, the delay is drawn from its upper half.
        ++_slowAttempts;
        qint64 upper = maxMs;
        // With a maximum of 5000 and a cap of 30000, the first slow delay lies in 5000 to 10000,
        // the second in 10000 to 20000, and from the third on in 15000 to 30000.
        for (int i = 0; i < _slowAttempts && upper < capMs; ++i)
            upper *= 2;
        upper = std::min<qint64>(upper, capMs);
        const int lower = int(upper / 2);
        _nextDelayMs = std::clamp(draw(lower, int(upper)), lower, int(upper));
    }
    // Adds up only the waits, not the time the attempts themselves take, so the quick phase can
    // last longer by the clock than its setting.
    _failingForMs += _nextDelayMs;
    ++_attempts;
    log(LogLevel::Info, QStringLiteral("WebSocketTransport: reconnect in %1 ms").arg(_nextDelayMs));
    _reconnectTimer.start(_nextDelayMs);
}

void WebSocketTransport::close() {
    _wanted = false;
    _reconnectTimer.stop();
    _handshakeTimer.stop();
    _pingTimer.stop();
    _livenessTimer.stop();
    // True for an attempt under way too, so that is also reported. While only a back-off is
    // running there is no socket, and close() stays silent.
    const bool was = _connected || _socket;
    _connected = false;
    if (_socket) {
        _socket->disconnect(this);
        _socket->close();
        _socket.release()->deleteLater();
    }
    if (was) emit disconnected(kCloseByLocal);
}

// False means nothing was sent or queued; the caller must keep the message if it still matters.
// True means only that the frame was handed to the socket.
bool WebSocketTransport::send(const QByteArray& message) {
    if (!_connected || !_socket) return false;
    // SIP messages go as text frames; a body that is not UTF-8 as binary.
    const QString text = QString::fromUtf8(message);
    // Invalid bytes decode to a replacement character, so encoding again gives different bytes:
    // 0xFF comes back as EF BF BD. Only a text that survives the round trip goes as text.
    if (text.toUtf8() == message)
        _socket->sendTextMessage(text);
    else
        _socket->sendBinaryMessage(message);
    // What we send proves nothing about the way back: it never puts off the
    // check, it starts one when none runs.
    expectAnswer();
    return true;
}

// The back-off counters are left alone, so if this early attempt fails, the delays carry on
// growing from where they stood.
void WebSocketTransport::retryNow() {
    if (!_wanted) return;
    if (_connected) {
        expectAnswer();
        return;
    }
    if (!_reconnectTimer.isActive()) return;  // an attempt is under way
    log(LogLevel::Info, QStringLiteral("WebSocketTransport: reconnect now"));
    _reconnectTimer.stop();
    startSocket();
}

void WebSocketTransport::expectAnswer() {
    // A running deadline is not extended. With a timeout of 5000 ms, sends at 0 and 4000 ms share
    // the deadline at 5000 ms.
    if (!_connected || !_socket || _livenessTimer.isActive()) return;
    // A ping, so that the server has something to answer at once whatever
    // the SIP request waits for; any word from it ends the deadline.
    _socket->ping();
    _livenessTimer.start(_timers.keepAliveTimeoutMs);
}

void WebSocketTransport::sendPing() {
    if (!_connected || !_socket) return;
    expectAnswer();
    // Started again here because the timer is single-shot; without this, pings would stop until
    // the server was next heard.
    _pingTimer.start(_timers.keepAliveIntervalMs);
}

void WebSocketTransport::onText(const QString& text) { onData(text.toUtf8()); }

void WebSocketTransport::onBinary(const QByteArray& data) { onData(data); }

// Any frame or pong ends the deadline and restarts the silence interval, so a busy connection
// sends no interval pings.
void WebSocketTransport::heardFromServer() {
    _livenessTimer.stop();
    if (_connected) _pingTimer.start(_timers.keepAliveIntervalMs);
}

void WebSocketTransport::onData(const QByteArray& data) {
    heardFromServer();
    // Frames of nothing but white space stop here, including a lone CRLF, so the SIP parser never
    // sees them.
    if (data.trimmed().isEmpty()) {
        // RFC 5626 keep-alive: a CRLFCRLF ping is answered with one CRLF.
        if (data == "\r\n\r\n" && _socket) _socket->sendTextMessage(QStringLiteral("\r\n"));
        return;
    }
    emit messageReceived(data);
}

}  // namespace softdesk::sip
