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

// One auto-reconnecting server-event WebSocket at base URL + id. After an
// open socket ends it reconnects at once; while the server refuses it backs
// off with jitter (1, 2, 4 ... 30 s), and a good open resets the back-off.
// A disposed (closed) channel never reconnects.
class EventsWebSocketChannel : public QObject {
    Q_OBJECT
public:
    using OnData = std::function<void(const QString&)>;
    // A number drawn uniformly from [0, 1).
    using Random = std::function<double()>;

    static constexpr std::chrono::milliseconds kPingInterval{2000};
    static constexpr std::chrono::milliseconds kFirstRetry{1000};
    static constexpr std::chrono::milliseconds kMaxRetry{30000};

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
    void setRandom(Random random) { _random = std::move(random); }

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
    void reconnectNow();

    QString _className;
    QString _baseUrl;
    OnData _onData;
    std::optional<QString> _id;
    QPointer<QWebSocket> _socket;
    bool _socketEnded = false;
    bool _socketOpened = false;
    bool _active = false;
    bool _closed = false;
    int _refused = 0;
    QTimer _pingTimer;
    QTimer _retryTimer;
    std::chrono::milliseconds _firstRetry = kFirstRetry;
    std::chrono::milliseconds _maxRetry = kMaxRetry;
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
