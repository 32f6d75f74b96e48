#pragma once

// SIP over WebSocket (RFC 7118): one QWebSocket with the "sip" subprotocol,
// TLS verified against the system CAs plus an optional extra CA, a bounded
// handshake, reconnect with a random growing back-off after a lost
// connection (quick for the first minute, then slower up to a cap), and a
// liveness check: a ping when the server has been silent a while, and a
// deadline from the first ping or send the server has not answered with
// anything yet, so a connection that went silent without a reset (a NAT that
// forgot it, a changed network) is found lost in seconds. Answers CRLFCRLF
// keep-alives.

#include "sip/sip_types.h"

#include <QObject>
#include <QTimer>
#include <QUrl>
#include <QWebSocket>

#include <memory>

namespace softdesk::sip {

class WebSocketTransport : public QObject {
    Q_OBJECT
public:
    explicit WebSocketTransport(QObject* parent = nullptr);
    ~WebSocketTransport() override;

    void configure(QUrl url, QString trustedCaFile, SipTimers timers, Logger logger);
    void open();
    // Local close: no reconnect; reported with the reason "close by local".
    void close();
    bool isConnected() const { return _connected; }
    bool isSecure() const { return _url.scheme() == QLatin1String("wss"); }
    bool send(const QByteArray& message);
    // The way to the server may be open again (the network changed or came
    // back, the service answered, a wake): a reconnect that waits out its
    // back-off starts at once; a connection that looks open is checked.
    void retryNow();

    // The delay before the next reconnect attempt (for tests and logs).
    int nextReconnectDelayMs() const { return _nextDelayMs; }
    int reconnectAttempts() const { return _attempts; }

signals:
    void connecting();
    void connected();
    void disconnected(QString reason);
    void messageReceived(QByteArray message);

private:
    void startSocket();
    void onConnected();
    void onDisconnected();
    void onText(const QString& text);
    void onBinary(const QByteArray& data);
    void onData(const QByteArray& data);
    // The attempt or the connection is over: reports it and schedules the
    // next attempt.
    void connectionEnded(const QString& reason);
    // Drops the socket without waiting for it to say so (a stalled
    // handshake, a silent connection).
    void dropSocket(const QString& reason);
    void scheduleReconnect();
    void sendPing();
    // Starts the liveness deadline (with a ping) unless one runs.
    void expectAnswer();
    void heardFromServer();
    void log(LogLevel level, const QString& text) const;

    QUrl _url;
    QString _trustedCaFile;
    SipTimers _timers;
    Logger _logger;
    std::unique_ptr<QWebSocket> _socket;
    QTimer _reconnectTimer;
    QTimer _handshakeTimer;
    QTimer _pingTimer;      // runs from the last thing heard from the server
    QTimer _livenessTimer;  // runs from the first ping or send not answered yet
    bool _connected = false;
    bool _wanted = false;
    int _attempts = 0;
    int _slowAttempts = 0;     // attempts since the quick phase ended
    qint64 _failingForMs = 0;  // waits between failed attempts since the last connection
    int _nextDelayMs = 0;
    QString _lastError;
};

}  // namespace softdesk::sip
