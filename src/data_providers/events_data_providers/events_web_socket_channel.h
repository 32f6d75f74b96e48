#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <optional>

class QWebSocket;

namespace softdesk {

// One auto-reconnecting server-event WebSocket at base URL + id. After a
// socket that stayed open a while ends it reconnects at once; while the
// server refuses, or closes soon after the handshake, it backs off with
// jitter (1, 2, then 4 s), and only a socket that stayed open resets the
// back-off. Any failed attempt counts: a refused or dropped connection, an
// answer other than the upgrade, a handshake that never completes. An open
// socket is pinged; one whose pings go unanswered is taken for dead and
// replaced. A disposed (closed) channel never reconnects.
class EventsWebSocketChannel : public QObject {
    Q_OBJECT
public:
    using OnData = std::function<void(const QString&)>;
    // A number drawn uniformly from [0, 1).
    using Random = std::function<double()>;

    static constexpr std::chrono::milliseconds kPingInterval{2000};
    static constexpr std::chrono::milliseconds kFirstRetry{1000};
    // The back-off spares a server that refuses or drops every socket, but
    // never waits longer than this: after an outage the events are back
    // within seconds of the server's return.
    static constexpr std::chrono::milliseconds kMaxRetry{4000};
    // No pong (or message) this long after a ping: the socket is dead.
    static constexpr std::chrono::milliseconds kPongTimeout{10000};
    // Open this long: the server took the socket, the back-off starts over.
    static constexpr std::chrono::milliseconds kStableAfter{10000};
    // A handshake not completed in this time has failed.
    static constexpr std::chrono::milliseconds kHandshakeTimeout{15000};

    EventsWebSocketChannel(QString className, QString baseUrl, OnData onData, QObject* parent = nullptr);
    ~EventsWebSocketChannel() override;

    void setup(std::optional<QString> id);
    // Throws when no id was set up.
    QCoro::Task<> connect();
    QCoro::Task<> dispose(bool needReset = false);

    const QString& baseUrl() const { return _baseUrl; }
    const std::optional<QString>& id() const { return _id; }
    bool isActive() const { return _active; }
    bool isClosed() const { return _closed; }
    bool isOpen() const;
    bool retryPending() const { return _retryTimer.isActive(); }
    int refusedAttempts() const { return _refused; }

    // For tests: shorter intervals and a fixed random source.
    void setTiming(std::chrono::milliseconds ping, std::chrono::milliseconds firstRetry,
                   std::chrono::milliseconds maxRetry);
    void setLiveness(std::chrono::milliseconds pongTimeout, std::chrono::milliseconds stableAfter);
    void setHandshakeTimeout(std::chrono::milliseconds timeout) { _handshakeTimeout = timeout; }
    void setRandom(Random random) { _random = std::move(random); }
    // Whether the current socket has stayed open for the stable time.
    bool isStable() const { return _socketStable; }

    // The wait before the next attempt after `refused` refused attempts in a
    // row: a jittered share (half to all) of first * 2^(refused-1), capped.
    static std::chrono::milliseconds retryDelay(int refused, double random, std::chrono::milliseconds first,
                                                std::chrono::milliseconds max);

signals:
    void opened();
    void ended(bool wasOpen);
    void retryScheduled(std::chrono::milliseconds delay);

private:
    QString prefix() const { return _className + "[" + _baseUrl; }
    void onSocketEnded(QWebSocket* socket, bool error, const QString& errorText);
    void sendPing();
    void onPongTimeout();
    void onHandshakeTimeout();
    void reconnectNow();

    QString _className;
    QString _baseUrl;
    OnData _onData;
    std::optional<QString> _id;
    QPointer<QWebSocket> _socket;
    bool _socketEnded = false;
    bool _socketOpened = false;
    bool _socketStable = false;
    bool _active = false;
    bool _closed = false;
    int _refused = 0;
    QTimer _pingTimer;
    QTimer _retryTimer;
    QTimer _pongTimer;
    QTimer _stableTimer;
    QTimer _handshakeTimer;
    std::chrono::milliseconds _firstRetry = kFirstRetry;
    std::chrono::milliseconds _maxRetry = kMaxRetry;
    std::chrono::milliseconds _pongTimeout = kPongTimeout;
    std::chrono::milliseconds _stableAfter = kStableAfter;
    std::chrono::milliseconds _handshakeTimeout = kHandshakeTimeout;
    Random _random;
};

class NotificationsEventsWebSocketChannel : public EventsWebSocketChannel {
    Q_OBJECT
public:
    NotificationsEventsWebSocketChannel(QString baseUrl, OnData onData, QObject* parent = nullptr)
        : EventsWebSocketChannel("NotificationsEventsWebSocketChannel", std::move(baseUrl), std::move(onData),
                                 parent) {}
};

class MessengerEventsWebSocketChannel : public EventsWebSocketChannel {
    Q_OBJECT
public:
    MessengerEventsWebSocketChannel(QString baseUrl, OnData onData, QObject* parent = nullptr)
        : EventsWebSocketChannel("MessengerEventsWebSocketChannel", std::move(baseUrl), std::move(onData),
                                 parent) {}
};

}  // namespace softdesk
