#pragma once

// SIP over WebSocket (RFC 7118): one QWebSocket with the "sip" subprotocol,
// TLS verified against the system CAs plus an optional extra CA, reconnect
// with a random growing back-off after a lost connection, and keep-alive
// (WebSocket pings, answers to CRLFCRLF).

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
    void scheduleReconnect();
    void sendPing();
    void log(LogLevel level, const QString& text) const;

    QUrl _url;
    QString _trustedCaFile;
    SipTimers _timers;
    Logger _logger;
    std::unique_ptr<QWebSocket> _socket;
    QTimer _reconnectTimer;
    QTimer _pingTimer;
    QTimer _pongTimer;
    bool _connected = false;
    bool _wanted = false;
    int _attempts = 0;
    int _nextDelayMs = 0;
    QString _lastError;
};

}  // namespace softdesk::sip
