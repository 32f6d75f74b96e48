/*
 * Runs one WebSocket connection through its life: connect() opens a socket for the stored id, and
 * timers then watch the handshake, the pongs and the retry delay. Errors, disconnects and timeouts
 * all meet in onSocketEnded(), which drops the socket and plans the next attempt through
 * reconnectNow(). The flags _active and _closed decide whether an attempt may start, so they
 * change together with the timers. setup() has to supply an id before connect(), and dispose()
 * ends the cycle until connect() is called again.
 */
#include "data_providers/events_data_providers/events_web_socket_channel.h"

#include "base/app_logs.h"

#include <QCoroSignal>
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QUrl>
#include <QWebSocket>

#include <algorithm>
#include <stdexcept>

namespace softdesk {

EventsWebSocketChannel::EventsWebSocketChannel(QString className, QString baseUrl, OnData onData,
                                               QObject* parent)
    : QObject(parent),
      _className(std::move(className)),
      _baseUrl(std::move(baseUrl)),
      _onData(std::move(onData)) {
    _pingTimer.setInterval(kPingInterval);
    QObject::connect(&_pingTimer, &QTimer::timeout, this, &EventsWebSocketChannel::sendPing);
    _retryTimer.setSingleShot(true);
    QObject::connect(&_retryTimer, &QTimer::timeout, this, &EventsWebSocketChannel::reconnectNow);
    _pongTimer.setSingleShot(true);
    QObject::connect(&_pongTimer, &QTimer::timeout, this, &EventsWebSocketChannel::onPongTimeout);
    _handshakeTimer.setSingleShot(true);
    QObject::connect(&_handshakeTimer, &QTimer::timeout, this, &EventsWebSocketChannel::onHandshakeTimeout);
    _stableTimer.setSingleShot(true);
    // This is the one place that sets the refusal count back to zero. The socket may have left the
    // connected state by the time the timer fires, and such a socket must not count as stable.
    QObject::connect(&_stableTimer, &QTimer::timeout, this, [this] {
        if (!isOpen()) return;
        _socketStable = true;
        _refused = 0;
    });
    _random = [] { return QRandomGenerator::global()->generateDouble(); };
}

EventsWebSocketChannel::~EventsWebSocketChannel() {
    _closed = true;
    if (_socket) {
        // The socket is cut off from this object before abort(), since a disconnect signal raised
        // by the abort would otherwise run onSocketEnded() on a channel being destroyed.
        _socket->disconnect(this);
        _socket->abort();
    }
}

void EventsWebSocketChannel::setTiming(std::chrono::milliseconds ping, std::chrono::milliseconds firstRetry,
                                       std::chrono::milliseconds maxRetry) {
    _pingTimer.setInterval(ping);
    _firstRetry = firstRetry;
    _maxRetry = maxRetry;
}

void EventsWebSocketChannel::setLiveness(std::chrono::milliseconds pongTimeout,
                                         std::chrono::milliseconds stableAfter) {
    _pongTimeout = pongTimeout;
    _stableAfter = stableAfter;
}

void EventsWebSocketChannel::sendPing() {
    if (!isOpen()) return;
    _socket->ping();
    // The deadline runs from the first unanswered ping.
    if (!_pongTimer.isActive()) _pongTimer.start(_pongTimeout);
}

void EventsWebSocketChannel::onPongTimeout() {
    // A silent connection may never report an error by itself, so the timeout ends it by hand on
    // the same path as a socket error. If the socket had been stable, the reconnect follows at
    // once, otherwise after a back-off.
    if (_socket) onSocketEnded(_socket, true, "no answer to pings");
}

void EventsWebSocketChannel::onHandshakeTimeout() {
    if (_socket && !_socketOpened) onSocketEnded(_socket, true, "no answer to the handshake");
}

std::chrono::milliseconds EventsWebSocketChannel::retryDelay(int refused, double random,
                                                             std::chrono::milliseconds first,
                                                             std::chrono::milliseconds max) {
    // With first 1000 ms, max 4000 ms and refused 3, the base doubles twice to 4000. A random
    // value of 0.5 gives a share of 0.75, so the wait is 3000 ms. Doubling stops once the cap is
    // reached, so a long run of refusals cannot overflow the base.
    long long base = static_cast<long long>(first.count());
    const long long cap = static_cast<long long>(max.count());
    for (int i = 1; i < refused && base < cap; ++i)
        base *= 2;
    base = std::min(base, cap);
    const double share = 0.5 + 0.5 * std::clamp(random, 0.0, 1.0);
    // At least 1 ms is returned, even when the configured delays are zero.
    return std::chrono::milliseconds(std::max(1LL, static_cast<long long>(base * share)));
}

bool EventsWebSocketChannel::isOpen() const {
    return _socket && _socket->state() == QAbstractSocket::ConnectedState;
}

void EventsWebSocketChannel::setup(std::optional<QString> id) {
    log.d(prefix() + "]:setup");
    // Only the id is stored here. A socket already open keeps its URL, and the new id takes effect
    // at the next connect() that opens one.
    _id = std::move(id);
}

QCoro::Task<> EventsWebSocketChannel::connect() {
    log.d(prefix() + "]:connect");
    if (!_id)
        throw std::runtime_error(
            (_className + ":connect Setup must be call first to provide id").toStdString());
    const QString url = _baseUrl + *_id;
    log.d(prefix() + "]:connect try connect to uri:" + url);
    // _active is true from just before open() until the socket ends or is disposed, so this covers
    // a handshake in progress as well as an open connection.
    if (_active) {
        log.d(prefix() + "]: is already connected");
        co_return;
    }
    if (_socket && _socket->state() == QAbstractSocket::ConnectingState) {
        log.d(prefix() + "]: is connecting");
        co_return;
    }
    _retryTimer.stop();
    // The channel may be destroyed while this coroutine is suspended, so members may be touched
    // after the co_await only if this pointer is still set.
    QPointer<EventsWebSocketChannel> self(this);
    if (_socket) {
        auto disposeTask = dispose(false);
        co_await std::move(disposeTask);
        if (!self) co_return;
        // Another connect() may have started while the old socket closed.
        if (_active) co_return;
    }
    const QUrl qurl(url, QUrl::StrictMode);
    if (!qurl.isValid() || (qurl.scheme() != "ws" && qurl.scheme() != "wss")) {
        log.e(prefix() + "]:connect", ErrorInfo("not a WebSocket URL: " + url));
        _active = false;
        // Another attempt with the same URL would fail the same way, so the channel is closed and
        // no retry is scheduled.
        _closed = true;
        co_return;
    }
    auto* socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    _socket = socket;
    _socketEnded = false;
    _socketOpened = false;
    _socketStable = false;
    QObject::connect(socket, &QWebSocket::textMessageReceived, this, [this, socket](const QString& message) {
        // The lambda remembers its own socket, so a late signal from a replaced one is ignored.
        if (socket != _socket) return;
        // Whatever the server sends shows it is alive.
        _pongTimer.stop();
        if (_onData) _onData(message);
    });
    QObject::connect(socket, &QWebSocket::pong, this, [this, socket] {
        if (socket == _socket) _pongTimer.stop();
    });
    QObject::connect(socket, &QWebSocket::connected, this, [this, socket] {
        if (socket != _socket) return;
        _socketOpened = true;
        _handshakeTimer.stop();
        _pingTimer.start();
        // The back-off starts over only once the server has kept the socket.
        _stableTimer.start(_stableAfter);
        emit opened();
    });
    QObject::connect(
        socket, QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error), this,
        [this, socket](QAbstractSocket::SocketError) { onSocketEnded(socket, true, socket->errorString()); });
    QObject::connect(socket, &QWebSocket::disconnected, this,
                     [this, socket] { onSocketEnded(socket, false, {}); });
    // Qt's handshake itself sends Host (the URL's authority), "Upgrade:
    // websocket" and "Connection: Upgrade".
    QNetworkRequest request(qurl);
    request.setRawHeader("Content-Length", "0");
    // Both flags are set before open(), so a failure reported during that call finds the channel
    // active and not closed. Setting them afterwards would overwrite the _active = false made by
    // onSocketEnded() and block later attempts.
    _active = true;
    _closed = false;
    _handshakeTimer.start(_handshakeTimeout);
    socket->open(request);
}

void EventsWebSocketChannel::onSocketEnded(QWebSocket* socket, bool error, const QString& errorText) {
    // Qt may report an error and then a disconnect for the same socket: only
    // the first ends it.
    if (socket != _socket || _socketEnded) return;
    _socketEnded = true;
    _pingTimer.stop();
    _pongTimer.stop();
    _stableTimer.stop();
    _handshakeTimer.stop();
    // An ended socket is done with, whatever state Qt leaves it in: after a
    // refused handshake it stays "connecting" for good, which must not hold
    // up the next attempt. Dropped outside its own signal.
    socket->disconnect(this);
    _socket = nullptr;
    // Using the socket as the timer's context means the lambda is not run if the socket has been
    // deleted in the meantime.
    QTimer::singleShot(0, socket, [socket] {
        socket->abort();
        socket->deleteLater();
    });
    const bool wasOpen = _socketOpened;
    if (error) {
        log.w(prefix() + "]:onError", ErrorInfo(errorText));
    } else {
        log.d(prefix() + "]:onDone");
    }
    // _active is still true while this signal runs, so a slot that calls connect() directly starts
    // nothing. A slot that calls dispose() sets _closed, and the next line then skips the
    // reconnect.
    emit ended(wasOpen);
    if (_closed) return;
    _active = false;
    if (wasOpen && _socketStable) {
        // Leave the socket's signal before starting over.
        QTimer::singleShot(0, this, &EventsWebSocketChannel::reconnectNow);
        return;
    }
    // Refused, or closed soon after the handshake: a server that accepts and
    // drops every socket must not be hammered.
    ++_refused;
    const auto delay = retryDelay(_refused, _random(), _firstRetry, _maxRetry);
    _retryTimer.start(delay);
    emit retryScheduled(delay);
}

void EventsWebSocketChannel::reconnectNow() {
    // The call arrives from a timer, and by then the channel may have been disposed or connected
    // by someone else.
    if (_closed || _active) return;
    QPointer<EventsWebSocketChannel> self(this);
    // The pointer is passed as a parameter because parameters are copied into the coroutine's
    // frame. A capture would live in the lambda object, which is gone once this function returns
    // while the coroutine may still be suspended.
    auto run = [](QPointer<EventsWebSocketChannel> channel) -> QCoro::Task<> {
        try {
            auto connectTask = channel->connect();
            co_await std::move(connectTask);
        } catch (...) {
            if (channel) log.e(channel->prefix() + "]:connect", ErrorInfo::fromCurrentException());
        }
    };
    run(self);
}

QCoro::Task<> EventsWebSocketChannel::dispose(bool needReset) {
    log.d(prefix() + "]:dispose");
    // The id and the pending retry are dropped before the check for a closed channel, so
    // dispose(true) also forgets the id of a channel closed earlier.
    if (needReset) _id.reset();
    _retryTimer.stop();
    if (_closed) co_return;
    _active = false;
    _closed = true;
    _pingTimer.stop();
    _pongTimer.stop();
    _stableTimer.stop();
    _handshakeTimer.stop();
    QPointer<QWebSocket> socket = _socket;
    // Clearing the member first lets a connect() made during the wait below create its own socket,
    // while this coroutine goes on with its local pointer.
    _socket = nullptr;
    if (!socket) co_return;
    try {
        socket->disconnect(this);
        if (socket->state() != QAbstractSocket::UnconnectedState) {
            socket->close();
            if (socket && socket->state() != QAbstractSocket::UnconnectedState) {
                // The closing handshake gets up to two seconds. After that the socket is deleted
                // whether or not the peer has answered.
                co_await qCoro(socket.data(), &QWebSocket::disconnected, std::chrono::milliseconds(2000));
            }
        }
    } catch (...) {
        log.e(prefix() + "]:dispose", ErrorInfo::fromCurrentException());
    }
    if (socket) socket->deleteLater();
}

}  // namespace softdesk
